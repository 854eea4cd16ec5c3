#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "json/json_fwd.h"
#include "model/game_id.h"
#include "share/session_file.h"

// Reading request parameters. A parameter is the member of params with the given key;
// when params is no object every parameter is missing. Keys a method does not read are
// ignored.
namespace varnell_core::bridge {

// The member `key` of params, or nullptr (missing, or params is no object).
const json::Value* param(const json::Value& params, std::string_view key);

// The request's game: `game` read as a game id, `gt7` when params is no object, has no
// `game`, or it is no game id (wrong case included). Never fails.
model::GameId request_game(const json::Value& params);

// A copy of the string `key`; the empty string when missing or of another JSON type.
std::string text_param(const json::Value& params, std::string_view key);
// The same without a copy: a view into params, valid as long as params is.
std::string_view text_param_view(const json::Value& params, std::string_view key);

// A copy of the string `key`, or nothing when it is missing or of another JSON type.
std::optional<std::string> optional_text_param(const json::Value& params, std::string_view key);

// The string `key` unchanged (not trimmed), or "missing <key>" when it is missing, no
// string, or empty once Unicode white space is trimmed.
Result<std::string> required_text_param(const json::Value& params, std::string_view key);

// A JSON integer in the signed 64-bit range, whether the tree was parsed (non-negative
// integers unsigned) or built in code (signed); nothing when missing, a float such as 5.0,
// a string or an integer above 2^63-1.
std::optional<std::int64_t> optional_int_param(const json::Value& params, std::string_view key);
// The same, or "missing or invalid <key>" where optional_int_param gives nothing.
Result<std::int64_t> required_int_param(const json::Value& params, std::string_view key);

// Reads the whole params value, or one member of it, as a typed record with `read` (a
// reader of the JSON kit). The error is the reader's message alone: values carry no text
// position.
template <class F>
auto record_param(const json::Value& value, F&& read)
    -> Result<decltype(read(std::declval<const json::Node&>()))> {
  return json::with_text_error(json::read_value(value, std::forward<F>(read)));
}

// A point of a track map request, in the game's plane (m).
struct MapPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const MapPoint&, const MapPoint&) = default;
};

// The points of a JSON array, in order. At most the first `limit` elements are examined
// (each one counts, point or not). An element is a point when it is an array of at least
// two elements whose first two are numbers finite as doubles; others are skipped. A
// missing or non-array value gives no points. The track map passes kMaxMapPoints.
std::vector<MapPoint> track_map_points(const json::Value* value, std::size_t limit);
inline constexpr std::size_t kMaxMapPoints = 5'000;

// Size guards, checked before any other work of a method.
inline constexpr std::size_t kMaxDocumentBytes = 32u << 20;                       // 32 MiB passes
inline constexpr std::size_t kMaxSessionFileBytes = share::kMaxSessionFileBytes;  // 64 MiB passes
// "document is too large" above 32 MiB (save_document, save_app_settings, version_save:
// the text of `json`).
Status<> check_document_size(std::string_view document);
// "the session file is too large" above 64 MiB (import_session / copy_session).
Status<> check_session_file_size(std::string_view session_file);

}  // namespace varnell_core::bridge
