#pragma once

// GameId: the ten supported games, always written as their short lower-case text id.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "json/json_fwd.h"

namespace varnell_core::model {

// Registry order; the index is the row of the game's descriptor.
enum class GameId : std::uint8_t {
  Gt7 = 0,
  F1 = 1,
  Forza = 2,
  Fh = 3,
  Ac = 4,
  Acc = 5,
  AcEvo = 6,
  Ams2 = 7,
  Lmu = 8,
  IRacing = 9,
};

inline constexpr std::size_t kGameCount = 10;

// The text ids in GameId order (case-sensitive; no other form is accepted).
inline constexpr std::array<std::string_view, kGameCount> kGameIdTexts = {
    "gt7", "f1", "forza", "fh", "ac", "acc", "acevo", "ams2", "lmu", "iracing"};

// The ten ids in registry order.
std::span<const GameId, kGameCount> all_game_ids();

// "gt7", "f1", ...
std::string_view game_id_str(GameId id);
// The text id as a JSON string value.
json::Value game_id_value(GameId id);

// Exact match against the ten text ids; anything else fails with the JSON reader's
// "unknown variant `x`, expected one of `gt7`, ..." text.
Result<GameId> game_id_from_text(std::string_view text);

// Reads a game id inside a typed record: a string equal to a text id, or an object with
// exactly that one key and a null value. Throws the kit's ReadError otherwise.
GameId read_game_id(const json::Node& node);

// The readers, one per kind of input, all with the rules of read_game_id.
// JSON text; errors carry their position.
Result<GameId, json::Error> parse_game_id_json(std::string_view text);
// JSON text where a bad or missing id is simply no id.
std::optional<GameId> parse_game_id_json_opt(std::string_view text);
// A buffer of JSON bytes (engine command fields, shared-session file headers).
Result<GameId, json::Error> parse_game_id_value(std::span<const std::uint8_t> bytes);
// An already parsed value (request parameters `game`, `gameId`): the error text alone,
// without position.
Result<GameId> game_id_from_json_value(const json::Value& value);

}  // namespace varnell_core::model
