/*
 * Gathers surface flags per grid cell and keeps them as text: base64 over five-byte records sorted
 * by cell. Merging new cells into a text first tries a single pass over two sorted lists, which
 * requires the stored text to be in that order and the result to fit the cell limit. Otherwise the
 * text is decoded to a grid, merged by key and written again. The memo form also keeps the last
 * ordered result's cells beside its text, so a chain of merges need not decode each time.
 * surface_points turns flagged cells into centre points.
 */
#include "track/geometry/surface_grid.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "codec/base64.h"

namespace varnell_core::track::geometry {
namespace {

constexpr std::size_t kRecordBytes = 5;
constexpr std::uint8_t kFlagMask = 0x1F;

struct Cell {
  std::int16_t cx;
  std::int16_t cz;
};

// The key holds cx in its upper and cz in its lower 16 bits, both in two's complement: 0xFFFF0002
// is cx -1, cz 2.
Cell key_cell(std::uint32_t key) {
  return {static_cast<std::int16_t>(static_cast<std::uint16_t>(key >> 16)),
          static_cast<std::int16_t>(static_cast<std::uint16_t>(key & 0xFFFF))};
}

// At the limit a known cell still takes new flags, while a new cell is dropped without notice, so
// which cells get in depends on the order of calls.
void or_into(SurfaceGrid& grid, std::uint32_t key, std::uint8_t flags) {
  auto it = grid.cells.find(key);
  if (it != grid.cells.end()) {
    it->second |= flags;
  } else if (grid.cells.size() < kMaxSurfaceCells) {
    grid.cells.emplace(key, flags);
  }
}

using CellFlags = std::pair<Cell, std::uint8_t>;

// The stored text's order: by cx, then cz, as signed numbers.
bool cell_before(Cell a, Cell b) { return a.cx != b.cx ? a.cx < b.cx : a.cz < b.cz; }

CellFlags cell_flags(const SurfaceTextCell& c) { return {{c.cx, c.cz}, c.flags}; }
SurfaceTextCell text_cell(const CellFlags& c) { return {c.first.cx, c.first.cz, c.second}; }

std::vector<CellFlags> sorted_cells(const SurfaceGrid& grid) {
  std::vector<CellFlags> cells;
  cells.reserve(grid.cells.size());
  for (const auto& [key, flags] : grid.cells) cells.emplace_back(key_cell(key), flags);
  std::sort(cells.begin(), cells.end(),
            [](const auto& a, const auto& b) { return cell_before(a.first, b.first); });
  return cells;
}

std::string encode_cells(const std::vector<CellFlags>& cells) {
  if (cells.empty()) return {};
  std::vector<std::uint8_t> bytes;
  bytes.reserve(cells.size() * kRecordBytes);
  // Each number goes low byte first: cx -2, cz 3 and flags 4 become FE FF 03 00 04.
  for (const auto& [cell, flags] : cells) {
    const auto ux = static_cast<std::uint16_t>(cell.cx);
    const auto uz = static_cast<std::uint16_t>(cell.cz);
    bytes.push_back(static_cast<std::uint8_t>(ux & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(ux >> 8));
    bytes.push_back(static_cast<std::uint8_t>(uz & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(uz >> 8));
    bytes.push_back(flags);
  }
  return codec::base64_encode(bytes);
}

// The cells of a stored text in its order when it holds them as compact_surface_grid writes
// them (sorted, each cell once, no empty flags), so that they are the decoded grid's; none
// for any other text. Damaged text gives no cells, as it decodes to the empty grid.
std::optional<std::vector<CellFlags>> cells_of_compact_text(std::string_view text) {
  std::vector<CellFlags> cells;
  const auto bytes = codec::base64_decode(text);
  if (!bytes || bytes->size() < kRecordBytes) return cells;
  // The division drops a trailing part record, and records past the limit are not looked at.
  const std::size_t records = std::min(bytes->size() / kRecordBytes, kMaxSurfaceCells);
  cells.reserve(records);
  const std::uint8_t* b = bytes->data();
  for (std::size_t i = 0; i < records; ++i, b += kRecordBytes) {
    const Cell cell{static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8))),
                    static_cast<std::int16_t>(static_cast<std::uint16_t>(b[2] | (b[3] << 8)))};
    const std::uint8_t flags = b[4] & kFlagMask;
    // merged_cells needs strictly rising cells, so (1, 5) followed by (1, 5) or (1, 4) gives up
    // here and leaves the text to the way through the grids.
    if (flags == 0 || (!cells.empty() && !cell_before(cells.back().first, cell)))
      return std::nullopt;
    cells.emplace_back(cell, flags);
  }
  return cells;
}

}  // namespace

std::uint8_t surface_kind_flags(double value) {
  if (!std::isfinite(value)) return 0;
  // Clamping first keeps the cast in range; everything from 7 up lands in the default. Fractions
  // are cut, so 2.9 is kerb.
  switch (static_cast<long long>(std::trunc(std::clamp(value, -1.0, 7.0)))) {
    case 1: return kSurfaceTarmac;
    case 2: return kSurfaceKerb;
    case 3: return kSurfaceDirtOrSnow;
    case 4: return kSurfaceGrass;
    case 5: return kSurfaceSand;
    case 6: return kSurfaceDirtOrSnow;
    default: return 0;
  }
}

void mark_surface_cell(SurfaceGrid& grid, Point point, std::uint8_t flags) {
  if (flags == 0) return;
  // A point that surface_cell_key gives no key for leaves the grid as it is.
  if (const auto key = surface_cell_key(point)) or_into(grid, *key, flags);
}

void merge_surface_grid(SurfaceGrid& into, const SurfaceGrid& from) {
  for (const auto& [key, flags] : from.cells) or_into(into, key, flags);
}

SurfaceGrid decode_surface_grid(std::string_view text) {
  SurfaceGrid grid;
  const auto bytes = codec::base64_decode(text);
  if (!bytes || bytes->size() < kRecordBytes) return grid;
  const std::size_t records = std::min(bytes->size() / kRecordBytes, kMaxSurfaceCells);
  const std::uint8_t* b = bytes->data();
  for (std::size_t i = 0; i < records; ++i, b += kRecordBytes) {
    const auto cx = static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
    const auto cz = static_cast<std::int16_t>(static_cast<std::uint16_t>(b[2] | (b[3] << 8)));
    const std::uint8_t flags = b[4] & kFlagMask;
    if (flags == 0) continue;
    // Assignment, not OR: of two records for one cell the later flags stand alone.
    grid.cells[surface_cell_key(cx, cz)] = flags;
  }
  return grid;
}

std::string compact_surface_grid(const SurfaceGrid& grid) {
  return encode_cells(sorted_cells(grid));
}

namespace {

// Both sides sorted, merged in one pass: none when the merge would pass the cell limit,
// whose refusals depend on the order the grids are walked in.
std::optional<std::vector<CellFlags>> merged_cells(const std::vector<CellFlags>& stored,
                                                   const std::vector<CellFlags>& added) {
  std::vector<CellFlags> merged;
  merged.reserve(stored.size() + added.size());
  auto a = stored.begin();
  auto b = added.begin();
  while (a != stored.end() || b != added.end()) {
    // Takes the smaller cell each time; when neither is before the other they are the same cell,
    // which is written once with both sets of flags. Stored cells 1, 3 and added cells 2, 3 give
    // 1, 2, 3.
    if (b == added.end() || (a != stored.end() && cell_before(a->first, b->first))) {
      merged.push_back(*a++);
    } else if (a == stored.end() || cell_before(b->first, a->first)) {
      merged.push_back(*b++);
    } else {
      merged.emplace_back(a->first, a->second | b->second);
      ++a;
      ++b;
    }
  }
  if (merged.size() > kMaxSurfaceCells) return std::nullopt;
  return merged;
}

// The same into a stored text: none as well when the text is not compact_surface_grid's own.
std::optional<std::string> merged_in_order(std::string_view text,
                                           const std::vector<CellFlags>& added) {
  const auto stored = cells_of_compact_text(text);
  if (!stored) return std::nullopt;
  const auto merged = merged_cells(*stored, added);
  if (!merged) return std::nullopt;
  return encode_cells(*merged);
}

// A lap's cells in the text's order, sorted as plain integers: the key with both sign bits
// flipped orders the cells by cx then cz as signed numbers, and the flags below it never
// decide (each key is there once).
std::vector<CellFlags> cells_in_order(std::span<const SurfaceCell> cells) {
  std::vector<std::uint64_t> order;
  order.reserve(cells.size());
  // The flip makes unsigned order match signed order: cx -1 is 0xFFFF and becomes 0x7FFF, below cx
  // 0 at 0x8000. Key and flags together take 40 bits, hence the 64-bit type.
  for (const auto& [key, flags] : cells)
    order.push_back(static_cast<std::uint64_t>(key ^ 0x80008000u) << 8 | flags);
  std::sort(order.begin(), order.end());
  std::vector<CellFlags> added;
  added.reserve(order.size());
  // The same flip again restores the key.
  for (const std::uint64_t o : order)
    added.emplace_back(key_cell(static_cast<std::uint32_t>(o >> 8) ^ 0x80008000u),
                       static_cast<std::uint8_t>(o & 0xFF));
  return added;
}

std::string merged_through_grids(std::string_view text, const SurfaceGrid& grid) {
  SurfaceGrid surface = decode_surface_grid(text);
  merge_surface_grid(surface, grid);
  return compact_surface_grid(surface);
}

}  // namespace

std::string merge_into_surface_text(std::string_view text, const SurfaceGrid& grid) {
  if (auto merged = merged_in_order(text, sorted_cells(grid))) return std::move(*merged);
  return merged_through_grids(text, grid);
}

// The grid function is called only when the ordered merge gives up, and has to return the same
// cells as the list, or the result would depend on the path taken.
std::string merge_into_surface_text(std::string_view text, std::span<const SurfaceCell> cells,
                                    const std::function<SurfaceGrid()>& grid) {
  if (auto merged = merged_in_order(text, cells_in_order(cells))) return std::move(*merged);
  return merged_through_grids(text, grid());
}

std::string merge_into_surface_text(std::string_view text, std::span<const SurfaceCell> cells,
                                    const std::function<SurfaceGrid()>& grid,
                                    SurfaceMergeMemo& memo) {
  std::optional<std::vector<CellFlags>> stored;
  // An equal text means its cells are at hand and decoding can be left out; they are copied
  // because the memo is cleared below.
  if (memo.text == text) {
    stored.emplace();
    stored->reserve(memo.cells.size());
    for (const SurfaceTextCell& c : memo.cells) stored->push_back(cell_flags(c));
  } else {
    stored = cells_of_compact_text(text);
  }
  std::optional<std::vector<CellFlags>> merged;
  if (stored) merged = merged_cells(*stored, cells_in_order(cells));
  // Cleared on both paths and filled again only from an ordered merge, so its cells and text
  // belong together.
  memo = {};
  if (!merged) return merged_through_grids(text, grid());
  std::string out = encode_cells(*merged);
  memo.text = out;
  memo.cells.reserve(merged->size());
  for (const CellFlags& c : *merged) memo.cells.push_back(text_cell(c));
  return out;
}

std::vector<SurfacePoint> surface_points(const SurfaceGrid& grid) {
  std::vector<SurfacePoint> out;
  for (const auto& [cell, flags] : sorted_cells(grid)) {
    std::uint8_t flag = 0;
    // The first match wins: kerb with grass shows as kerb. A cell that is tarmac only matches none
    // and gives no point.
    for (std::uint8_t f : {kSurfaceKerb, kSurfaceSand, kSurfaceGrass, kSurfaceDirtOrSnow}) {
      if (flags & f) {
        flag = f;
        break;
      }
    }
    if (flag == 0) continue;
    // Half a cell is added to reach the centre, also below zero: cell -1 has its centre at -0.5
    // cells.
    out.push_back({(cell.cx + 0.5) * kSurfaceCellM, (cell.cz + 0.5) * kSurfaceCellM, flag});
  }
  // Cell order is already x then z ascending: centres grow with the cell numbers.
  return out;
}

}  // namespace varnell_core::track::geometry
