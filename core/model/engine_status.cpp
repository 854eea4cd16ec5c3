#include "model/engine_status.h"

#include "json/json.h"

namespace varnell_core::model {
std::string_view status_source_text(StatusSource source) {
  switch (source) {
    case StatusSource::Live: return "live";
    case StatusSource::Replay: return "replay";
    case StatusSource::Demo: return "demo";
    case StatusSource::None: break;
  }
  return "none";
}

void write_engine_status(json::Writer& out, const EngineStatus& s) {
  using gt7::protocol::raw::PacketType;
  const auto layout = [](json::Writer& w, PacketType type) {
    w.string(gt7::protocol::raw::packet_type_text(type));
  };

  out.begin_object();
  out.key("source").string(status_source_text(s.source));
  out.key("state").string(connection_state_text(s.state));
  out.key("psIp").optional(s.psIp, &json::Writer::string);
  out.key("localPort").uinteger(s.localPort);
  out.key("mode").string(gt7::protocol::raw::packet_mode_text(s.mode));
  out.key("requested").optional(s.requested, layout);
  out.key("packetType").optional(s.packetType, layout);
  out.key("packetId").optional(s.packetId, &json::Writer::integer);
  out.key("packetsReceived").uinteger(s.packetsReceived);
  out.key("packetRate").f64(s.packetRate);
  out.key("lastPacketAgeMs").optional(s.lastPacketAgeMs, &json::Writer::uinteger);
  out.key("droppedEstimate").uinteger(s.droppedEstimate);
  out.key("packetLossPct").f64(s.packetLossPct);
  out.key("heartbeatsSent").uinteger(s.heartbeatsSent);
  out.key("heartbeatAgeMs").optional(s.heartbeatAgeMs, &json::Writer::uinteger);
  out.key("decryptErrors").uinteger(s.decryptErrors);
  out.key("unknownSizes").uinteger(s.unknownSizes);
  out.key("ignoredPackets").uinteger(s.ignoredPackets);
  out.key("discovering").boolean(s.discovering);
  out.key("messageKey").string(s.messageKey);
  out.key("lastError").optional(s.lastError, &json::Writer::string);
  out.key("recording").boolean(s.recording);
  out.key("replay").optional(s.replay, write_replay_status);
  out.key("game").string(model::game_id_str(s.game));
  out.end_object();
}

}  // namespace varnell_core::model
