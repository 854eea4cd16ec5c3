#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "track/geometry/surface_grid.h"

namespace varnell_core::track::learning {

// The running lap's surface marks: what mark_surface_cell makes of them in a SurfaceGrid, held
// flat instead. A lap marks four cells a frame; in a hash map of scattered nodes each mark is
// a walk through cache misses, here a probe or two of one array. Plain data of its holder.
class LapSurfaceMarks {
 public:
  // Ors `flags` into the cell of `point`, as mark_surface_cell does (the same cell range and
  // the same limit of kMaxSurfaceCells cells, the first ones marked).
  void mark(geometry::Point point, std::uint8_t flags);

  // The grid the same marks make with mark_surface_cell, node for node: its cells go in
  // in the order they were first marked, so even its walking order is the same.
  geometry::SurfaceGrid grid() const;

  // Key and flags of each cell, in the order first marked.
  const std::vector<geometry::SurfaceCell>& cells() const { return cells_; }
  std::size_t size() const { return cells_.size(); }
  bool empty() const { return cells_.empty(); }
  // Forgets every mark and keeps the memory for the next lap.
  void clear();

 private:
  // A new cell at the free `slot`; out of line, so that marking a known cell (most marks)
  // saves few registers.
  [[gnu::noinline]] void add(std::uint32_t key, std::uint8_t flags, std::size_t slot);
  void grow_index();

  std::vector<geometry::SurfaceCell> cells_;
  std::vector<std::uint32_t> index_;  // open addressing: 0 free, else a position in cells_ + 1
};

}  // namespace varnell_core::track::learning
