/*
 * Turns a recording's metadata into JSON and back. Writing goes through the kMetaForm table;
 * reading goes through read_meta, which read_recording_meta hands to the JSON reader with the
 * text. Both directions name the keys separately, so a new member of RecordingMeta must be entered
 * in kKeys, read_meta and kMetaForm alike.
 */
#include "recorder/file/recording_meta.h"

#include <array>
#include <string_view>

#include "json/json.h"
#include "json/record_form.h"

namespace varnell_core::recorder::file {

namespace {

constexpr std::array<std::string_view, 11> kKeys = {
    "formatVersion", "game",     "appVersion", "startedUnixMs", "sessionId", "carCode",
    "carName",       "category", "packetMode", "source",        "trackName"};

RecordingMeta read_meta(const json::Node& node) {
  const json::Fields f(node, kKeys, "struct RecordingMeta");
  RecordingMeta m;
  // The version is not judged here: read_head compares it with the game afterwards, so version 2
  // without a game key reads as Gt7 and is then refused.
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

// The entries follow the key order of the file format, and game is written as the text that
// read_game_id must accept again.
constexpr json::WriteForm kMetaForm{
    json::put("formatVersion", &RecordingMeta::formatVersion),
    json::put("game", &RecordingMeta::game, json::text_of(model::game_id_str)),
    json::put("appVersion", &RecordingMeta::appVersion),
    json::put("startedUnixMs", &RecordingMeta::startedUnixMs),
    json::put("sessionId", &RecordingMeta::sessionId),
    json::put("carCode", &RecordingMeta::carCode),
    json::put("carName", &RecordingMeta::carName),
    json::put("category", &RecordingMeta::category),
    json::put("packetMode", &RecordingMeta::packetMode),
    json::put("source", &RecordingMeta::source),
    json::put("trackName", &RecordingMeta::trackName)};

}  // namespace

std::string recording_meta_json(const RecordingMeta& m) { return kMetaForm.write(m); }

Result<RecordingMeta, json::Error> read_recording_meta(std::span<const std::uint8_t> bytes) {
  return json::read_text(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), read_meta);
}

}  // namespace varnell_core::recorder::file
