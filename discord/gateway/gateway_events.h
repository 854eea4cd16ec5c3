#pragma once

// The gateway's messages as the bot reads them: pure functions over the text of one frame.
// Of the dispatch events only the six the bot asks for are decoded, and of each only what the
// bot and its voice library read; every other kind passes as its sequence number alone.
// Error texts name the message's kind at most, never a byte of its payload (a payload that
// holds "4004" must not read as an authentication failure).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"

namespace varnell_discord::gateway {

// The six dispatch events the bot wants, as a set of bits.
enum class EventKind : std::uint8_t {
  Ready = 1U << 0,
  GuildCreate = 1U << 1,
  GuildDelete = 1U << 2,
  ChannelUpdate = 1U << 3,
  VoiceStateUpdate = 1U << 4,
  VoiceServerUpdate = 1U << 5,
};
using EventKinds = std::uint8_t;
inline constexpr EventKinds kAllEventKinds = 0x3F;
constexpr EventKinds operator|(EventKind a, EventKind b) {
  return static_cast<EventKinds>(static_cast<EventKinds>(a) | static_cast<EventKinds>(b));
}
constexpr bool wants(EventKinds set, EventKind kind) {
  return (set & static_cast<EventKinds>(kind)) != 0;
}

struct Ready {
  std::uint64_t user_id = 0;
  std::string session_id;
  std::string resume_gateway_url;
};

struct GuildChannel {
  std::uint64_t id = 0;
  std::optional<std::string> name;
};

struct GuildVoiceState {
  std::uint64_t user_id = 0;
  std::optional<std::uint64_t> channel_id;
};

// An unavailable guild carries its id alone.
struct GuildCreate {
  std::uint64_t id = 0;
  bool unavailable = false;
  std::string name;
  std::vector<GuildChannel> channels;
  std::vector<GuildVoiceState> voice_states;
};

struct GuildDelete {
  std::uint64_t id = 0;
  bool unavailable = false;
};

struct ChannelUpdate {
  std::uint64_t id = 0;
  std::optional<std::string> name;
};

struct VoiceStateUpdate {
  std::uint64_t user_id = 0;
  std::optional<std::uint64_t> guild_id;
  std::optional<std::uint64_t> channel_id;
  std::string session_id;
};

struct VoiceServerUpdate {
  std::uint64_t guild_id = 0;
  std::string token;
  std::optional<std::string> endpoint;  // none while Discord moves the voice server
};

using GatewayEvent = std::variant<Ready, GuildCreate, GuildDelete, ChannelUpdate, VoiceStateUpdate,
                                  VoiceServerUpdate>;

EventKind kind_of(const GatewayEvent& event);
// "READY", "GUILD_CREATE", ...
std::string_view event_name(EventKind kind);

// Op 0: a dispatch, with its event when it is one of the six (none for any other kind).
struct Dispatch {
  std::uint64_t seq = 0;
  std::optional<GatewayEvent> event;
};
struct Hello {
  std::uint32_t heartbeat_interval_ms = 0;  // 1 .. 10 min
};
struct HeartbeatAck {};
struct HeartbeatRequest {};  // op 1 from Discord: a heartbeat is wanted now
struct Reconnect {};         // op 7
struct InvalidSession {      // op 9
  bool resumable = false;
};

using GatewayMessage =
    std::variant<Dispatch, Hello, HeartbeatAck, HeartbeatRequest, Reconnect, InvalidSession>;

// One frame's text: {"op":N,"d":…,"s":N|null,"t":T|null}. A dispatch of one of the six kinds
// whose data cannot be read is "failed to deserialize gateway event KIND"; anything else that
// is not a gateway message is "failed to deserialize gateway message". Ids are decimal texts
// of non-zero 64-bit numbers.
varnell_core::Result<GatewayMessage> read_gateway_message(std::string_view text);

// The commands the bot sends, as their frames' texts.
std::string identify_text(std::string_view token, std::uint32_t intents);
std::string resume_text(std::string_view token, std::string_view session_id, std::uint64_t seq);
std::string heartbeat_text(std::optional<std::uint64_t> seq);
// Op 4: join or move to `channel_id` in `guild_id`, or leave the guild's voice with none.
std::string voice_state_text(std::uint64_t guild_id, std::optional<std::uint64_t> channel_id,
                             bool self_mute, bool self_deaf);

}  // namespace varnell_discord::gateway
