// A learned track's surface text: base64 of 5-byte cells. Control byte bit 0 clear: the rest
// is the stored text as it is; set: the rest are cell bytes, encoded first, so the grid
// reader sees fuzzed cells. Whatever decodes must write back to a text that decodes to the
// same grid.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "codec/base64.h"
#include "fuzz_input.h"
#include "track/geometry/surface_grid.h"

namespace geometry = varnell_core::track::geometry;
namespace codec = varnell_core::codec;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto stored =
      varnell_fuzz::stored_or_wrapped(data, size, [](std::span<const std::uint8_t> cells, int) {
        const std::string text = codec::base64_encode(cells);
        return std::optional(std::vector<std::uint8_t>(text.begin(), text.end()));
      });
  if (!stored) return 0;
  const std::string text(stored->begin(), stored->end());
  const auto bytes = codec::base64_decode(text);
  if (bytes && codec::base64_encode(*bytes) != text) __builtin_trap();

  const geometry::SurfaceGrid grid = geometry::decode_surface_grid(text);
  if (grid.size() > geometry::kMaxSurfaceCells) __builtin_trap();
  const std::string compact = geometry::compact_surface_grid(grid);
  if (geometry::decode_surface_grid(compact).cells != grid.cells) __builtin_trap();
  (void)geometry::surface_points(grid);
  return 0;
}
