/*
 * Writes and reads a track hint as a two-key JSON object. The writer emits both keys every time,
 * so an absent name goes out as null, which the reader turns back into no name.
 */
#include "model/track_hint_json.h"

#include <array>
#include <string_view>

#include "json/json.h"

namespace varnell_core::model {

namespace {
constexpr std::array<std::string_view, 2> kHintKeys = {"id", "name"};
}  // namespace

void write_track_hint(json::Writer& out, const TrackHint& hint) {
  out.begin_object();
  out.key("id").string(hint.id);
  out.key("name").optional(hint.name, &json::Writer::string);
  out.end_object();
}

TrackHint read_track_hint(const json::Node& node) {
  const json::Fields f(node, kHintKeys, "struct TrackHint");
  return {f.require("id", json::as_string), f.optional("name", json::as_string)};
}

}  // namespace varnell_core::model
