#include "track/boards/braking_boards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "json/json.h"
#include "support/line_builder.h"
#include "track/pack/pack_geometry.h"

namespace bd = varnell_core::track::boards;
namespace geo = varnell_core::track::geometry;
namespace json = varnell_core::json;
using geo::Point;
using varnell_test::LineBuilder;

namespace {

// A centre line with edges `half` m either side; left offsets carry the sign s.
struct Edged {
  std::vector<Point> centre;
  bool closed = false;
  std::vector<Point> normals;
  std::vector<double> left, right;
  double s = -1;

  bd::BoardLine view() const { return {centre, closed, normals, left, right, s}; }
};

Edged edged(std::vector<Point> centre, bool closed, double s = -1, double half = 6) {
  Edged e;
  e.normals = varnell_core::track::pack::line_normals(centre, closed);
  e.left.assign(centre.size(), s * half);
  e.right.assign(centre.size(), -s * half);
  e.centre = std::move(centre);
  e.closed = closed;
  e.s = s;
  return e;
}

// 400 m straights along z = 0 (driving +x) and z = 60 (driving -x) joined by two left
// hairpins of 30 m radius, points 2 m apart, shifted by `shift`.
std::vector<Point> oval(Point shift = {}) {
  LineBuilder b(shift);
  b.straight(400).arc(30, 180).straight(400).arc(30, 180);
  return b.points(true);
}

std::vector<int> corners_of(const std::vector<bd::BrakingBoard>& boards) {
  std::vector<int> out;
  for (const auto& b : boards) out.push_back(b.corner);
  return out;
}

std::vector<int> numbers_of(const std::vector<bd::BrakingBoard>& boards) {
  std::vector<int> out;
  for (const auto& b : boards) out.push_back(b.n);
  return out;
}

std::vector<bd::BrakingBoard> of_corner(const std::vector<bd::BrakingBoard>& boards, int c) {
  std::vector<bd::BrakingBoard> out;
  std::copy_if(boards.begin(), boards.end(), std::back_inserter(out),
               [&](const auto& b) { return b.corner == c; });
  return out;
}

// The index of the centre point at `along` m (the corner starts lie on points).
std::size_t index_at(const std::vector<Point>& pts, double along) {
  double cum = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    if (i > 0) cum += std::hypot(pts[i].x - pts[i - 1].x, pts[i].z - pts[i - 1].z);
    if (std::abs(cum - along) < 0.05) return i;
  }
  ADD_FAILURE() << "no point at " << along << " m";
  return 0;
}

TEST(BrakingBoards, ShortLinesAndMismatchedListsGiveNone) {
  const auto line = edged(oval(), true);
  ASSERT_FALSE(bd::place_braking_boards(std::nullopt, line.view()).empty());

  auto shorter = line;
  shorter.left.pop_back();
  EXPECT_TRUE(bd::place_braking_boards(std::nullopt, shorter.view()).empty());
  auto fewer_normals = line;
  fewer_normals.normals.pop_back();
  EXPECT_TRUE(bd::place_braking_boards(std::nullopt, fewer_normals.view()).empty());

  std::vector<Point> nineteen;
  for (std::size_t i = 0; i < line.centre.size() && nineteen.size() < 19; i += 24)
    nineteen.push_back(line.centre[i]);
  ASSERT_EQ(nineteen.size(), 19u);
  EXPECT_TRUE(bd::place_braking_boards(std::nullopt, edged(nineteen, true).view()).empty());
  EXPECT_TRUE(bd::find_braking_corners(nineteen, true).empty());
}

TEST(BrakingBoards, OvalHairpinsGetThreeEstimatedBoardsEach) {
  const auto line = edged(oval(), true);
  const auto boards = bd::place_braking_boards(std::nullopt, line.view());
  EXPECT_EQ(corners_of(boards), (std::vector<int>{1, 1, 1, 2, 2, 2}));
  EXPECT_EQ(numbers_of(boards), (std::vector<int>{150, 100, 50, 150, 100, 50}));
  for (const auto& b : boards) {
    EXPECT_FALSE(b.confirmed);
    EXPECT_FALSE(b.feet);
    EXPECT_TRUE(b.reference.empty());
    // Outside of a left turn, which is the side of negative (left) offsets here.
    EXPECT_TRUE(b.left);
  }
  // Corner 1 starts shortly before the first hairpin (x = 400); its boards stand 3 m
  // beyond the right edge of the first straight, b metres (to a point) before the start.
  const auto first = of_corner(boards, 1);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_GT(first[0].entryM, 385.0f);
  EXPECT_LE(first[0].entryM, 400.0f);
  for (const auto& b : first) {
    EXPECT_EQ(b.entryM, first[0].entryM);
    EXPECT_FLOAT_EQ(b.z, -9.0f);
    EXPECT_NEAR(b.x, b.entryM - b.n, 2.0);
  }
  // Corner 2 lies after the second straight (z = 60, driven toward -x), boards outside.
  const auto second = of_corner(boards, 2);
  ASSERT_EQ(second.size(), 3u);
  for (const auto& b : second) {
    EXPECT_FLOAT_EQ(b.z, 69.0f);
    EXPECT_NEAR(b.x, 400.0 - (b.entryM - 400 - 30 * std::numbers::pi) + b.n, 2.5);
  }
}

TEST(BrakingBoards, CornersAreFoundAcrossTheStartOfAClosedLine) {
  // Rotating the oval's points so that index 0 lies inside a hairpin changes nothing but
  // the corners' entry distances.
  auto pts = oval();
  std::rotate(pts.begin(), pts.begin() + 220, pts.end());
  const auto boards = bd::place_braking_boards(std::nullopt, edged(pts, true).view());
  EXPECT_EQ(numbers_of(boards), (std::vector<int>{150, 100, 50, 150, 100, 50}));
  const auto corners = bd::find_braking_corners(pts, true);
  ASSERT_EQ(corners.size(), 2u);
  for (const auto& c : corners) EXPECT_NEAR(c.turn, std::numbers::pi, 0.15);
}

struct StraightCase {
  double straight;  // m between the hairpin and the corner under test
  double radius;    // m
  double degrees;   // of the corner under test
  bool boards;
};

void PrintTo(const StraightCase& c, std::ostream* os) {
  *os << c.straight << " m straight, " << c.degrees << " deg at " << c.radius << " m";
}

class BrakingBoardThresholds : public testing::TestWithParam<StraightCase> {};

// An open line: a 300 m straight, a hairpin (corner 1), the straight under test, the corner
// under test, 60 m to the end.
TEST_P(BrakingBoardThresholds, StraightAndCornerDecide) {
  const auto c = GetParam();
  LineBuilder b;
  b.straight(300).arc(30, 180).straight(c.straight).arc(c.radius, c.degrees).straight(60);
  const auto boards = bd::place_braking_boards(std::nullopt, edged(b.points(), false).view());
  EXPECT_EQ(of_corner(boards, 1).size(), 3u);
  EXPECT_EQ(of_corner(boards, 2).size(), c.boards ? 3u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrakingBoardThresholds,
    testing::Values(StraightCase{170, 30, 90, false},  // straight too short
                    StraightCase{200, 30, 90, true},
                    StraightCase{200, 80, 30, false},     // gentle: 30 degrees, 80 m radius
                    StraightCase{200, 55, 30, true},      // 30 degrees but tight
                    StraightCase{200, 80, 60, true},      // wide but turns enough
                    StraightCase{300, 150, 90, false}));  // never curved above 140 m

TEST(BrakingBoards, RunsWithinSixtyMetresMergeIntoOneCorner) {
  auto two_arcs = [](double gap) {
    LineBuilder b;
    b.straight(200).arc(80, 25).straight(gap).arc(80, 25).straight(200);
    return b.points();
  };
  const auto apart = bd::find_braking_corners(two_arcs(150), false);
  ASSERT_EQ(apart.size(), 2u);
  const auto merged = bd::find_braking_corners(two_arcs(30), false);
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_NEAR(merged[0].turn, apart[0].turn + apart[1].turn, 1e-9);
  EXPECT_NEAR(merged[0].turnAbs, apart[0].turnAbs + apart[1].turnAbs, 1e-9);
  EXPECT_GT(merged[0].last, merged[0].first + 30);
  // Each 25-degree arc alone is no braking corner; merged they are one.
  const auto far_boards =
      bd::place_braking_boards(std::nullopt, edged(two_arcs(150), false).view());
  const auto near_boards =
      bd::place_braking_boards(std::nullopt, edged(two_arcs(30), false).view());
  EXPECT_TRUE(far_boards.empty());
  EXPECT_EQ(numbers_of(near_boards), (std::vector<int>{150, 100, 50}));
}

TEST(BrakingBoards, BuiltInTableConfirmsTheListedCorner) {
  // The listed corner's start lies about 115 m (confirmed) or 130 m (estimated) from
  // the table's point; left offsets positive, so the table's left side is the inside here.
  const Point near{549.5, -635.6};
  for (const double away : {115.0, 130.0}) {
    SCOPED_TRACE(away);
    const auto line = edged(oval({near.x - 400, near.z - away}), true, +1);
    const auto boards = bd::place_braking_boards("gt7:d066e4", line.view());
    const auto first = of_corner(boards, 1);
    if (away < 120) {
      EXPECT_EQ(numbers_of(first), (std::vector<int>{250, 200, 150, 100, 50}));
      for (const auto& b : first) {
        EXPECT_TRUE(b.confirmed);
        EXPECT_TRUE(b.left);
        EXPECT_FALSE(b.feet);
        EXPECT_FLOAT_EQ(b.z, static_cast<float>(near.z - away + 9));
        const auto object = bd::board_marks_to_json(std::vector{b})[0];
        EXPECT_FALSE(object.contains("reference"));
        EXPECT_EQ(object["source"], "confirmed");
      }
    } else {
      EXPECT_EQ(numbers_of(first), (std::vector<int>{150, 100, 50}));
      for (const auto& b : first) {
        EXPECT_FALSE(b.confirmed);
        EXPECT_FALSE(b.left);  // geometric: outside the left turn
      }
    }
    // The other hairpin is far from the table's point.
    for (const auto& b : of_corner(boards, 2)) EXPECT_FALSE(b.confirmed);
  }
  // Without a pack id, or for another layout, the table does not apply.
  const auto line = edged(oval({near.x - 400, near.z - 115}), true, +1);
  for (const auto& b : bd::place_braking_boards(std::nullopt, line.view()))
    EXPECT_FALSE(b.confirmed);
  for (const auto& b : bd::place_braking_boards("gt7:000000", line.view()))
    EXPECT_FALSE(b.confirmed);
}

struct SideCase {
  const char* left;  // the entry's `left` member, empty for none
  double s;
  bool expect_left;
  float expect_z;  // of corner 1's boards: -9 outside, +9 inside
};

void PrintTo(const SideCase& c, std::ostream* os) { *os << "entry '" << c.left << "', s " << c.s; }

class BrakingBoardSides : public testing::TestWithParam<SideCase> {};

TEST_P(BrakingBoardSides, TableSideOrGeometry) {
  const auto c = GetParam();
  const std::string table = std::string(R"([{"track":"test:oval","near":[400,0],)") +
                            R"("boards":[150,100],"reference":"pit wall")" + c.left + "}]";
  const auto boards =
      of_corner(bd::place_braking_boards("test:oval", edged(oval(), true, c.s).view(), table), 1);
  ASSERT_EQ(numbers_of(boards), (std::vector<int>{150, 100}));
  for (const auto& b : boards) {
    EXPECT_TRUE(b.confirmed);
    EXPECT_EQ(b.reference, "pit wall");
    EXPECT_EQ(b.left, c.expect_left);
    EXPECT_FLOAT_EQ(b.z, c.expect_z);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BrakingBoardSides,
                         testing::Values(SideCase{"", -1, true, -9},
                                         SideCase{R"(,"left":false)", -1, false, 9},
                                         SideCase{R"(,"left":null)", -1, true, -9},
                                         SideCase{R"(,"left":true)", 1, true, 9},
                                         SideCase{"", 1, false, -9},
                                         SideCase{R"(,"left":false)", 1, false, -9}));

TEST(BrakingBoards, FeetBoardsStandWholePointsBeforeTheCorner) {
  const auto line = edged(oval(), true);
  const std::string table =
      R"([{"track":"test:oval","near":[400,0],"boards":[300],"feet":true,"reference":""}])";
  const auto boards = of_corner(bd::place_braking_boards("test:oval", line.view(), table), 1);
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_EQ(boards[0].n, 300);
  EXPECT_TRUE(boards[0].feet);
  const auto n = line.centre.size();
  double length = 0;
  for (std::size_t i = 1; i < n; ++i)
    length += std::hypot(line.centre[i].x - line.centre[i - 1].x,
                         line.centre[i].z - line.centre[i - 1].z);
  const double spacing = length / static_cast<double>(n - 1);
  const std::size_t start = index_at(line.centre, boards[0].entryM);
  const std::size_t at = start - static_cast<std::size_t>(std::lround(91.44 / spacing));
  EXPECT_FLOAT_EQ(boards[0].x, static_cast<float>(std::round(line.centre[at].x * 10) / 10));
  EXPECT_FLOAT_EQ(boards[0].z, -9.0f);
  EXPECT_EQ(bd::board_marks_to_json(boards)[0]["feet"], true);
}

TEST(BrakingBoards, OpenLineDropsBoardsBeforeItsStart) {
  // One corner about 190 m from the first point: 250 and 200 would stand before it.
  LineBuilder b;
  b.straight(196).arc(30, 90).straight(100);
  const auto line = edged(b.points(), false);
  const std::string table =
      R"([{"track":"test:open","near":[196,0],"boards":[250,200,150,100,50],"reference":""}])";
  const auto confirmed = bd::place_braking_boards("test:open", line.view(), table);
  EXPECT_EQ(numbers_of(confirmed), (std::vector<int>{150, 100, 50}));
  for (const auto& board : confirmed) EXPECT_TRUE(board.confirmed);
  EXPECT_EQ(numbers_of(bd::place_braking_boards(std::nullopt, line.view())),
            (std::vector<int>{150, 100, 50}));
}

TEST(BrakingBoards, UnreadableTableGivesEstimatedBoards) {
  const auto line = edged(oval(), true);
  const std::string entry = R"({"track":"test:oval","near":[400,0],"boards":[250])";
  for (const std::string& table : {
           "[" + entry + R"(,"reference":""}] x)",             // trailing text
           "[" + entry + "}]",                                 // reference missing
           "[" + entry + R"(,"reference":"","boards":[1]}])",  // key given twice
           "[" + entry + R"(,"reference":"","feet":null}])",   // feet must be a boolean
           std::string(R"([{"track":"test:oval","near":[400],"boards":[1],"reference":""}])"),
           std::string(R"([{"track":"test:oval","near":[400,0],"boards":[70000],)"
                       R"("reference":""}])"),
       }) {
    SCOPED_TRACE(table);
    EXPECT_TRUE(bd::read_confirmed_corners(table).empty());
    EXPECT_EQ(numbers_of(of_corner(bd::place_braking_boards("test:oval", line.view(), table), 1)),
              (std::vector<int>{150, 100, 50}));
  }
}

TEST(ConfirmedCorners, BuiltInTableAndBothEntryForms) {
  const auto builtin = bd::read_confirmed_corners(bd::kConfirmedCornersText);
  ASSERT_EQ(builtin.size(), 2u);
  EXPECT_EQ(builtin[0].track, "gt7:d066e4");
  EXPECT_EQ(builtin[1].track, "gt7:b1c9f8");
  for (const auto& e : builtin) {
    EXPECT_EQ(e.near, (Point{549.5, -635.6}));
    EXPECT_EQ(e.boards, (std::vector<std::uint16_t>{250, 200, 150, 100, 50}));
    EXPECT_FALSE(e.feet);
    EXPECT_EQ(e.left, true);
    EXPECT_EQ(e.reference, "");
  }
  const auto read = bd::read_confirmed_corners(
      R"([["a", [1, 2], [300, 200], true, null, "r"],
          {"reference": "s", "boards": [], "near": [3, 4], "track": "b", "extra": {"x": 1}}])");
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0], (bd::ConfirmedCorner{"a", {1, 2}, {300, 200}, true, std::nullopt, "r"}));
  EXPECT_EQ(read[1], (bd::ConfirmedCorner{"b", {3, 4}, {}, false, std::nullopt, "s"}));
}

TEST(BoardMarksToJson, WritesEveryKeyAndReferenceOnlyWhenGiven) {
  const std::vector<bd::BrakingBoard> boards = {
      {150, false, 12.3f, -4.5f, true, 1, 387.2f, false, ""},
      {300, true, 1.0f, 2.0f, false, 2, 10.0f, true, "pit wall"},
  };
  const auto value = bd::board_marks_to_json(boards);
  const auto expected = json::parse(
      R"([{"n":150,"feet":false,"x":12.3,"z":-4.5,"left":true,"corner":1,"entryM":387.2,)"
      R"("source":"estimated"},)"
      R"({"n":300,"feet":true,"x":1.0,"z":2.0,"left":false,"corner":2,"entryM":10.0,)"
      R"("source":"confirmed","reference":"pit wall"}])");
  ASSERT_TRUE(expected);
  EXPECT_EQ(value, *expected);
  EXPECT_EQ(json::dump(value[0]["x"]), "12.3");
}

}  // namespace
