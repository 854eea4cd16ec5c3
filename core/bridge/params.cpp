/*
 * Reads single values out of a request's JSON params and turns them into C++ types. The readers
 * that take a key go through param, so a missing key and params that are no object look alike to
 * them. Optional readers then give an empty value, while required ones build on the lenient
 * readers and turn that into an error naming the key. The size checks at the end look at a text's
 * byte length alone.
 */
#include "bridge/params.h"

#include <cmath>
#include <limits>

#include "util/words.h"

namespace varnell_core::bridge {

// A member holding JSON null is found and gives a non-null pointer, so callers test the type as
// well. The pointer leads into params and must not outlive it.
const json::Value* param(const json::Value& params, std::string_view key) {
  if (!params.is_object()) return nullptr;
  const auto it = params.find(key);
  return it == params.end() ? nullptr : &*it;
}

model::GameId request_game(const json::Value& params) {
  const json::Value* game = param(params, "game");
  if (game == nullptr) return model::GameId::Gt7;
  auto id = model::game_id_from_json_value(*game);
  return id ? *id : model::GameId::Gt7;
}

std::string_view text_param_view(const json::Value& params, std::string_view key) {
  const json::Value* value = param(params, key);
  if (value == nullptr || !value->is_string()) return {};
  return value->get_ref<const std::string&>();
}

std::string text_param(const json::Value& params, std::string_view key) {
  return std::string(text_param_view(params, key));
}

std::optional<std::string> optional_text_param(const json::Value& params, std::string_view key) {
  const json::Value* value = param(params, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

Result<std::string> required_text_param(const json::Value& params, std::string_view key) {
  const std::string_view text = text_param_view(params, key);
  // Trimming serves the test alone: " a " comes back with its blanks, while a text of blanks
  // counts as missing.
  if (util::trim_white_space(text).empty()) return fail("missing " + std::string(key));
  return std::string(text);
}

std::optional<std::int64_t> optional_int_param(const json::Value& params, std::string_view key) {
  const json::Value* value = param(params, key);
  if (value == nullptr) return std::nullopt;
  // Unsigned numbers also pass is_number_integer, so they are handled first; 2^63 would otherwise
  // turn negative in the signed conversion.
  if (value->is_number_unsigned()) {
    const auto n = value->get<std::uint64_t>();
    if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return static_cast<std::int64_t>(n);
    return std::nullopt;
  }
  if (value->is_number_integer()) return value->get<std::int64_t>();
  return std::nullopt;
}

Result<std::int64_t> required_int_param(const json::Value& params, std::string_view key) {
  const auto n = optional_int_param(params, key);
  if (!n) return fail("missing or invalid " + std::string(key));
  return *n;
}

std::vector<MapPoint> track_map_points(const json::Value* value, std::size_t limit) {
  std::vector<MapPoint> points;
  if (value == nullptr || !value->is_array()) return points;
  // With limit 2, ["a",[1,2],[3,4]] gives the one point (1,2), because the text uses up a place.
  const std::size_t examined = std::min(limit, value->size());
  points.reserve(examined);
  for (std::size_t i = 0; i < examined; ++i) {
    const json::Value& element = (*value)[i];
    if (!element.is_array() || element.size() < 2) continue;
    const auto x = json::number_of(element[0]);
    const auto y = json::number_of(element[1]);
    if (x && y && std::isfinite(*x) && std::isfinite(*y)) points.push_back({*x, *y});
  }
  return points;
}

Status<> check_document_size(std::string_view document) {
  if (document.size() > kMaxDocumentBytes) return fail("document is too large");
  return ok_status();
}

Status<> check_session_file_size(std::string_view session_file) {
  if (session_file.size() > kMaxSessionFileBytes) return fail(std::string(share::kTooLargeFile));
  return ok_status();
}

}  // namespace varnell_core::bridge
