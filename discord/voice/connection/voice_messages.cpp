/*
 * Turns the voice server's text frames into typed messages and builds the JSON that the client
 * sends back. Reading goes from size and UTF-8 checks to the envelope, whose opcode picks the
 * reader for the body; a refusal anywhere in that parse comes back as a failed result carrying a
 * fixed text. The writers each build one envelope of op and d, and share the way ids and the
 * acknowledged sequence number are written. Nothing is kept between calls, so the caller has to
 * remember the sequence number.
 */
#include "discord/voice/connection/voice_messages.h"

#include <array>
#include <charconv>
#include <cmath>

#include "codec/utf8.h"
#include "discord/voice/connection/ip_discovery.h"
#include "json/json.h"

namespace varnell_discord::voice::connection {

namespace json = varnell_core::json;
using varnell_core::fail;

namespace {

constexpr std::array<std::string_view, 3> kEnvelopeKeys = {"op", "d", "seq"};
constexpr std::array<std::string_view, 1> kHelloKeys = {"heartbeat_interval"};
constexpr std::array<std::string_view, 4> kReadyKeys = {"ssrc", "ip", "port", "modes"};
constexpr std::array<std::string_view, 2> kSessionKeys = {"mode", "secret_key"};
constexpr std::array<std::string_view, 1> kAckKeys = {"t"};
constexpr std::array<std::string_view, 2> kSpeakingKeys = {"ssrc", "user_id"};
constexpr double kMaxHeartbeatMs = 600'000;

// The interval is read as a double, so 41249.6 is accepted and rounds to 41250. The range is
// checked before the rounding, which keeps the result between 1 and 600000 and the cast to 32 bits
// exact.
VoiceHello hello_of(const json::Node& d) {
  const json::Fields f(d, kHelloKeys);
  const double ms = f.require("heartbeat_interval", json::as_f64);
  if (!std::isfinite(ms) || ms < 1 || ms > kMaxHeartbeatMs) json::fail_at(d, "interval");
  return {static_cast<std::uint32_t>(std::lround(ms))};
}

VoiceReady ready_of(const json::Node& d) {
  const json::Fields f(d, kReadyKeys);
  VoiceReady out;
  out.ssrc = f.require("ssrc", json::as_u32);
  out.ip = f.require("ip", json::as_string);
  out.port = f.require("port", json::as_u16);
  out.modes =
      f.require("modes", [](const json::Node& n) { return json::as_array(n, json::as_string); });
  // The address must already be a literal, because the session parses it as one and looks up no
  // name for it.
  if (out.port == 0 || !is_ip_literal(out.ip)) json::fail_at(d, "address");
  return out;
}

VoiceSessionDescription session_of(const json::Node& d) {
  const json::Fields f(d, kSessionKeys);
  VoiceSessionDescription out;
  out.mode = f.require("mode", json::as_string);
  const json::Node& key = f.required("secret_key");
  // The length must match exactly before the copy, since the loop indexes both arrays by the size
  // of the key.
  if (!key.is_array() || key.items.size() != out.secret_key.size()) json::fail_at(key, "key");
  for (std::size_t i = 0; i < out.secret_key.size(); ++i)
    out.secret_key[i] = json::as_u8(key.items[i]);
  return out;
}

// Takes the nonce in two shapes: a d of 7 and a d of {"t": 7} both give 7. An object without an
// unsigned t, or a d of another type, still counts as an acknowledgement, with no nonce.
VoiceHeartbeatAck ack_of(const json::Node& d) {
  if (d.is_integer()) return {json::as_u64(d)};
  if (!d.is_object()) return {};
  const json::Fields f(d, kAckKeys);
  const json::Node* t = f.get("t");
  if (t && t->type == json::NodeType::UInt) return {t->uint_value};
  return {};
}

// Lenient: a speaking update is only a hint of who speaks, so one that does not read is
// ignored rather than ending the connection's attempt.
std::optional<VoiceSpeaking> speaking_of(const json::Node& d) {
  if (!d.is_object()) return std::nullopt;
  const json::Fields f(d, kSpeakingKeys);
  const json::Node* ssrc = f.get("ssrc");
  // The type and range are tested by hand rather than with json::as_u32, so that a bad SSRC gives
  // an empty result here instead of refusing the whole message.
  if (!ssrc || ssrc->type != json::NodeType::UInt || ssrc->uint_value > 0xFFFFFFFFu)
    return std::nullopt;
  VoiceSpeaking out{static_cast<std::uint32_t>(ssrc->uint_value), std::nullopt};
  if (const json::Node* user = f.get("user_id"); user && user->is_string()) {
    const std::string_view text = user->text.view();
    std::uint64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // The whole text has to be a non-zero number: "123abc" stops the parse early and an
    // overflowing one sets the error. In those cases the SSRC is still reported, without a user.
    if (error == std::errc() && end == text.data() + text.size() && id != 0) out.user_id = id;
  }
  return out;
}

// An op of -1, meaning that none was read yet, falls to the general text like the opcodes without
// a text of their own.
std::string_view malformed_text(int op) {
  switch (op) {
    case kOpHello: return kVoiceHelloMalformed;
    case kOpReady: return kVoiceReadyMalformed;
    case kOpSessionDescription: return kVoiceSessionMalformed;
    default: return kVoiceMessageNotJson;
  }
}

}  // namespace

varnell_core::Result<VoiceMessage> read_voice_message(std::string_view text) {
  if (text.size() > kMaxVoiceMessageBytes) return fail(std::string(kVoiceMessageTooLarge));
  // Checked ahead of the parse, so the strings taken from the message are valid UTF-8.
  if (!varnell_core::codec::is_valid_utf8(text)) return fail(std::string(kVoiceMessageNotJson));
  // The op whose body is being read, so that a refusal names the message and nothing of the
  // kit's own text (which may quote the input).
  int op = -1;
  auto read = json::read_text(text, [&op](const json::Node& root) {
    const json::Fields f(root, kEnvelopeKeys, "a voice message");
    const int read_op = f.require("op", json::as_i32);
    // The body starts as another message, so an unknown opcode or an unreadable speaking update
    // simply leaves it as it is.
    VoiceMessage out{f.optional("seq", json::as_u64), VoiceOtherMessage{read_op}};
    // Set after op and seq have both been read: a failure in either keeps -1 and so gets the
    // general text.
    op = read_op;
    const json::Node* d = f.get("d");
    switch (read_op) {
      // When d is absent, required is asked for it so that the refusal happens inside the parse,
      // with op already set to name the message.
      case kOpHello: out.body = hello_of(d ? *d : f.required("d")); break;
      case kOpReady: out.body = ready_of(d ? *d : f.required("d")); break;
      case kOpSessionDescription: out.body = session_of(d ? *d : f.required("d")); break;
      case kOpHeartbeatAck: out.body = d ? ack_of(*d) : VoiceHeartbeatAck{}; break;
      case kOpResumed: out.body = VoiceResumed{}; break;
      case kOpSpeaking:
        if (d)
          if (auto speaking = speaking_of(*d)) out.body = *speaking;
        break;
      default: break;
    }
    return out;
  });
  if (!read) return fail(std::string(malformed_text(op)));
  return std::move(read).value();
}

namespace {

// Ids go out as decimal strings, because a JSON reader that holds numbers as doubles loses digits
// above 2^53.
std::string snowflake(std::uint64_t id) { return std::to_string(id); }

void write_seq_ack(json::Writer& w, std::optional<std::uint64_t> seq_ack) {
  w.key("seq_ack");
  if (seq_ack)
    w.uinteger(*seq_ack);
  else
    w.integer(-1);
}

}  // namespace

std::string identify_message(const VoiceIdentity& identity) {
  json::Writer w;
  w.begin_object().key("op").integer(kOpIdentify).key("d").begin_object();
  w.key("server_id").string(snowflake(identity.server_id));
  w.key("user_id").string(snowflake(identity.user_id));
  w.key("session_id").string(identity.session_id);
  w.key("token").string(identity.token);
  w.key("max_dave_protocol_version").integer(0);
  w.end_object().end_object();
  return w.take();
}

// Unlike Identify this names no user and no encryption version, but adds the last sequence number
// received.
std::string resume_message(const VoiceIdentity& identity, std::optional<std::uint64_t> seq_ack) {
  json::Writer w;
  w.begin_object().key("op").integer(kOpResume).key("d").begin_object();
  w.key("server_id").string(snowflake(identity.server_id));
  w.key("session_id").string(identity.session_id);
  w.key("token").string(identity.token);
  write_seq_ack(w, seq_ack);
  w.end_object().end_object();
  return w.take();
}

std::string heartbeat_message(std::uint64_t nonce, std::optional<std::uint64_t> seq_ack) {
  json::Writer w;
  w.begin_object().key("op").integer(kOpHeartbeat).key("d").begin_object();
  w.key("t").uinteger(nonce);
  write_seq_ack(w, seq_ack);
  w.end_object().end_object();
  return w.take();
}

std::string select_protocol_message(std::string_view address, std::uint16_t port,
                                    std::string_view mode) {
  json::Writer w;
  w.begin_object().key("op").integer(kOpSelectProtocol).key("d").begin_object();
  w.key("protocol").string("udp").key("data").begin_object();
  w.key("address").string(address).key("port").uinteger(port).key("mode").string(mode);
  // Three objects are open here, closed from the inside out: data, d and the envelope.
  w.end_object().end_object().end_object();
  return w.take();
}

std::string speaking_message(std::uint32_t ssrc) {
  json::Writer w;
  w.begin_object().key("op").integer(kOpSpeaking).key("d").begin_object();
  w.key("speaking").integer(1).key("delay").integer(0).key("ssrc").uinteger(ssrc);
  w.end_object().end_object();
  return w.take();
}

}  // namespace varnell_discord::voice::connection
