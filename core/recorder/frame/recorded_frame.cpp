#include "recorder/frame/recorded_frame.h"

#include <array>
#include <cmath>

#include "json/json.h"
#include "model/session_input_json.h"
#include "model/standings_json.h"
#include "normalized/channel_ids.h"
#include "recorder/frame/session_input_reader.h"

namespace varnell_core::recorder::frame {

namespace {

using normalized::kChannelCount;
using normalized::kChannelIds;

constexpr std::array<std::string_view, 5> kKeys = {"game_time_ms", "values", "input", "meta",
                                                   "standings"};

// The meta keys kept on reading besides the channel ids.
constexpr std::array<std::string_view, 4> kMetaNames = {
    "car.setup", "vehicle.carId", "session.trackId", "tyres.temperatureSource"};

// The catalogue position of an id, scanning from `hint` onwards and around. Ids are unique,
// so the answer is the one of a scan from the start; a record written in catalogue order
// finds each id at its first comparison.
std::optional<std::size_t> channel_position(std::string_view id, std::size_t hint) {
  for (std::size_t k = 0; k < kChannelCount; ++k) {
    const std::size_t i = (hint + k) % kChannelCount;
    if (kChannelIds[i] == id) return i;
  }
  return std::nullopt;
}

bool kept_meta_key(std::string_view key) {
  if (normalized::find_channel(key)) return true;
  for (std::string_view name : kMetaNames)
    if (name == key) return true;
  return false;
}

void read_values(const json::Node& node, normalized::Values& values) {
  if (!node.is_array()) json::fail_type(node, "a sequence");
  std::size_t hint = 0;
  for (const json::Node& entry : node.items) {
    const auto& pair = json::as_tuple(entry, 2, "a tuple of size 2");
    if (!pair[0].is_string()) json::fail_type(pair[0], "a string");
    const double value = json::as_f64(pair[1]);
    if (const auto at = channel_position(pair[0].text, hint)) {
      values[*at] = value;
      hint = *at + 1;
    }
  }
}

std::vector<games::TextChannel> read_meta(const json::Node& node) {
  if (!node.is_array()) json::fail_type(node, "a sequence");
  std::vector<games::TextChannel> meta;
  for (const json::Node& entry : node.items) {
    const auto& pair = json::as_tuple(entry, 2, "a tuple of size 2");
    std::string key = json::as_string(pair[0]);
    std::string text = json::as_string(pair[1]);
    if (kept_meta_key(key)) meta.emplace_back(std::move(key), std::move(text));
  }
  return meta;
}

games::GameFrame read_sample(const json::Node& node) {
  const json::Fields f(node, kKeys, "struct Sample");
  games::GameFrame frame;
  frame.game_time_ms = f.optional("game_time_ms", json::as_f64);
  read_values(f.required("values"), frame.values);
  frame.input = read_session_input(f.required("input"));
  frame.meta = read_meta(f.required("meta"));
  frame.standings =
      f.optional("standings", [](const json::Node& n) { return model::read_car_standings(n); });
  return frame;
}

}  // namespace

Result<std::string> encode_recorded_frame(const games::GameFrame& frame) {
  json::Writer out;
  // Room for the whole record at once: an entry of "values" takes 20 to 40 bytes, a car of
  // "standings" about 400.
  out.reserve(1024 + kChannelCount * 40 + frame.meta.size() * 64 +
              (frame.standings ? frame.standings->size() * 512 : 0));
  out.begin_object();
  out.key("game_time_ms").optional_f64(frame.game_time_ms);  // null when not finite
  out.key("values").begin_array();
  for (std::size_t i = 0; i < kChannelCount; ++i) {
    if (!std::isfinite(frame.values[i])) continue;
    out.name_f64_pair(kChannelIds[i], frame.values[i]);
  }
  out.end_array();
  out.key("input");
  model::write_session_input(out, frame.input);
  out.key("meta").begin_array();
  for (const auto& [key, text] : frame.meta) out.begin_array().string(key).string(text).end_array();
  out.end_array();
  out.key("standings");
  if (frame.standings)
    model::write_standings(out, *frame.standings);
  else
    out.null();
  out.end_object();
  return out.take();
}

Result<games::GameFrame> decode_recorded_frame(std::string_view payload) {
  auto frame = json::read_text(payload, read_sample);
  if (!frame) return fail("invalid recording sample: " + json::json_error_text(frame.error()));
  return std::move(frame).value();
}

}  // namespace varnell_core::recorder::frame
