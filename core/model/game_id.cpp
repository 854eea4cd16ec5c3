/*
 * Converts game ids between enum and text through two parallel arrays joined by index. The JSON
 * readers differ in input and error form, but each hands read_game_id to the JSON kit, so one rule
 * decides what counts as an id.
 */
#include "model/game_id.h"

#include "json/json.h"

namespace varnell_core::model {
namespace {

// Must keep the order of kGameIdTexts: "acc" matches at index 5 there, and the id returned is the
// one stored here at 5, Acc.
constexpr std::array<GameId, kGameCount> kAllGameIds = {
    GameId::Gt7, GameId::F1,    GameId::Forza, GameId::Fh,  GameId::Ac,
    GameId::Acc, GameId::AcEvo, GameId::Ams2,  GameId::Lmu, GameId::IRacing};

}  // namespace

std::span<const GameId, kGameCount> all_game_ids() { return kAllGameIds; }

// The id has to be one of the ten enumerators, because its number indexes the text array directly.
std::string_view game_id_str(GameId id) { return kGameIdTexts[static_cast<std::size_t>(id)]; }

json::Value game_id_value(GameId id) { return std::string(game_id_str(id)); }

Result<GameId> game_id_from_text(std::string_view text) {
  for (std::size_t i = 0; i < kGameCount; ++i)
    if (kGameIdTexts[i] == text) return kAllGameIds[i];
  return fail(json::unknown_variant_message(text, kGameIdTexts));
}

GameId read_game_id(const json::Node& node) {
  return kAllGameIds[json::as_enum(node, kGameIdTexts, /*object_form=*/true)];
}

Result<GameId, json::Error> parse_game_id_json(std::string_view text) {
  return json::read_text(text, read_game_id);
}

std::optional<GameId> parse_game_id_json_opt(std::string_view text) {
  auto id = json::read_text(text, read_game_id);
  if (!id) return std::nullopt;
  return *id;
}

Result<GameId, json::Error> parse_game_id_value(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return json::read_text(text, read_game_id);
}

Result<GameId> game_id_from_json_value(const json::Value& value) {
  auto id = json::read_value(value, read_game_id);
  if (!id) return fail(json::json_error_text(id.error()));
  return *id;
}

}  // namespace varnell_core::model
