/*
 * Turns guild and channel ids into a readable label and writes the voice part of the shared status
 * through `update_status`, which is given the task's generation.
 */
#include "discord/bot/voice_target.h"

namespace varnell_discord::bot {

namespace {
const std::string& name_in(const NameTable& table, std::uint64_t id) {
  // Static, so the returned reference stays valid when the id is not in the table.
  static const std::string kNone;
  const auto found = table.find(id);
  return found == table.end() ? kNone : found->second;
}
}  // namespace

std::string voice_label(const NameTable& guild_names, const NameTable& channel_names,
                        std::uint64_t guild, std::uint64_t channel) {
  const std::string& guild_name = name_in(guild_names, guild);
  const std::string& channel_name = name_in(channel_names, channel);
  // "Home" and "Talk" give "Home › Talk"; without a guild name the result is just "Talk".
  if (guild_name.empty()) return channel_name;
  return guild_name + " \u203A " + channel_name;
}

void show_voice_target(SharedStatus& status, std::uint64_t generation, const NameTable& guild_names,
                       const NameTable& channel_names,
                       std::optional<std::pair<std::uint64_t, std::uint64_t>> target) {
  update_status(status, generation, [&](BotStatus& shown) {
    shown.servers = guild_names.size();
    if (target) {
      shown.state = "inVoice";
      // Being in a call clears an error left by an earlier failed join.
      shown.error.reset();
      shown.channel = voice_label(guild_names, channel_names, target->first, target->second);
    } else {
      shown.state = "waiting";
      shown.channel.reset();
    }
  });
}

}  // namespace varnell_discord::bot
