// Any bytes as a learned track file: the reader and the checks, then for a valid record the
// writer, whose text must read back and write again to the same text, and the record's
// surface text decoded.
#include <cstdint>
#include <string_view>

#include "json/json.h"
#include "track/geometry/surface_grid.h"
#include "track/geometry/track_record.h"

namespace geometry = varnell_core::track::geometry;
namespace json = varnell_core::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto track = geometry::track_from_json(text);
  if (!track) {
    (void)json::json_error_text(track.error());
    return 0;
  }
  (void)geometry::clean_track_name(track->name);
  if (!geometry::validate_track(*track)) return 0;
  (void)geometry::decode_surface_grid(track->surface);
  auto written = geometry::track_to_json(*track);
  if (!written) return 0;
  auto again = geometry::track_from_json(*written);
  if (!again) __builtin_trap();
  auto rewritten = geometry::track_to_json(*again);
  if (!rewritten || *rewritten != *written) __builtin_trap();
  return 0;
}
