#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "track/geometry/track_line.h"

// What the wheels were seen on, in 1.5 m cells of the game's horizontal plane. Plain data
// owned by its holder (the live session's collecting grid, a decoded track surface).
namespace varnell_core::track::geometry {

// Surface flags of a cell; only ever or-ed together.
inline constexpr std::uint8_t kSurfaceTarmac = 1;
inline constexpr std::uint8_t kSurfaceKerb = 2;
inline constexpr std::uint8_t kSurfaceGrass = 4;
inline constexpr std::uint8_t kSurfaceSand = 8;
inline constexpr std::uint8_t kSurfaceDirtOrSnow = 16;

inline constexpr double kSurfaceCellM = 1.5;
inline constexpr std::size_t kMaxSurfaceCells = 400'000;

struct SurfaceGrid {
  // Key: (cx as unsigned 16 bits) << 16 | (cz as unsigned 16 bits); value: the flag set.
  std::unordered_map<std::uint32_t, std::uint8_t> cells;

  std::size_t size() const { return cells.size(); }
  bool empty() const { return cells.empty(); }
};

struct SurfacePoint {
  double x = 0;  // cell centre, m
  double z = 0;
  std::uint8_t flag = 0;  // one flag: kerb, sand, grass or dirt/snow
  friend bool operator==(const SurfacePoint&, const SurfacePoint&) = default;
};

// The flag set of a surface channel value (the kind, truncated toward zero): none for
// UNKNOWN, out-of-range kinds and non-finite values.
std::uint8_t surface_kind_flags(double value);

// The key of cell (cx, cz) in SurfaceGrid::cells: cx in the high half, cz in the low.
inline std::uint32_t surface_cell_key(std::int16_t cx, std::int16_t cz) {
  return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(cx)) << 16) |
         static_cast<std::uint16_t>(cz);
}

// The key of the cell holding `point`, or none outside the cell range. Inline: a lap marks
// four cells a frame.
inline std::optional<std::uint32_t> surface_cell_key(Point point) {
  // floor(v / 1.5) as a cell number, or none outside |n| < 32767 (NaN included).
  const double nx = std::floor(point.x / kSurfaceCellM);
  const double nz = std::floor(point.z / kSurfaceCellM);
  if (!(std::fabs(nx) < 32767) || !(std::fabs(nz) < 32767)) return std::nullopt;
  return surface_cell_key(static_cast<std::int16_t>(nx), static_cast<std::int16_t>(nz));
}

// Ors `flags` into the cell of `point`; no-op for empty flags, a point outside the cell
// range, or a new cell once the grid holds kMaxSurfaceCells.
void mark_surface_cell(SurfaceGrid& grid, Point point, std::uint8_t flags);

// Ors every cell of `from` into `into`, within the cell limit.
void merge_surface_grid(SurfaceGrid& into, const SurfaceGrid& from);

// The stored `surface` text back into a grid; damaged text gives an empty grid.
SurfaceGrid decode_surface_grid(std::string_view text);

// The stored `surface` text: cells sorted by cx then cz, 5 bytes each (cx, cz as
// little-endian int16, flags), in base64; the empty text for an empty grid.
std::string compact_surface_grid(const SurfaceGrid& grid);

// The text compact_surface_grid gives for the decoded `text` with `grid` merged into it
// (merge_surface_grid), in one sorted pass when the text is compact_surface_grid's own.
std::string merge_into_surface_text(std::string_view text, const SurfaceGrid& grid);

// A cell key and its flags, as SurfaceGrid::cells holds them.
using SurfaceCell = std::pair<std::uint32_t, std::uint8_t>;

// The same for the cells of a grid given as a list, each key once, without the grid: `grid`
// makes it only for a merge the sorted pass leaves to the grids.
std::string merge_into_surface_text(std::string_view text, std::span<const SurfaceCell> cells,
                                    const std::function<SurfaceGrid()>& grid);

// A cell of a stored surface text and its flags, in the text's order (cx, then cz, as signed
// numbers).
struct SurfaceTextCell {
  std::int16_t cx = 0;
  std::int16_t cz = 0;
  std::uint8_t flags = 0;
};

// The cells of the text the last merge gave, kept by the merge's caller: the next merge into
// that same text (compared byte for byte) reads them from here instead of decoding it.
struct SurfaceMergeMemo {
  std::string text;
  std::vector<SurfaceTextCell> cells;
};

// merge_into_surface_text of a list of cells, with the memo of the last merge.
std::string merge_into_surface_text(std::string_view text, std::span<const SurfaceCell> cells,
                                    const std::function<SurfaceGrid()>& grid,
                                    SurfaceMergeMemo& memo);

// One point per cell centre with its most telling flag, sorted by x then z (track map).
std::vector<SurfacePoint> surface_points(const SurfaceGrid& grid);

}  // namespace varnell_core::track::geometry
