/*
 * Checks the grid that records which surface was seen in each 1.5 m square of ground, and the
 * base64 text it is stored as. Points are floored to a cell and packed into a 32-bit key; flags
 * for the same cell are ORed together, up to a fixed number of cells. The tests follow that data
 * through marking, merging, encoding, decoding and turning cells back into points. Merging
 * straight into stored text has several entry points, and each is held to the result of the longer
 * route: decode, merge the grids, encode again. The last test compares the inline key with a
 * separate computation kept here.
 */
#include "track/geometry/surface_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "codec/base64.h"

namespace geo = varnell_core::track::geometry;

namespace {

// Marks are applied in order through mark_surface_cell, so two marks in one cell OR their flags,
// and a mark with zero flags or a point off the grid leaves nothing behind.
geo::SurfaceGrid grid_of(std::initializer_list<std::tuple<double, double, std::uint8_t>> marks) {
  geo::SurfaceGrid g;
  for (const auto& [x, z, f] : marks) geo::mark_surface_cell(g, {x, z}, f);
  return g;
}

// Fractions count as the whole kind below them, so 2.7 gives the flag of kind 2. Kinds 3 and 6
// share flag 16. Values outside the known kinds, negative ones, NaN and infinity give 0, which
// mark_surface_cell then ignores.
TEST(SurfaceGrid, KindValuesMapToFlags) {
  const std::pair<double, std::uint8_t> cases[] = {{0, 0},
                                                   {1, 1},
                                                   {2, 2},
                                                   {2.7, 2},
                                                   {3, 16},
                                                   {4, 4},
                                                   {5, 8},
                                                   {6, 16},
                                                   {6.9, 16},
                                                   {7, 0},
                                                   {9, 0},
                                                   {-1, 0},
                                                   {-0.5, 0},
                                                   {std::numeric_limits<double>::quiet_NaN(), 0},
                                                   {std::numeric_limits<double>::infinity(), 0}};
  for (const auto& [value, flags] : cases)
    EXPECT_EQ(geo::surface_kind_flags(value), flags) << value;
}

// Cells (-1, 2) with TARMAC and (-2, 5) with KERB: sorted by cx, (-2, 5) comes first:
// FE FF 05 00 02 | FF FF 02 00 01.
TEST(SurfaceGrid, EncodesCellsSortedAsSignedNumbers) {
  // Flooring at 1.5 m per cell: -1.0 falls in cell -1 and 3.5 in cell 2, while -2.5 falls in -2
  // and 8.0 in 5. The marks are given in the opposite order to the encoded one, so the text can't
  // simply follow insertion.
  const auto g = grid_of({{-1.0, 3.5, geo::kSurfaceTarmac}, {-2.5, 8.0, geo::kSurfaceKerb}});
  EXPECT_EQ(geo::compact_surface_grid(g), "/v8FAAL//wIAAQ==");
  const auto back = geo::decode_surface_grid("/v8FAAL//wIAAQ==");
  EXPECT_EQ(back.cells, g.cells);
  EXPECT_EQ(geo::compact_surface_grid({}), "");
}

// A cell number n is held only while |n| < 32767. 49150 / 1.5 floors to 32766 and is kept;
// -49150.5 / 1.5 is exactly -32767 and is refused. Refused points, NaN and zero flags leave the
// grid unchanged, so the size stays 1.
TEST(SurfaceGrid, CellRangeLimits) {
  geo::SurfaceGrid g;
  geo::mark_surface_cell(g, {49'150, 0}, geo::kSurfaceKerb);  // cell 32766
  EXPECT_EQ(g.size(), 1u);
  geo::mark_surface_cell(g, {49'152, 0}, geo::kSurfaceKerb);     // cell 32768
  geo::mark_surface_cell(g, {-49'150.5, 0}, geo::kSurfaceKerb);  // cell -32767
  geo::mark_surface_cell(g, {std::numeric_limits<double>::quiet_NaN(), 0}, geo::kSurfaceKerb);
  geo::mark_surface_cell(g, {0, 0}, 0);
  EXPECT_EQ(g.size(), 1u);
}

TEST(SurfaceGrid, FullGridOnlyAddsFlagsToHeldCells) {
  geo::SurfaceGrid g;
  // Each i names a different cell, 1000 to a row, so the loop ends with the grid exactly at its
  // limit.
  for (std::uint32_t i = 0; g.size() < geo::kMaxSurfaceCells; ++i)
    geo::mark_surface_cell(g, {(i % 1000) * 1.5, (i / 1000) * 1.5}, geo::kSurfaceTarmac);
  geo::mark_surface_cell(g, {-10, -10}, geo::kSurfaceKerb);
  EXPECT_EQ(g.size(), geo::kMaxSurfaceCells);
  // Cell (0, 0) is already held, so its flags still grow at the limit; the point (-10, -10) above
  // needed a new cell, (-7, -7), and was refused.
  geo::mark_surface_cell(g, {0, 0}, geo::kSurfaceKerb);
  EXPECT_EQ(g.cells.at(0), geo::kSurfaceTarmac | geo::kSurfaceKerb);

  geo::SurfaceGrid more = grid_of({{-10, -10, geo::kSurfaceGrass}, {1.5, 0, geo::kSurfaceSand}});
  geo::merge_surface_grid(g, more);
  EXPECT_EQ(g.size(), geo::kMaxSurfaceCells);
  // The key holds cx in its upper 16 bits and cz in its lower 16, so 1 << 16 is cell (1, 0), where
  // x = 1.5 falls. The merge keeps to the same limit as marking: this cell gains sand, and (-7,
  // -7) is refused again.
  EXPECT_EQ(g.cells.at(1u << 16), geo::kSurfaceTarmac | geo::kSurfaceSand);
}

// (0.5, 0.5) shares cell (0, 0) with the tarmac mark, so its flags become 1 | 2 = 3, while (3, 3)
// opens cell (2, 2).
TEST(SurfaceGrid, MergeOrsFlags) {
  auto into = grid_of({{0, 0, geo::kSurfaceTarmac}});
  geo::merge_surface_grid(into,
                          grid_of({{0.5, 0.5, geo::kSurfaceKerb}, {3, 3, geo::kSurfaceGrass}}));
  EXPECT_EQ(geo::compact_surface_grid(into),
            geo::compact_surface_grid(grid_of({{0, 0, 3}, {3, 3, geo::kSurfaceGrass}})));
}

// The merge straight into stored text gives the text of decoding, merging and compacting,
// whatever the stored text holds: the sorted pass for compact_surface_grid's own text, the
// grids for anything else and for a merge that reaches the cell limit.
TEST(SurfaceGrid, MergeIntoTextAsThroughTheGrids) {
  using Raw = std::vector<std::uint8_t>;
  auto text_of = [](const Raw& raw) { return varnell_core::codec::base64_encode(raw); };
  geo::SurfaceGrid full;
  // Stops one cell short of the limit, leaving room for a single new cell. The lap below brings
  // two cells this grid lacks, (-2, 3) and (-27, -5), so one of them must be refused.
  for (std::uint32_t i = 0; full.size() + 1 < geo::kMaxSurfaceCells; ++i)
    geo::mark_surface_cell(full, {(i % 1000) * 1.5, (i / 1000) * 1.5}, geo::kSurfaceTarmac);
  const std::string nearly_full = geo::compact_surface_grid(full);
  const auto lap = grid_of({{0, 0, geo::kSurfaceKerb},
                            {-3, 4.5, geo::kSurfaceGrass},
                            {-40, -7, geo::kSurfaceSand},
                            {1.5, 0, geo::kSurfaceTarmac}});
  // Written directly into the cells because mark_surface_cell drops zero flags and could not
  // produce it.
  const geo::SurfaceGrid bare_cell{{{7u, 0}}};  // a cell without flags, kept as it is
  struct Case {
    std::string text;
    geo::SurfaceGrid grid;
    const char* why;
  };
  const Case cases[] = {
      {"", lap, "nothing stored yet"},
      {geo::compact_surface_grid(grid_of({{0, 0, geo::kSurfaceTarmac}, {-3, 4.5, 1}, {9, 9, 2}})),
       lap, "shared cells or their flags, the rest interleave in order"},
      {geo::compact_surface_grid(lap), {}, "an empty lap leaves the text as it was"},
      {"not base64!", lap, "damaged text: the lap's cells alone"},
      {text_of({0, 0, 0, 0, 1, 9, 9}), lap, "trailing bytes ignored"},
      {text_of({0, 0, 0, 0, 0xE1}), lap, "flags masked"},
      {text_of({1, 0, 0, 0, 1, 0, 0, 0, 0, 2}), lap, "cells out of order"},
      {text_of({0, 0, 0, 0, 1, 0, 0, 0, 0, 4}), lap, "a cell twice: the later wins"},
      {text_of({0, 0, 0, 0, 0x20, 1, 0, 0, 0, 1}), lap, "a cell without flags skipped"},
      {"", bare_cell, "a lap cell without flags"},
      {nearly_full, lap, "the cell limit refuses some of the lap's new cells"},
      {nearly_full, grid_of({{-3, 4.5, 4}}), "one new cell fills the grid exactly"},
  };
  for (const Case& c : cases) {
    // The long route sets the expected text. Comparing text and not grids also fixes the record
    // order and the masking of flags.
    geo::SurfaceGrid through = geo::decode_surface_grid(c.text);
    geo::merge_surface_grid(through, c.grid);
    const std::string want = geo::compact_surface_grid(through);
    EXPECT_EQ(geo::merge_into_surface_text(c.text, c.grid), want) << c.why;
    const std::vector<geo::SurfaceCell> listed(c.grid.cells.begin(), c.grid.cells.end());
    // This form takes the lap's cells as a list, in the grid's own iteration order, with a
    // callable that yields the same lap as a grid.
    EXPECT_EQ(geo::merge_into_surface_text(c.text, listed, [&] { return c.grid; }), want)
        << c.why << " (listed)";
    geo::SurfaceMergeMemo fresh, stale;
    EXPECT_EQ(geo::merge_into_surface_text(
                  c.text, listed, [&] { return c.grid; }, fresh),
              want)
        << c.why << " (a fresh memo)";
    // The result is dropped; the call only fills the memo from a text other than the one merged
    // next. The empty-lap case is the exception, since its stored text is this very one.
    geo::merge_into_surface_text(
        geo::compact_surface_grid(lap), listed, [&] { return c.grid; }, stale);
    EXPECT_EQ(geo::merge_into_surface_text(
                  c.text, listed, [&] { return c.grid; }, stale),
              want)
        << c.why << " (the memo of another text)";
  }
}

// Lap after lap into the text the last merge gave, the memo stands in for reading it: the
// same texts as merging without one, also when the text was changed between two merges.
TEST(SurfaceGrid, MergesWithTheMemoAsWithout) {
  const std::vector<geo::SurfaceGrid> laps = {
      grid_of({{0, 0, geo::kSurfaceTarmac}, {-3, 4.5, geo::kSurfaceGrass}}),
      grid_of({{0, 0, geo::kSurfaceKerb}, {9, -9, geo::kSurfaceSand}}),
      grid_of({{-40, 7, geo::kSurfaceDirtOrSnow}, {9, -9, geo::kSurfaceKerb}}),
      grid_of({{1.5, 1.5, geo::kSurfaceTarmac}})};
  geo::SurfaceMergeMemo memo;
  std::string plain, with_memo;
  for (std::size_t i = 0; i < laps.size(); ++i) {
    const std::vector<geo::SurfaceCell> listed(laps[i].cells.begin(), laps[i].cells.end());
    // The memo still belongs to lap 1's result here. Lap 0's text has no cell (6, -6), so a memo
    // trusted without comparing texts would bring back lap 1's sand there and give sand and kerb,
    // where kerb alone is right.
    if (i == 2) plain = with_memo = geo::compact_surface_grid(laps[0]);  // changed elsewhere
    plain = geo::merge_into_surface_text(plain, listed, [&] { return laps[i]; });
    with_memo = geo::merge_into_surface_text(
        with_memo, listed, [&] { return laps[i]; }, memo);
    EXPECT_EQ(with_memo, plain) << "lap " << i;
    // The memo must hold exactly the text just returned, because that text is what the next lap
    // passes in.
    EXPECT_EQ(memo.text, plain) << "lap " << i;
  }
}

// Damaged text loses the surface and nothing else; records are masked, zero flags skipped,
// later duplicates win, trailing bytes ignored.
TEST(SurfaceGrid, DecodeIsForgiving) {
  EXPECT_TRUE(geo::decode_surface_grid("").empty());
  EXPECT_TRUE(geo::decode_surface_grid("not base64!").empty());
  EXPECT_TRUE(geo::decode_surface_grid("AAAA").empty());  // 3 bytes
  // (0,0) 0xE2 -> masked 2; (1,0) flags 0x20 -> masked 0, skipped; (0,0) again with 4; 2 extra.
  const std::uint8_t raw[] = {0, 0, 0, 0, 0xE2, 1, 0, 0, 0, 0x20, 0, 0, 0, 0, 4, 9, 9};
  const std::string text = varnell_core::codec::base64_encode(raw);
  const auto g = geo::decode_surface_grid(text);
  ASSERT_EQ(g.size(), 1u);
  // 4 and not 2 | 4 = 6: when decoding, a repeated record replaces the earlier one, unlike marking
  // and merging, which OR.
  EXPECT_EQ(g.cells.at(0), 4);
}

// Each cell gives at most one point, at its centre: cell -2 lies at (-2 + 0.5) * 1.5 = -2.25. Kerb
// wins over tarmac, sand over grass, and grass over dirt or snow. The cell at x = 3 has tarmac
// alone and gives no point. Points come ordered by cx, then cz, as signed numbers.
TEST(SurfaceGrid, PointsTakeMostTellingFlagAtCellCentre) {
  const auto g = grid_of({{0, 0, geo::kSurfaceTarmac | geo::kSurfaceKerb},
                          {3, 0, geo::kSurfaceTarmac},
                          {-3, 0, geo::kSurfaceGrass | geo::kSurfaceSand},
                          {-3, -3, geo::kSurfaceDirtOrSnow | geo::kSurfaceGrass},
                          {-3, 3, geo::kSurfaceDirtOrSnow}});
  EXPECT_EQ(geo::surface_points(g),
            (std::vector<geo::SurfacePoint>{{-2.25, -2.25, geo::kSurfaceGrass},
                                            {-2.25, 0.75, geo::kSurfaceSand},
                                            {-2.25, 3.75, geo::kSurfaceDirtOrSnow},
                                            {0.75, 0.75, geo::kSurfaceKerb}}));
}

// The inline cell key is the one the grid's own cell numbers made before it moved into the
// header: the key as it was computed, kept here, over cell edges, both signs of zero, the
// ends of the cell range and values off every number.
std::optional<std::uint32_t> key_as_before(geo::Point p) {
  auto cell_number = [](double v) -> std::optional<std::int16_t> {
    const double n = std::floor(v / geo::kSurfaceCellM);
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // along with infinities and numbers out of range. It must come before the cast, which is
    // undefined for values that don't fit.
    if (!(std::fabs(n) < 32767)) return std::nullopt;
    return static_cast<std::int16_t>(n);
  };
  const auto cx = cell_number(p.x);
  const auto cz = cell_number(p.z);
  if (!cx || !cz) return std::nullopt;
  // Going through uint16_t first stops sign extension: a cz of -1 widened directly would set the
  // upper half too and overwrite cx. Cell (-2, 5) gives 0xFFFE0005.
  return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(*cx)) << 16) |
         static_cast<std::uint16_t>(*cz);
}

TEST(SurfaceGrid, CellKeyAsTheGridComputedIt) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // The two ends are not symmetric. The value just below edge floors to 32766 and has a key, but
  // the one just above -edge floors down to -32767 and has none.
  const double edge = 32767 * geo::kSurfaceCellM;
  const std::vector<double> values = {0.0,
                                      -0.0,
                                      1.5,
                                      1.4999999999999998,
                                      -1.5,
                                      -1.5000000000000002,
                                      -0.1,
                                      743.25,
                                      -1204.6,
                                      edge,
                                      std::nextafter(edge, 0.0),
                                      -edge,
                                      std::nextafter(-edge, 0.0),
                                      -edge - 1.5,
                                      kInf,
                                      -kInf,
                                      std::numeric_limits<double>::quiet_NaN()};
  // Pairs each value with each other one, so a refused coordinate is tried on either axis beside a
  // valid one.
  for (const double x : values)
    for (const double z : values)
      EXPECT_EQ(geo::surface_cell_key({x, z}), key_as_before({x, z})) << x << ", " << z;
}

}  // namespace
