/*
 * Turns an engine status record into one JSON object on the writer it is given. The members go out
 * in a fixed order, enums as texts and the replay part through write_replay_status. An absent
 * optional becomes null instead of being left out, so the set of keys is the same in each
 * snapshot.
 */
#include "engine/status/engine_status.h"

#include "json/json.h"

namespace varnell_core::engine::status {
namespace {

// Writes a value only, so the key must already be out; the callback runs only when there is
// something to dereference.
template <class T, class F>
void optional_value(json::Writer& out, const std::optional<T>& value, F&& write) {
  if (value)
    write(*value);
  else
    out.null();
}

}  // namespace

std::string_view status_source_text(StatusSource source) {
  switch (source) {
    case StatusSource::Live: return "live";
    case StatusSource::Replay: return "replay";
    case StatusSource::Demo: return "demo";
    // None and a number outside the enum both end at the return below the switch.
    case StatusSource::None: break;
  }
  return "none";
}

void write_engine_status(json::Writer& out, const EngineStatus& s) {
  using gt7::protocol::raw::PacketType;
  // The lambdas capture the writer by reference and each write exactly one value, which keeps keys
  // and values paired whether or not the optional is set.
  const auto layout = [&](PacketType type) {
    out.string(gt7::protocol::raw::packet_type_text(type));
  };
  const auto text = [&](const std::string& value) { out.string(value); };
  const auto count = [&](std::uint64_t value) { out.uinteger(value); };

  out.begin_object();
  out.key("source").string(status_source_text(s.source));
  out.key("state").string(connection_state_text(s.state));
  out.key("psIp");
  optional_value(out, s.psIp, text);
  out.key("localPort").uinteger(s.localPort);
  out.key("mode").string(gt7::protocol::raw::packet_mode_text(s.mode));
  out.key("requested");
  optional_value(out, s.requested, layout);
  out.key("packetType");
  optional_value(out, s.packetType, layout);
  out.key("packetId");
  optional_value(out, s.packetId, [&](std::int32_t id) { out.integer(id); });
  out.key("packetsReceived").uinteger(s.packetsReceived);
  out.key("packetRate").f64(s.packetRate);
  out.key("lastPacketAgeMs");
  optional_value(out, s.lastPacketAgeMs, count);
  out.key("droppedEstimate").uinteger(s.droppedEstimate);
  out.key("packetLossPct").f64(s.packetLossPct);
  out.key("heartbeatsSent").uinteger(s.heartbeatsSent);
  out.key("heartbeatAgeMs");
  optional_value(out, s.heartbeatAgeMs, count);
  out.key("decryptErrors").uinteger(s.decryptErrors);
  out.key("unknownSizes").uinteger(s.unknownSizes);
  out.key("ignoredPackets").uinteger(s.ignoredPackets);
  out.key("discovering").boolean(s.discovering);
  out.key("messageKey").string(s.messageKey);
  out.key("lastError");
  optional_value(out, s.lastError, text);
  out.key("recording").boolean(s.recording);
  out.key("replay");
  optional_value(out, s.replay,
                 [&](const ReplayStatus& replay) { write_replay_status(out, replay); });
  out.key("game").string(model::game_id_str(s.game));
  out.end_object();
}

}  // namespace varnell_core::engine::status
