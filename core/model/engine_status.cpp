/*
 * Turns an engine status snapshot into one JSON object by walking a constant table that pairs each
 * key with a struct member. Enum members pass through text functions, so readers get words instead
 * of numbers, and the replay member is handed to write_replay_status for its nested object. The
 * table is constexpr, so calls share no state that can change.
 */
#include "model/engine_status.h"

#include "json/record_form.h"

namespace varnell_core::model {
std::string_view status_source_text(StatusSource source) {
  switch (source) {
    case StatusSource::Live: return "live";
    case StatusSource::Replay: return "replay";
    case StatusSource::Demo: return "demo";
    // None shares the final return with numbers outside the enum: a StatusSource cast from 7 also
    // reads "none".
    case StatusSource::None: break;
  }
  return "none";
}

namespace {
namespace raw = gt7::protocol::raw;

// Entry order is the key order in the output. A member added to EngineStatus stays out of the JSON
// until it has an entry here.
constexpr json::WriteForm kEngineStatusForm{
    json::put("source", &EngineStatus::source, json::text_of(status_source_text)),
    json::put("state", &EngineStatus::state, json::text_of(connection_state_text)),
    json::put("psIp", &EngineStatus::psIp),
    json::put("localPort", &EngineStatus::localPort),
    json::put("mode", &EngineStatus::mode, json::text_of(raw::packet_mode_text)),
    json::put("requested", &EngineStatus::requested, json::text_of(raw::packet_type_text)),
    json::put("packetType", &EngineStatus::packetType, json::text_of(raw::packet_type_text)),
    json::put("packetId", &EngineStatus::packetId),
    json::put("packetsReceived", &EngineStatus::packetsReceived),
    json::put("packetRate", &EngineStatus::packetRate),
    json::put("lastPacketAgeMs", &EngineStatus::lastPacketAgeMs),
    json::put("droppedEstimate", &EngineStatus::droppedEstimate),
    json::put("packetLossPct", &EngineStatus::packetLossPct),
    json::put("heartbeatsSent", &EngineStatus::heartbeatsSent),
    json::put("heartbeatAgeMs", &EngineStatus::heartbeatAgeMs),
    json::put("decryptErrors", &EngineStatus::decryptErrors),
    json::put("unknownSizes", &EngineStatus::unknownSizes),
    json::put("ignoredPackets", &EngineStatus::ignoredPackets),
    json::put("discovering", &EngineStatus::discovering),
    json::put("messageKey", &EngineStatus::messageKey),
    json::put("lastError", &EngineStatus::lastError),
    json::put("recording", &EngineStatus::recording),
    json::put("replay", &EngineStatus::replay, write_replay_status),
    json::put("game", &EngineStatus::game, json::text_of(game_id_str))};
}  // namespace

void write_engine_status(json::Writer& out, const EngineStatus& s) {
  kEngineStatusForm.write(out, s);
}

}  // namespace varnell_core::model
