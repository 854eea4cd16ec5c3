#include "recorder/file/recording_meta.h"

#include <array>
#include <string_view>

#include "json/json.h"

namespace varnell_core::recorder::file {

namespace {

constexpr std::array<std::string_view, 11> kKeys = {
    "formatVersion", "game",     "appVersion", "startedUnixMs", "sessionId", "carCode",
    "carName",       "category", "packetMode", "source",        "trackName"};

RecordingMeta read_meta(const json::Node& node) {
  const json::Fields f(node, kKeys, "struct RecordingMeta");
  RecordingMeta m;
  m.formatVersion = f.require("formatVersion", json::as_u32);
  m.game = f.or_default("game", model::read_game_id, model::GameId::Gt7);
  m.appVersion = f.require("appVersion", json::as_string);
  m.startedUnixMs = f.require("startedUnixMs", json::as_i64);
  m.sessionId = f.require("sessionId", json::as_string);
  m.carCode = f.require("carCode", json::as_i32);
  m.carName = f.require("carName", json::as_string);
  m.category = f.optional("category", json::as_string);
  m.packetMode = f.require("packetMode", json::as_string);
  m.source = f.require("source", json::as_string);
  m.trackName = f.require("trackName", json::as_string);
  return m;
}

}  // namespace

std::string recording_meta_json(const RecordingMeta& m) {
  json::Writer out;
  out.begin_object();
  out.key("formatVersion").uinteger(m.formatVersion);
  out.key("game").string(model::game_id_str(m.game));
  out.key("appVersion").string(m.appVersion);
  out.key("startedUnixMs").integer(m.startedUnixMs);
  out.key("sessionId").string(m.sessionId);
  out.key("carCode").integer(m.carCode);
  out.key("carName").string(m.carName);
  out.key("category").optional(m.category, &json::Writer::string);
  out.key("packetMode").string(m.packetMode);
  out.key("source").string(m.source);
  out.key("trackName").string(m.trackName);
  out.end_object();
  return out.take();
}

Result<RecordingMeta, json::Error> read_recording_meta(std::span<const std::uint8_t> bytes) {
  return json::read_text(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), read_meta);
}

}  // namespace varnell_core::recorder::file
