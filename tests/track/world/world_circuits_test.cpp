/*
 * Checks how circuit tables in CSV form become world tracks and how several of them become one
 * pack. Most tests build text from generated rows, add one odd line and read it with
 * parse_world_circuit; a base of 49 or 50 good rows lets that line decide whether the minimum is
 * reached. The tests keep two outcomes apart: a line that is skipped and a value that rejects the
 * whole circuit. The last ones cover the table of known circuit keys and build_world_pack, which
 * uses it to name and filter the files.
 */
#include "track/world/world_circuits.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "support/circuit_csv.h"

namespace varnell_core::track::world {
namespace {

using varnell_test::circle_csv;

// `n` rows on a straight line 1 m apart, widths 5 (right) and 6 (left).
std::string straight_rows(int n, double y = 0) {
  std::string text;
  for (int i = 0; i < n; ++i) text += std::to_string(100 + i) + "," + std::to_string(y) + ",5,6\n";
  return text;
}

std::optional<WorldTrack> parse(const std::string& text) {
  return parse_world_circuit("Monza", "Autodromo Nazionale Monza", text);
}

// Also fixes the column order: the third column is the right width, 5, and the fourth the left, 6.
// The id is the key behind a fixed prefix.
TEST(ParseWorldCircuit, NeedsFiftyRows) {
  EXPECT_FALSE(parse(circle_csv(49)));
  const auto track = parse(circle_csv(50));
  ASSERT_TRUE(track);
  EXPECT_EQ(track->id, "rcd:Monza");
  EXPECT_EQ(track->name, "Autodromo Nazionale Monza");
  EXPECT_EQ(track->center.size(), 50u);
  EXPECT_EQ(track->right, std::vector<float>(50, 5.0f));
  EXPECT_EQ(track->left, std::vector<float>(50, 6.0f));
  EXPECT_TRUE(track->closed);
}

TEST(ParseWorldCircuit, LineReadingRules) {
  // Each line is added to 49 good rows: a row makes the circuit, anything else does not.
  struct Case {
    const char* line;
    bool row;
  };
  // Fields that do not read as finite decimal numbers drop out, and exactly four numbers must
  // remain. So "1, 2, x, 3, 4" is a row, "1,2,,3" has only three numbers, and "1,2,3,4,5" has one
  // too many. Infinity, NaN, hexadecimal, an unfinished exponent and 1e400 all count as no number.
  const Case cases[] = {
      {"1, 2, x, 3, 4", true}, {" 1 ,2,3,4 ", true},       {"+1,-2,3e0,.4", true},
      {"1.,2,3,4,", true},     {"1,2,3", false},           {"1,2,3,4,5", false},
      {"1,2,3,inf", false},    {"1,2,3,-Infinity", false}, {"NaN,2,3,4", false},
      {"1,2,3,1e400", false},  {"# 1,2,3,4", false},       {"1,2,3,4e", false},
      {"1,2,0x3,4", false},    {"1,2,,3", false},          {"1,2,3,e4", false},
  };
  for (const auto& c : cases) {
    // 49 good rows are one short of the minimum, so the circuit exists only if the added line
    // counts.
    const auto track = parse(straight_rows(49) + c.line + "\n");
    EXPECT_EQ(track.has_value(), c.row) << c.line;
  }
  // The widths must come from the fields after the x, not from fixed positions.
  const auto track = parse(straight_rows(49) + "1, 2, x, 3, 4\n");
  ASSERT_TRUE(track);
  EXPECT_EQ(track->center.back(), (WorldPoint{1, 2}));
  EXPECT_EQ(track->right.back(), 3.0f);
  EXPECT_EQ(track->left.back(), 4.0f);
}

TEST(ParseWorldCircuit, ValuesTooLargeForFloatsSkipTheRow) {
  // Finite as 64-bit floats, infinite once narrowed: written, they would become null and
  // break the next load of every refreshed circuit.
  for (const char* line : {"1e39,2,3,4", "1,-1e300,3,4", "1.7e308,2,3,4"}) {
    // The line does not count toward the fifty rows, and just below it is shown not to spoil a
    // circuit that has fifty without it.
    EXPECT_FALSE(parse(straight_rows(49) + line + "\n")) << line;
    const auto track = parse(straight_rows(50) + line + "\n");
    ASSERT_TRUE(track) << line;
    EXPECT_EQ(track->center.size(), 50u) << line;
  }
}

TEST(ParseWorldCircuit, WidthsFrom0To60) {
  struct Case {
    const char* line;
    bool accepted;
  };
  // Both ends of the range are allowed. The test uses 60 good rows around the odd one, more than
  // the minimum, so a refusal can only come from the width and not from a skipped row.
  const Case cases[] = {{"1,2,60,0", true},    {"1,2,0,60", true},    {"1,2,60.1,5", false},
                        {"1,2,5,60.1", false}, {"1,2,-0.1,5", false}, {"1,2,5,-0.1", false}};
  for (const auto& c : cases) {
    // The odd row sits in the middle: one bad width anywhere rejects the circuit.
    const auto track = parse(straight_rows(30) + c.line + "\n" + straight_rows(30, 5));
    EXPECT_EQ(track.has_value(), c.accepted) << c.line;
  }
}

TEST(ParseWorldCircuit, RoundsToDecimetresHalvesAwayFromZero) {
  const auto track = parse("2.25,-2.25,2.25,0.04\n" + straight_rows(49));
  ASSERT_TRUE(track);
  // 2.25 is an exact half in binary: it becomes 2.3, where rounding to even would give 2.2, and
  // the negative value goes away from zero in the same way.
  EXPECT_EQ(track->center.front(), (WorldPoint{2.3f, -2.3f}));
  EXPECT_EQ(track->right.front(), 2.3f);
  EXPECT_EQ(track->left.front(), 0.0f);
  // 59.96 is within the width limit as read and becomes exactly 60.0 when rounded.
  const auto more = parse("-0.05,1234.5678,0.15,59.96\n" + straight_rows(49));
  ASSERT_TRUE(more);
  EXPECT_EQ(more->center.front(), (WorldPoint{-0.1f, 1234.6f}));
  EXPECT_EQ(more->right.front(), 0.2f);
  EXPECT_EQ(more->left.front(), 60.0f);
}

TEST(ParseWorldCircuit, CrLfHeadersAndEmptyLinesReadLikeLf) {
  const std::string lf = "# x_m,y_m,w_tr_right_m,w_tr_left_m\n\n" + circle_csv(55) + "\n\n";
  std::string crlf;
  // Turns each line end into a carriage return and line feed. A return left on the last field must
  // not stop it from reading as a number, or every row would be lost.
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const auto a = parse(lf);
  const auto b = parse(crlf);
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(a->center.size(), 55u);
}

TEST(ParseWorldCircuit, EndsNearerThan40MetresClose) {
  // The gap uses the rows as read, before rounding.
  struct Case {
    double gap;
    bool closed;
  };
  // 39.96 is the telling case: the last x, 139.96, rounds to 140.0, which would make the gap 40
  // and leave the track open. At exactly 40 the ends stay apart.
  for (const Case c : {Case{39.9, true}, Case{39.96, true}, Case{40.0, false}, Case{300, false}}) {
    const std::string last = std::to_string(100 + c.gap) + ",0,5,6\n";
    // The first and last rows both lie at y = 0 and the 55 between them at y = 20, so the distance
    // between the ends is the gap alone.
    const auto track = parse(straight_rows(1) + straight_rows(55, 20) + last);
    ASSERT_TRUE(track) << c.gap;
    EXPECT_EQ(track->closed, c.closed) << c.gap;
  }
}

TEST(ParseWorldCircuit, StopsAfter50000Rows) {
  // The trailing rows lie at y = 7, so a last point at y = 0 proves that none of them was taken.
  const auto track = parse(straight_rows(50'000) + "this is no row\n" + straight_rows(20, 7));
  ASSERT_TRUE(track);
  EXPECT_EQ(track->center.size(), 50'000u);
  EXPECT_EQ(track->center.back().y, 0.0f);
}

TEST(CircuitKeys, MatchExactly) {
  EXPECT_EQ(circuit_keys().size(), 25u);
  EXPECT_EQ(circuit_display_name("Austin"), "Circuit of the Americas");
  EXPECT_EQ(circuit_display_name("SaoPaulo"), "Autódromo José Carlos Pace (Interlagos)");
  EXPECT_EQ(circuit_display_name("austin"), std::nullopt);
  EXPECT_EQ(circuit_display_name("Austin "), std::nullopt);
  // Strictly ascending order also rules out duplicate keys.
  for (std::size_t i = 1; i < circuit_keys().size(); ++i)
    EXPECT_LT(circuit_keys()[i - 1].key, circuit_keys()[i].key);
}

TEST(BuildWorldPack, SkipsUnknownKeysAndUnreadableFiles) {
  // Only two of the four can be used: "austin" fails on its case, and Spa has a single row where
  // fifty are needed. Neither stops the others.
  const std::vector<std::pair<std::string, std::string>> files = {{"Zandvoort", circle_csv()},
                                                                  {"austin", circle_csv()},
                                                                  {"Spa", "1,2,3,4\n"},
                                                                  {"Austin", circle_csv(70)}};
  const auto pack = build_world_pack(files, "2026-11-01");
  ASSERT_TRUE(pack);
  EXPECT_EQ(pack->format, "orvane-world-tracks");
  EXPECT_EQ(pack->version, 1u);
  EXPECT_EQ(pack->built, "2026-11-01");
  ASSERT_EQ(pack->tracks.size(), 2u);
  // Pair order is kept; the request hands the pairs over in ascending key order.
  EXPECT_EQ(pack->tracks[0].id, "rcd:Zandvoort");
  // The name comes from the table of display names, not from the file.
  EXPECT_EQ(pack->tracks[0].name, "Circuit Zandvoort");
  EXPECT_EQ(pack->tracks[1].id, "rcd:Austin");

  const std::vector<std::pair<std::string, std::string>> unknown = {{"austin", circle_csv()},
                                                                    {"Nowhere", circle_csv()}};
  // When nothing is left the result is an error, not a pack without tracks.
  const auto none = build_world_pack(unknown, "x");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "no circuit could be read");
}

}  // namespace
}  // namespace varnell_core::track::world
