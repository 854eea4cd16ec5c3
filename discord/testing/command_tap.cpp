/*
 * Puts a recorder in place of the bot task: the spawn function stores each start's token and
 * command receiver in a shared tap, and take_discord_plays later drains those receivers. Both lock
 * the tap's mutex, so a start cannot change the lists during a read.
 */
#include "discord/testing/command_tap.h"

#include <utility>

namespace varnell_discord::testing {

bot::BotOptions tap_options(std::shared_ptr<CommandTap> tap) {
  bot::BotOptions options;
  options.spawn_task = [tap = std::move(tap)](varnell_core::async::Runtime& /*runtime*/,
                                              bot::BotTaskInput input) {
    std::lock_guard lock(tap->mutex);
    tap->tokens.push_back(input.token);
    tap->channels.push_back(std::move(input.commands));
  };
  return options;
}

std::shared_ptr<bot::DiscordBot> new_tapped_discord_bot(std::shared_ptr<CommandTap> tap) {
  return bot::new_discord_bot(nullptr, tap_options(std::move(tap)));
}

Plays take_discord_plays(CommandTap& tap) {
  Plays plays;
  std::lock_guard lock(tap.mutex);
  std::vector<varnell_core::async::QueueReceiver<bot::BotCommand>> open;
  for (auto& channel : tap.channels) {
    bool ended = false;
    while (auto command = channel.try_receive()) {
      if (auto* play = std::get_if<bot::Play>(&*command)) plays.push_back({play->clip});
      if (auto* list = std::get_if<bot::PlayList>(&*command)) plays.push_back(list->clips);
      // Commands queued behind a Stop are not read; the channel is left out of the open ones and
      // goes with the clear below.
      if (std::holds_alternative<bot::Stop>(*command)) {
        ++tap.stops;
        ended = true;  // the bot task ends here
        break;
      }
    }
    // Drained but still open channels go back in their old order.
    if (!ended && !channel.finished()) open.push_back(std::move(channel));
  }
  tap.channels.clear();
  for (auto& channel : open) tap.channels.push_back(std::move(channel));
  return plays;
}

}  // namespace varnell_discord::testing
