#include "track/learning/lap_surface_marks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace geo = varnell_core::track::geometry;
using varnell_core::track::learning::LapSurfaceMarks;

namespace {

using Walk = std::vector<std::pair<std::uint32_t, std::uint8_t>>;

Walk walk_of(const geo::SurfaceGrid& grid) { return Walk(grid.cells.begin(), grid.cells.end()); }

// Marks a lap both ways and compares the grids cell by cell and in their walking order, which
// decides the cells a full track grid refuses when the lap is merged into it.
void expect_same_as_grid(const std::vector<std::pair<geo::Point, std::uint8_t>>& marks) {
  LapSurfaceMarks flat;
  geo::SurfaceGrid grid;
  for (const auto& [p, flags] : marks) {
    flat.mark(p, flags);
    geo::mark_surface_cell(grid, p, flags);
  }
  EXPECT_EQ(flat.size(), grid.size());
  EXPECT_EQ(walk_of(flat.grid()), walk_of(grid));
}

TEST(LapSurfaceMarks, DrivenLapMakesTheGridsOwnCellsAndOrder) {
  // A wide loop driven a few times with changing surfaces: cells marked again and again, far
  // more cells than the first index holds, negative and positive cell numbers.
  std::vector<std::pair<geo::Point, std::uint8_t>> marks;
  for (int i = 0; i < 60'000; ++i) {
    const double a = i * 0.0009;
    const auto flags = static_cast<std::uint8_t>(1u << (i / 97 % 5));
    marks.push_back({{1500 * std::cos(a) + (i % 7), 900 * std::sin(a) - (i % 5)}, flags});
  }
  expect_same_as_grid(marks);
}

TEST(LapSurfaceMarks, RefusalsAsTheGrid) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  expect_same_as_grid({{{0, 0}, 0},
                       {{49'152, 0}, geo::kSurfaceKerb},
                       {{-49'150.5, 0}, geo::kSurfaceKerb},
                       {{nan, 0}, geo::kSurfaceKerb},
                       {{0, 0}, geo::kSurfaceGrass},
                       {{0.4, 1.4}, geo::kSurfaceSand},
                       {{49'150, -1}, geo::kSurfaceTarmac}});
}

TEST(LapSurfaceMarks, FullMarksOnlyAddFlagsToHeldCells) {
  std::vector<std::pair<geo::Point, std::uint8_t>> marks;
  for (std::uint32_t i = 0; i < geo::kMaxSurfaceCells + 10; ++i)
    marks.push_back({{(i % 1000) * 1.5, (i / 1000) * 1.5}, geo::kSurfaceTarmac});
  marks.push_back({{0, 0}, geo::kSurfaceKerb});
  marks.push_back({{-10, -10}, geo::kSurfaceKerb});
  expect_same_as_grid(marks);
}

TEST(LapSurfaceMarks, ClearStartsAnEmptyLap) {
  LapSurfaceMarks marks;
  marks.mark({0, 0}, geo::kSurfaceKerb);
  marks.clear();
  EXPECT_TRUE(marks.empty());
  marks.mark({3, 0}, geo::kSurfaceGrass);
  EXPECT_EQ(walk_of(marks.grid()), (Walk{{2u << 16, geo::kSurfaceGrass}}));
}

}  // namespace
