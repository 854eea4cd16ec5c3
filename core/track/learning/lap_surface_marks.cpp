/*
 * Collects surface flags per grid cell in a flat list, with a hash index of positions into it for
 * finding a cell again. A mark probes the index, then either ors its flags into the known cell or
 * appends a new one, and the index doubles once it is more than half full.
 */
#include "track/learning/lap_surface_marks.h"

#include <algorithm>

namespace varnell_core::track::learning {
namespace {

// Must be a power of two, because slots are wrapped with a mask of size minus 1; doubling keeps it
// so.
constexpr std::size_t kFirstIndexSlots = 4096;  // a lap of a short circuit fits without growing

// With 4096 slots, keys 1 and 2 land in slots 2489 and 882.
std::size_t slot_of(std::uint32_t key, std::size_t slots) {
  // Fibonacci hashing: neighbouring cells spread over the whole index.
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (slots - 1);
}

}  // namespace

void LapSurfaceMarks::mark(geometry::Point point, std::uint8_t flags) {
  if (flags == 0) return;
  const auto key = geometry::surface_cell_key(point);
  if (!key) return;
  if (index_.empty()) index_.assign(kFirstIndexSlots, 0);
  std::size_t slot = slot_of(*key, index_.size());
  // Linear probing; it ends because at least half the slots are free.
  for (; index_[slot] != 0; slot = (slot + 1) & (index_.size() - 1)) {
    auto& cell = cells_[index_[slot] - 1];
    if (cell.first == *key) {
      cell.second |= flags;
      return;
    }
  }
  add(*key, flags, slot);
}

void LapSurfaceMarks::add(std::uint32_t key, std::uint8_t flags, std::size_t slot) {
  // At the limit new cells are dropped, while mark still adds flags to known ones.
  if (cells_.size() >= geometry::kMaxSurfaceCells) return;
  cells_.emplace_back(key, flags);
  index_[slot] = static_cast<std::uint32_t>(cells_.size());
  // Growing comes last, since slot is only valid for the present index size. From 4096 slots it
  // happens at the 2049th cell.
  if (2 * cells_.size() > index_.size()) grow_index();
}

void LapSurfaceMarks::grow_index() {
  index_.assign(2 * index_.size(), 0);
  // Keys in cells_ are unique, so a free slot is enough and no keys are compared.
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    std::size_t slot = slot_of(cells_[i].first, index_.size());
    while (index_[slot] != 0) slot = (slot + 1) & (index_.size() - 1);
    index_[slot] = static_cast<std::uint32_t>(i + 1);
  }
}

geometry::SurfaceGrid LapSurfaceMarks::grid() const {
  geometry::SurfaceGrid grid;
  for (const auto& [key, flags] : cells_) grid.cells.emplace(key, flags);
  return grid;
}

void LapSurfaceMarks::clear() {
  cells_.clear();
  // Old entries would otherwise point past the emptied cells_.
  std::fill(index_.begin(), index_.end(), 0);
}

}  // namespace varnell_core::track::learning
