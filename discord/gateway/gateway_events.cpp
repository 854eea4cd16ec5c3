/*
 * Translates between the gateway's JSON text and the program's own types, without any state
 * between calls. read_gateway_message() parses a frame and picks the message by its op; for a
 * dispatch it looks up the event's name and lets event_of() choose the reader for its data. Those
 * readers throw json::ReadError on data of the wrong shape, which is caught in
 * read_gateway_message() and returned as an error text. The functions at the end go the other way
 * and build the frames the bot sends.
 */
#include "discord/gateway/gateway_events.h"

#include <array>
#include <charconv>

#include "json/json.h"

namespace varnell_discord::gateway {

namespace json = varnell_core::json;
using varnell_core::fail;

namespace {

constexpr std::array<std::string_view, 4> kFrameKeys = {"op", "d", "s", "t"};
constexpr std::array<std::string_view, 3> kReadyKeys = {"user", "session_id", "resume_gateway_url"};
constexpr std::array<std::string_view, 1> kUserKeys = {"id"};
constexpr std::array<std::string_view, 5> kGuildKeys = {"id", "unavailable", "name", "channels",
                                                        "voice_states"};
constexpr std::array<std::string_view, 2> kChannelKeys = {"id", "name"};
constexpr std::array<std::string_view, 2> kGuildVoiceKeys = {"user_id", "channel_id"};
constexpr std::array<std::string_view, 2> kDeleteKeys = {"id", "unavailable"};
constexpr std::array<std::string_view, 4> kVoiceStateKeys = {"user_id", "guild_id", "channel_id",
                                                             "session_id"};
constexpr std::array<std::string_view, 3> kVoiceServerKeys = {"guild_id", "token", "endpoint"};
constexpr std::array<std::string_view, 1> kHelloKeys = {"heartbeat_interval"};

// A Hello with 600,000 ms is still accepted, one with 600,001 is not.
constexpr std::uint32_t kMaxHeartbeatMs = 10 * 60 * 1000;
constexpr std::string_view kNotAMessage = "failed to deserialize gateway message";

struct KindName {
  EventKind kind;
  std::string_view name;
};
// The order must match the alternatives of GatewayEvent, because kind_of() uses the variant's
// index to look up this table. A new event needs its row at the same position.
constexpr std::array<KindName, 6> kKindNames = {{
    {EventKind::Ready, "READY"},
    {EventKind::GuildCreate, "GUILD_CREATE"},
    {EventKind::GuildDelete, "GUILD_DELETE"},
    {EventKind::ChannelUpdate, "CHANNEL_UPDATE"},
    {EventKind::VoiceStateUpdate, "VOICE_STATE_UPDATE"},
    {EventKind::VoiceServerUpdate, "VOICE_SERVER_UPDATE"},
}};

// A snowflake: a decimal text of a non-zero unsigned 64-bit number.
std::uint64_t as_snowflake(const json::Node& node) {
  if (!node.is_string()) json::fail_type(node, "a snowflake text");
  const std::string_view text = node.text.view();
  std::uint64_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  // The end is compared too, so "12x" fails instead of giving 12. "0", "-1", an empty text and a
  // number past 64 bits such as "18446744073709551616" are refused as well.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || id == 0)
    json::fail_at(node, "invalid snowflake");
  return id;
}

// A missing or null list counts as empty; otherwise read is applied to the elements, and one bad
// element fails the whole event.
template <class T, class F>
std::vector<T> list_of(const json::Fields& f, std::string_view key, F read) {
  const json::Node* list = f.get(key);
  if (list == nullptr || list->is_null()) return {};
  return json::as_array(*list, read);
}

Ready ready_of(const json::Node& node) {
  const json::Fields f(node, kReadyKeys, "struct Ready");
  Ready out;
  out.user_id = f.require("user", [](const json::Node& user) {
    const json::Fields u(user, kUserKeys, "struct User");
    return u.require("id", as_snowflake);
  });
  out.session_id = f.require("session_id", json::as_string);
  // May be missing; the empty text then makes the connection resume at its configured address.
  out.resume_gateway_url = f.or_default("resume_gateway_url", json::as_string, std::string());
  return out;
}

GuildCreate guild_create_of(const json::Node& node) {
  const json::Fields f(node, kGuildKeys, "struct Guild");
  GuildCreate out;
  out.id = f.require("id", as_snowflake);
  out.unavailable = f.optional("unavailable", json::as_bool).value_or(false);
  // An unavailable guild is returned with its id alone, before the name is required, since such an
  // entry need not carry one.
  if (out.unavailable) return out;
  out.name = f.require("name", json::as_string);
  out.channels = list_of<GuildChannel>(f, "channels", [](const json::Node& channel) {
    const json::Fields c(channel, kChannelKeys, "struct Channel");
    return GuildChannel{c.require("id", as_snowflake), c.optional("name", json::as_string)};
  });
  out.voice_states = list_of<GuildVoiceState>(f, "voice_states", [](const json::Node& state) {
    const json::Fields v(state, kGuildVoiceKeys, "struct VoiceState");
    return GuildVoiceState{v.require("user_id", as_snowflake),
                           v.optional("channel_id", as_snowflake)};
  });
  return out;
}

// A missing flag gives false, which keeps a guild the bot has left apart from one that is only
// down for a while.
GuildDelete guild_delete_of(const json::Node& node) {
  const json::Fields f(node, kDeleteKeys, "struct UnavailableGuild");
  return {f.require("id", as_snowflake), f.optional("unavailable", json::as_bool).value_or(false)};
}

ChannelUpdate channel_update_of(const json::Node& node) {
  const json::Fields f(node, kChannelKeys, "struct Channel");
  return {f.require("id", as_snowflake), f.optional("name", json::as_string)};
}

VoiceStateUpdate voice_state_of(const json::Node& node) {
  const json::Fields f(node, kVoiceStateKeys, "struct VoiceState");
  return {f.require("user_id", as_snowflake), f.optional("guild_id", as_snowflake),
          f.optional("channel_id", as_snowflake), f.require("session_id", json::as_string)};
}

VoiceServerUpdate voice_server_of(const json::Node& node) {
  const json::Fields f(node, kVoiceServerKeys, "struct VoiceServerUpdate");
  return {f.require("guild_id", as_snowflake), f.require("token", json::as_string),
          f.optional("endpoint", json::as_string)};
}

// The last kind leaves the switch and is read below it, so every path returns. There is no default
// case, which lets a compiler warn when a new kind is not handled.
GatewayEvent event_of(EventKind kind, const json::Node& data) {
  switch (kind) {
    case EventKind::Ready: return ready_of(data);
    case EventKind::GuildCreate: return guild_create_of(data);
    case EventKind::GuildDelete: return guild_delete_of(data);
    case EventKind::ChannelUpdate: return channel_update_of(data);
    case EventKind::VoiceStateUpdate: return voice_state_of(data);
    case EventKind::VoiceServerUpdate: break;
  }
  return voice_server_of(data);
}

std::optional<EventKind> kind_named(std::string_view name) {
  for (const auto& entry : kKindNames)
    if (entry.name == name) return entry.kind;
  return std::nullopt;
}

// What a frame is, read without its data: the op, the sequence and the event's name.
struct Frame {
  std::int64_t op = -1;
  std::optional<std::uint64_t> seq;
  std::optional<std::string> type;
  // Points into the parsed tree, so it may be used only while that tree lives; null when the frame
  // has no "d".
  const json::Node* data = nullptr;
};

}  // namespace

// Relies on the event holding a value and on the table having a row for each alternative.
EventKind kind_of(const GatewayEvent& event) { return kKindNames[event.index()].kind; }

std::string_view event_name(EventKind kind) {
  for (const auto& entry : kKindNames)
    if (entry.kind == kind) return entry.name;
  return {};
}

// Nothing is thrown to the caller for a badly shaped frame; it gets an error text that names the
// event once that is known.
varnell_core::Result<GatewayMessage> read_gateway_message(std::string_view text) {
  auto tree = json::parse_node(text);
  if (!tree) return fail(std::string(kNotAMessage));
  std::optional<EventKind> kind;
  // Starts as the general text and is replaced once the event's kind is known, so a READY without
  // its user gives "failed to deserialize gateway event READY".
  std::string failure(kNotAMessage);
  try {
    const json::Fields f(*tree, kFrameKeys, "struct GatewayFrame");
    Frame frame;
    frame.op = f.require("op", json::as_i64);
    frame.seq = f.optional("s", json::as_u64);
    frame.type = f.optional("t", json::as_string);
    frame.data = f.get("d");
    switch (frame.op) {
      case 0: {
        if (!frame.seq || !frame.type) return fail(std::string(kNotAMessage));
        Dispatch dispatch{*frame.seq, std::nullopt};
        kind = kind_named(*frame.type);
        // An event the program does not know is no error: it goes back without content, so the
        // connection can still record its sequence number.
        if (!kind) return GatewayMessage(dispatch);
        failure = "failed to deserialize gateway event " + std::string(event_name(*kind));
        if (frame.data == nullptr) return fail(std::move(failure));
        dispatch.event = event_of(*kind, *frame.data);
        return GatewayMessage(std::move(dispatch));
      }
      case 1: return GatewayMessage(HeartbeatRequest{});
      case 7: return GatewayMessage(Reconnect{});
      // Anything but a plain true, a missing or null "d" included, counts as not resumable, which
      // makes the connection identify anew.
      case 9:
        return GatewayMessage(InvalidSession{frame.data != nullptr &&
                                             frame.data->type == json::NodeType::Bool &&
                                             json::as_bool(*frame.data)});
      case 10: {
        if (frame.data == nullptr) return fail(std::string(kNotAMessage));
        const json::Fields h(*frame.data, kHelloKeys, "struct Hello");
        const std::uint64_t interval = h.require("heartbeat_interval", json::as_u64);
        // Zero would make the heartbeat loop run without a pause, and the upper bound also makes
        // the cast to 32 bits lossless.
        if (interval == 0 || interval > kMaxHeartbeatMs) return fail(std::string(kNotAMessage));
        return GatewayMessage(Hello{static_cast<std::uint32_t>(interval)});
      }
      case 11: return GatewayMessage(HeartbeatAck{});
      default: return fail(std::string(kNotAMessage));
    }
  } catch (const json::ReadError&) {
    return fail(std::move(failure));
  }
}

// Builds op 2, which opens a new session. The shard pair is the shard's number and the total, so
// [0,1] is the only shard.
std::string identify_text(std::string_view token, std::uint32_t intents) {
  json::Value properties = json::Value::object();
  properties["os"] = "linux";
  properties["browser"] = "varnell";
  properties["device"] = "varnell";
  json::Value shard = json::Value::array();
  shard.push_back(0);
  shard.push_back(1);
  json::Value data = json::Value::object();
  data["token"] = token;
  data["intents"] = static_cast<std::uint64_t>(intents);
  data["properties"] = std::move(properties);
  data["large_threshold"] = 50;
  data["shard"] = std::move(shard);
  json::Value frame = json::Value::object();
  frame["op"] = 2;
  frame["d"] = std::move(data);
  return json::dump(frame);
}

// Builds op 6, which continues a session on a new connection. The sequence number is the last one
// received, so the gateway can replay what came after it.
std::string resume_text(std::string_view token, std::string_view session_id, std::uint64_t seq) {
  json::Value data = json::Value::object();
  data["token"] = token;
  data["session_id"] = session_id;
  data["seq"] = seq;
  json::Value frame = json::Value::object();
  frame["op"] = 6;
  frame["d"] = std::move(data);
  return json::dump(frame);
}

// Before the first dispatch there is no number and "d" is null; after dispatch 42 it is 42.
std::string heartbeat_text(std::optional<std::uint64_t> seq) {
  json::Value frame = json::Value::object();
  frame["op"] = 1;
  frame["d"] = seq ? json::Value(*seq) : json::Value();
  return json::dump(frame);
}

// Builds op 4, which joins, moves or leaves a voice channel; without a channel id the field is
// null, which means leaving. The ids are written as texts, since many JSON readers cannot hold
// 64-bit numbers exactly.
std::string voice_state_text(std::uint64_t guild_id, std::optional<std::uint64_t> channel_id,
                             bool self_mute, bool self_deaf) {
  json::Value data = json::Value::object();
  data["guild_id"] = std::to_string(guild_id);
  data["channel_id"] = channel_id ? json::Value(std::to_string(*channel_id)) : json::Value();
  data["self_mute"] = self_mute;
  data["self_deaf"] = self_deaf;
  json::Value frame = json::Value::object();
  frame["op"] = 4;
  frame["d"] = std::move(data);
  return json::dump(frame);
}

}  // namespace varnell_discord::gateway
