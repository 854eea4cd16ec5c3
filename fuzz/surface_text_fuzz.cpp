// A learned track's surface text: base64 of 5-byte cells. Control byte bit 0 clear: the rest
// is the stored text as it is; set: the rest are cell bytes, encoded first, so the grid
// reader sees fuzzed cells. Whatever decodes must write back to a text that decodes to the
// same grid, and a lap merged into the text must give what decoding, merging and compacting
// give, with or without the memo of the merge before.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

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

  geometry::SurfaceGrid lap;
  for (const auto& [x, z, flags] : {std::tuple{0.5, 0.5, geometry::kSurfaceKerb},
                                    std::tuple{-3.0, 4.5, geometry::kSurfaceGrass},
                                    std::tuple{30.0, -60.0, geometry::kSurfaceSand}})
    geometry::mark_surface_cell(lap, {x, z}, flags);
  const std::vector<geometry::SurfaceCell> listed(lap.cells.begin(), lap.cells.end());
  const auto lap_grid = [&] { return lap; };
  const auto through = [&](const std::string& into) {
    geometry::SurfaceGrid merged = geometry::decode_surface_grid(into);
    geometry::merge_surface_grid(merged, lap);
    return geometry::compact_surface_grid(merged);
  };
  const std::string once = geometry::merge_into_surface_text(text, listed, lap_grid);
  if (once != through(text)) __builtin_trap();
  geometry::SurfaceMergeMemo memo;
  if (geometry::merge_into_surface_text(text, listed, lap_grid, memo) != once) __builtin_trap();
  if (geometry::merge_into_surface_text(once, listed, lap_grid, memo) != through(once))
    __builtin_trap();
  return 0;
}
