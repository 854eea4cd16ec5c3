// Any text as a gateway frame, and as the data of each of the six dispatch kinds the bot
// reads: no crash; an accepted event carries non-zero ids; a refusal is one of the fixed texts,
// which name the kind at most and hold no byte of the input.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "discord/gateway/gateway_events.h"

namespace gateway = varnell_discord::gateway;

namespace {

// This list has two uses: the entry point wraps the input once per kind, and fixed_text builds the
// accepted refusals from it. A refusal naming a kind absent here aborts the run.
constexpr std::array<gateway::EventKind, 6> kKinds = {gateway::EventKind::Ready,
                                                      gateway::EventKind::GuildCreate,
                                                      gateway::EventKind::GuildDelete,
                                                      gateway::EventKind::ChannelUpdate,
                                                      gateway::EventKind::VoiceStateUpdate,
                                                      gateway::EventKind::VoiceServerUpdate};

void check(bool ok) {
  if (!ok) std::abort();
}

// Whole strings are compared, so a refusal with even one extra byte after the kind's name fails.
bool fixed_text(const std::string& text) {
  if (text == "failed to deserialize gateway message") return true;
  for (const auto kind : kKinds)
    if (text == "failed to deserialize gateway event " + std::string(gateway::event_name(kind)))
      return true;
  return false;
}

// An absent id passes; only an id that is present and zero fails.
bool some_nonzero(const std::optional<std::uint64_t>& id) { return !id || *id != 0; }

// The event holds one alternative at a time, so at most one of these branches runs; an alternative
// not listed passes unchecked.
void check_event(const gateway::GatewayEvent& event) {
  if (const auto* e = std::get_if<gateway::Ready>(&event)) check(e->user_id != 0);
  if (const auto* e = std::get_if<gateway::GuildCreate>(&event)) {
    check(e->id != 0);
    for (const auto& c : e->channels) check(c.id != 0);
    for (const auto& v : e->voice_states) check(v.user_id != 0 && some_nonzero(v.channel_id));
  }
  if (const auto* e = std::get_if<gateway::GuildDelete>(&event)) check(e->id != 0);
  if (const auto* e = std::get_if<gateway::ChannelUpdate>(&event)) check(e->id != 0);
  if (const auto* e = std::get_if<gateway::VoiceStateUpdate>(&event))
    check(e->user_id != 0 && some_nonzero(e->guild_id) && some_nonzero(e->channel_id));
  if (const auto* e = std::get_if<gateway::VoiceServerUpdate>(&event)) check(e->guild_id != 0);
}

void check_read(std::string_view text) {
  const auto read = gateway::read_gateway_message(text);
  if (!read) return check(fixed_text(read.error()));
  // A dispatch may come without an event, and that passes with nothing further to check.
  if (const auto* dispatch = std::get_if<gateway::Dispatch>(&*read))
    if (dispatch->event) check_event(*dispatch->event);
  if (const auto* hello = std::get_if<gateway::Hello>(&*read))
    check(hello->heartbeat_interval_ms > 0 && hello->heartbeat_interval_ms <= 600'000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The bare input is the way to opcodes other than 0, since the wrapper below starts every frame
  // with op 0.
  check_read(input);
  // The input is spliced in unescaped, so it can break out of "d": the input 1,"op":10 ends the
  // frame as "d":1,"op":10} and repeats a key.
  for (const auto kind : kKinds)
    check_read(R"({"op":0,"s":1,"t":")" + std::string(gateway::event_name(kind)) + R"(","d":)" +
               std::string(input) + "}");
  return 0;
}
