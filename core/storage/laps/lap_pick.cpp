/*
 * Reads a lap pick from JSON and, as a separate step, judges whether its values can be used. A
 * pick can parse and still be unusable, since a missing `lap` reads as 0.
 */
#include "storage/laps/lap_pick.h"

#include <cmath>
#include <string_view>

#include "json/json.h"
#include "util/words.h"

namespace varnell_core::storage::laps {

namespace {

constexpr std::size_t kMaxSessionIdBytes = 1024;
constexpr std::size_t kMaxLapIdBytes = 512;

bool usable_id(std::string_view id, std::size_t max_bytes) {
  // The limit counts the bytes as given, surrounding white space included; trimming serves only
  // the blank test.
  return id.size() <= max_bytes && !util::trim_white_space(id).empty();
}

}  // namespace

LapPick read_lap_pick(const json::Node& node) {
  static constexpr std::string_view kKeys[] = {"sessionId", "lapId", "lap", "timeMs"};
  const json::Fields fields(node, kKeys, "struct LapPick", json::UnknownKeys::Refuse);
  LapPick pick;
  pick.sessionId = fields.require("sessionId", json::as_string);
  pick.lapId = fields.optional("lapId", json::as_string);
  pick.lap = fields.or_default("lap", json::as_i32, 0);
  pick.timeMs = fields.optional("timeMs", json::as_f64);
  return pick;
}

Result<LapPick> read_lap_pick(const json::Value& value) {
  return json::with_text_error(
      json::read_value(value, [](const json::Node& node) { return read_lap_pick(node); }));
}

bool lap_pick_is_usable(const LapPick& pick) {
  if (!usable_id(pick.sessionId, kMaxSessionIdBytes)) return false;
  if (pick.lapId && !usable_id(*pick.lapId, kMaxLapIdBytes)) return false;
  // With a lap id, a `lap` of 0 and a missing time are accepted, as the id alone finds the lap.
  if (!pick.lapId && (!pick.timeMs || pick.lap <= 0)) return false;
  if (pick.timeMs && !(std::isfinite(*pick.timeMs) && *pick.timeMs > 0)) return false;
  return true;
}

}  // namespace varnell_core::storage::laps
