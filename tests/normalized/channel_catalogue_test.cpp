/*
 * Pins the contents of the channel catalogue, a table addressed by position from 0 to
 * kChannelCount - 1. Most column checks turn a predicate into the list of matching positions with
 * where() and compare it with spans written out by hand. Other tests pin single rows, labels,
 * ranges and units, and one walks the whole table for rules that each row must keep. Because
 * positions are the keys throughout, inserting or moving a row shifts the expectations of several
 * tests at once.
 */
#include "normalized/channel_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace varnell_core::normalized {
namespace {

using Positions = std::vector<std::size_t>;
// Both ends are included, so {22, 22} stands for the single position 22.
struct Span {
  std::size_t first, last;
};

// Positions given as inclusive spans, in order.
Positions spans(std::initializer_list<Span> list) {
  // Expands in the order given: {{0, 2}, {5, 5}} becomes 0, 1, 2, 5. Nothing is sorted or
  // deduplicated, so spans compared with the result of where() must be ascending and must not
  // overlap.
  Positions out;
  for (const Span& s : list)
    for (std::size_t p = s.first; p <= s.last; ++p) out.push_back(p);
  return out;
}

// Tests each position once from 0 upwards, so the result is ascending and free of duplicates. That
// lets callers compare it directly with spans().
Positions where(const std::function<bool(const ChannelDef&)>& pred) {
  Positions out;
  for (std::size_t p = 0; p < kChannelCount; ++p)
    if (pred(channel_def(p))) out.push_back(p);
  return out;
}

// Comparing whole position lists catches errors in both directions: a row that lost its value and
// a row that wrongly gained it. Packet.A, number and verified are not listed here; CountsPerColumn
// covers them by their totals.
TEST(ChannelCatalogue, ColumnsHoldTheirValuesAtExactlyTheListedPositions) {
  struct Case {
    const char* column;
    std::function<bool(const ChannelDef&)> pred;
    Positions expected;
  };
  // These helpers build a predicate for one wanted value. The inner lambda captures that value by
  // copy, since it is called long after the helper's parameter has gone out of scope.
  const auto prov = [](ChannelProvenance p) {
    return [p](const ChannelDef& d) { return d.provenance == p; };
  };
  const auto kind = [](ChannelKind k) { return [k](const ChannelDef& d) { return d.kind == k; }; };
  const auto layout = [](std::uint8_t l) {
    return [l](const ChannelDef& d) { return d.requires_ == l; };
  };
  // The four provenance rows split the table without gap or overlap: 171 DIRECT, 74 DERIVED and 13
  // SYSTEM positions add up to 258, which leaves an empty list for UNAVAILABLE. A new row
  // therefore has to be added to exactly one of these span lists.
  const Case cases[] = {
      {"DIRECT", prov(ChannelProvenance::Direct),
       spans({{0, 21}, {23, 72}, {76, 108}, {180, 245}})},
      {"DERIVED", prov(ChannelProvenance::Derived), spans({{22, 22}, {73, 75}, {109, 178}})},
      {"SYSTEM", prov(ChannelProvenance::System), spans({{179, 179}, {246, 257}})},
      {"UNAVAILABLE", prov(ChannelProvenance::Unavailable), {}},
      {"packet.B", layout(kLayoutB), spans({{88, 92}})},
      {"packet.TILDE", layout(kLayoutTilde), spans({{93, 99}})},
      {"packet.C", layout(kLayoutC), spans({{100, 107}, {177, 177}})},
      {"bool", kind(ChannelKind::Bool),
       spans({{76, 87}, {138, 139}, {177, 177}, {207, 211}, {255, 255}})},
      {"enum", kind(ChannelKind::Enum),
       spans({{75, 75},
              {100, 103},
              {178, 178},
              {187, 187},
              {231, 231},
              {246, 246},
              {252, 252},
              {254, 254}})},
      {"time", kind(ChannelKind::Time),
       spans({{44, 46},
              {104, 104},
              {117, 117},
              {157, 159},
              {163, 166},
              {171, 173},
              {176, 176},
              {188, 188},
              {242, 242},
              {256, 257}})},
      {"text", kind(ChannelKind::Text),
       spans({{73, 74}, {108, 108}, {179, 179}, {221, 221}, {253, 253}})},
      {"singleSource",
       [](const ChannelDef& d) { return d.verification == ChannelVerification::SingleSource; },
       spans({{6, 9}, {60, 60}, {89, 89}, {93, 98}, {100, 108}})},
      {"smoothable", [](const ChannelDef& d) { return d.smoothable; },
       spans({{10, 17},
              {25, 28},
              {37, 40},
              {61, 61},
              {88, 92},
              {105, 106},
              {126, 137},
              {140, 150},
              {161, 162},
              {195, 206},
              {212, 216},
              {222, 225}})},
      {"formula", [](const ChannelDef& d) { return d.formula.has_value(); },
       spans({{16, 16}, {22, 22}, {63, 64}, {73, 75}, {109, 178}})},
  };
  // The column name is printed on failure, as the position lists alone do not tell which predicate
  // was running.
  for (const Case& c : cases) EXPECT_EQ(where(c.pred), c.expected) << c.column;
}

// The totals cross-check the span lists of the test above and cover the values it leaves out. For
// example, the B, TILDE and C spans hold 5 + 7 + 9 = 21 positions, so 237 of 258 remain for
// packet.A. Likewise 21 bool, 11 enum, 20 time and 6 text rows leave 200 numbers.
TEST(ChannelCatalogue, CountsPerColumn) {
  struct Case {
    const char* column;
    std::function<bool(const ChannelDef&)> pred;
    std::size_t count;
  };
  const Case cases[] = {
      {"DIRECT", [](auto& d) { return d.provenance == ChannelProvenance::Direct; }, 171},
      {"DERIVED", [](auto& d) { return d.provenance == ChannelProvenance::Derived; }, 74},
      {"SYSTEM", [](auto& d) { return d.provenance == ChannelProvenance::System; }, 13},
      {"packet.A", [](auto& d) { return d.requires_ == kLayoutA; }, 237},
      {"number", [](auto& d) { return d.kind == ChannelKind::Number; }, 200},
      {"bool", [](auto& d) { return d.kind == ChannelKind::Bool; }, 21},
      {"enum", [](auto& d) { return d.kind == ChannelKind::Enum; }, 11},
      {"time", [](auto& d) { return d.kind == ChannelKind::Time; }, 20},
      {"text", [](auto& d) { return d.kind == ChannelKind::Text; }, 6},
      {"singleSource", [](auto& d) { return d.verification == ChannelVerification::SingleSource; },
       21},
      {"verified", [](auto& d) { return d.verification == ChannelVerification::Verified; }, 237},
      {"smoothable", [](auto& d) { return d.smoothable; }, 70},
      {"formula", [](auto& d) { return d.formula.has_value(); }, 77},
  };
  EXPECT_EQ(channel_catalogue().size(), kChannelCount);
  for (const Case& c : cases) EXPECT_EQ(where(c.pred).size(), c.count) << c.column;
}

// Works in two passes: the first compares the bounds of the listed positions and remembers them,
// the second requires that the remaining positions have no bound at all. A range added to the
// catalogue but not listed here therefore fails.
TEST(ChannelCatalogue, RangesAtTheListedPositionsOnly) {
  struct Range {
    Positions positions;
    // Each bound is optional by itself; positions 180 and 181 have a minimum of 1 and no maximum.
    std::optional<double> min, max;
  };
  // A braced single number such as {14} uses the vector's initializer-list constructor and means
  // the one position 14, not fourteen elements.
  const Range ranges[] = {
      {spans({{6, 8}, {212, 212}}), -1.0, 1.0},
      {spans({{9, 9}, {167, 167}, {245, 245}}), 0.0, 1.0},
      {{14}, 0.0, 95.0},
      {{15}, 0.0, 9000.0},
      {{16}, -1.0, 3.0},
      {{22}, 0.0, 1.1},
      {spans({{62, 64},
              {67, 67},
              {93, 94},
              {109, 109},
              {151, 156},
              {191, 194},
              {217, 220},
              {230, 230},
              {232, 240}}),
       0.0, 100.0},
      {spans({{65, 66}}), 0.0, 255.0},
      {spans({{130, 133}}), -0.5, 0.5},
      {{140}, -4.0, 4.0},
      {{141}, -5.0, 3.0},
      {{142}, -3.0, 3.0},
      {{161}, -2000.0, 2000.0},
      {spans({{180, 181}}), 1.0, std::nullopt},
  };
  // Collects what the first pass has covered, so that the second pass can skip it.
  std::set<std::size_t> ranged;
  for (const Range& r : ranges)
    for (std::size_t p : r.positions) {
      ranged.insert(p);
      EXPECT_EQ(channel_def(p).min, r.min) << p;
      EXPECT_EQ(channel_def(p).max, r.max) << p;
    }
  for (std::size_t p = 0; p < kChannelCount; ++p) {
    if (ranged.count(p)) continue;
    EXPECT_FALSE(channel_def(p).min.has_value()) << p;
    EXPECT_FALSE(channel_def(p).max.has_value()) << p;
  }
}

TEST(ChannelCatalogue, PinnedRows) {
  const ChannelDef& first = channel_def(0);
  EXPECT_EQ(first.id, "motion.position.x");
  EXPECT_EQ(first.unit, "m");
  EXPECT_EQ(first.kind, ChannelKind::Number);
  EXPECT_EQ(channel_def(257).id, "replay.duration");
  EXPECT_EQ(channel_def(257).unit, "ms");
  EXPECT_EQ(channel_def(257).kind, ChannelKind::Time);

  // The other games' pipeline copies only DIRECT positions: 22 sits between two of them.
  EXPECT_EQ(channel_def(22).id, "engine.rpmRatio");
  // Position 22 is derived although both neighbours are direct, so code that treats 0 to 72 as one
  // direct block would wrongly include it.
  EXPECT_FALSE(is_direct(22));
  EXPECT_TRUE(is_direct(21));
  EXPECT_TRUE(is_direct(23));
  // kChannelCount is one past the last position; the answer there has to be false rather than a
  // read beyond the table.
  EXPECT_FALSE(is_direct(kChannelCount));

  // These are the same six positions that the text column lists above, here tied to their ids.
  const std::pair<std::size_t, std::string_view> texts[] = {
      {73, "vehicle.carName"},    {74, "vehicle.manufacturer"}, {108, "vehicle.category"},
      {179, "session.trackName"}, {221, "tyres.compound"},      {253, "connection.psIp"}};
  for (const auto& [p, id] : texts) {
    EXPECT_EQ(channel_def(p).id, id);
    EXPECT_EQ(channel_def(p).kind, ChannelKind::Text) << id;
  }
  // Among the six text channels, 179 and 253 lie in the SYSTEM spans, so being text says nothing
  // about the provenance.
  EXPECT_EQ(channel_def(179).provenance, ChannelProvenance::System);

  // The formulas contain the characters − and ×, not an ASCII hyphen or the letter x. The
  // comparison is byte for byte, so retyping them in ASCII makes it fail.
  EXPECT_EQ(channel_def(16).formula, "raw − 1");
  // This maps a byte to a percentage: raw 51 gives 51 / 255 × 100 = 20, and raw 255 gives 100,
  // which agrees with the 0 to 100 range expected at positions 63 and 64.
  EXPECT_EQ(channel_def(63).formula, "raw / 255 × 100");
  EXPECT_EQ(channel_def(64).formula, "raw / 255 × 100");
  EXPECT_EQ(channel_def(178).formula, "from flags and lap counter");
  EXPECT_EQ(channel_def(177).formula, "any wheel surface is dirt, grass, sand or snow");
}

// Labels are compared exactly, including case and hyphens. Apart from 16, the positions listed
// here are of kind enum or bool or carry SYSTEM provenance.
TEST(ChannelCatalogue, LabelsFixedForTheTellingEntries) {
  const std::pair<std::size_t, std::string_view> labels[] = {
      {16, "Boost"},
      {75, "Powertrain indication"},
      {100, "Surface FL"},
      {101, "Surface FR"},
      {102, "Surface RL"},
      {103, "Surface RR"},
      {177, "Off-track surface"},
      {178, "Session state"},
      {187, "Flag"},
      {231, "ERS deploy mode"},
      {246, "Connection status"},
      {247, "Packet rate"},
      {248, "Packets received"},
      {249, "Last packet age"},
      {250, "Packet loss estimate"},
      {251, "Heartbeat age"},
      {252, "Packet type"},
      {253, "PlayStation IP"},
      {254, "Data source"},
      {255, "Recording status"},
      {256, "Replay position"},
      {257, "Replay duration"},
  };
  for (const auto& [p, label] : labels) EXPECT_EQ(channel_def(p).label, label) << p;
}

// Covers all eleven enum positions. The vectors are compared element by element, so swapping two
// labels fails even when the set of labels stays the same.
TEST(ChannelCatalogue, EnumLabelsInValueOrder) {
  using Labels = std::vector<std::string_view>;
  // The four wheel positions 100 to 103 have to carry the same seven labels in the same order.
  const Labels surface = {"UNKNOWN", "TARMAC", "KERB", "DIRT", "GRASS", "SAND", "SNOW"};
  const std::pair<std::size_t, Labels> cases[] = {
      {75, {"UNKNOWN", "FUEL_TANK", "NO_FUEL_TANK"}},
      {100, surface},
      {101, surface},
      {102, surface},
      {103, surface},
      {178, {"WAITING", "LOADING", "PAUSED", "ON_TRACK", "LAP_RUNNING"}},
      {187,
       {"NONE", "GREEN", "YELLOW", "DOUBLE_YELLOW", "BLUE", "WHITE", "CHECKERED", "RED",
        "SAFETY_CAR", "BLACK"}},
      {231, {"NONE", "MEDIUM", "HOTLAP", "OVERTAKE"}},
      {246,
       {"DISCONNECTED", "CONNECTING", "WAITING_FOR_GAME", "CONNECTED", "DECRYPTION_ERROR",
        "UDP_PORT_BUSY", "CONNECTION_LOST", "PACKETS_RECEIVED"}},
      {252, {"NONE", "A", "B", "~", "C"}},
      {254, {"NONE", "LIVE", "REPLAY", "DEMO"}},
  };
  for (const auto& [p, labels] : cases) {
    // The labels are copied into a vector of string_view so that they can be compared with the
    // expected list, whatever container the definition uses. The views point into the catalogue's
    // text and are used only within this statement's scope.
    const auto& got = channel_def(p).enumLabels;
    EXPECT_EQ(Labels(got.begin(), got.end()), labels) << p;
  }
}

// Checks each row against rules that hold for the whole table. A new category or unit has to be
// added to the sets below before a row may use it, which also catches misspellings.
TEST(ChannelCatalogue, EveryRowIsComplete) {
  const std::set<std::string_view> categories = {
      "Motion",  "Vehicle",    "Speed",       "RPM",     "Engine",   "Fuel",
      "Tires",   "Suspension", "Diagnostics", "Timing",  "Session",  "Transmission",
      "Gear",    "Inputs",     "Road",        "Flags",   "Steering", "Extended",
      "Surface", "Strategy",   "Analytics",   "G-Force", "Delta",    "Race",
      "Weather", "Brakes",     "Car setup",   "Hybrid",  "Damage"};
  // The empty string is a permitted unit, for channels that have none, such as position 41. An
  // empty label or description, in contrast, fails below.
  const std::set<std::string_view> units = {"",    "m",    "m/s", "rad/s", "rad", "rpm",
                                            "bar", "°C",   "kPa", "ratio", "L",   "%",
                                            "ms",  "ms/s", "G",   "Hz",    "laps"};
  std::set<std::string_view> ids;
  // The loop variable has to be a reference: the address comparison at the end of the body needs
  // the catalogue's own row, not a copy.
  for (const ChannelDef& d : channel_catalogue()) {
    // insert reports false in its second member when the id is already in the set, so the later of
    // two equal ids is the one named.
    EXPECT_TRUE(ids.insert(d.id).second) << "duplicate " << d.id;
    EXPECT_FALSE(d.label.empty()) << d.id;
    EXPECT_FALSE(d.labelPt.empty()) << d.id;
    EXPECT_FALSE(d.description.empty()) << d.id;
    EXPECT_TRUE(categories.count(d.category)) << d.id << " " << d.category;
    EXPECT_TRUE(units.count(d.unit)) << d.id << " " << d.unit;
    // Relies on kLayoutC being the highest layout value; a layout numbered above it would need
    // this bound raised.
    EXPECT_LE(d.requires_, kLayoutC) << d.id;
    // This equality works both ways: an enum without labels fails, and so does a row of another
    // kind that has some.
    EXPECT_EQ(d.kind == ChannelKind::Enum, !d.enumLabels.empty()) << d.id;
    // Comparing addresses proves that the lookup returns the very row at hand and not merely one
    // with equal contents.
    EXPECT_EQ(find_channel_def(d.id), &d);
  }
  // The lookup is case-sensitive, and an id that does not match gives a null pointer, which
  // callers have to check.
  EXPECT_EQ(find_channel_def("Vehicle.Speed"), nullptr);
}

// The ids and units by position, for the spans where both change often.
TEST(ChannelCatalogue, UnitsOfSampledPositions) {
  // Each sample pins a unit to its position, which the set check in EveryRowIsComplete cannot do:
  // a row with "rad" in place of "rad/s" would pass there but fail at 89 here.
  const std::pair<std::size_t, std::string_view> cases[] = {
      {14, "m/s"},   {15, "rpm"},  {16, "bar"},   {18, "°C"},  {22, "ratio"}, {23, "L"},
      {41, ""},      {49, "m/s"},  {116, "laps"}, {117, "ms"}, {140, "G"},    {149, "rad"},
      {162, "ms/s"}, {213, "kPa"}, {247, "Hz"},   {250, "%"},  {89, "rad/s"}, {88, "rad"}};
  for (const auto& [p, unit] : cases) EXPECT_EQ(channel_def(p).unit, unit) << p;
}

// These strings end up in the JSON entries, so changing one changes what readers of that JSON see.
TEST(ChannelCatalogue, JsonTextsOfTheEnumerations) {
  EXPECT_EQ(provenance_text(ChannelProvenance::Direct), "DIRECT");
  EXPECT_EQ(provenance_text(ChannelProvenance::Derived), "DERIVED");
  EXPECT_EQ(provenance_text(ChannelProvenance::System), "SYSTEM");
  // No catalogue row has this provenance, so its text is not reached by way of the rows.
  EXPECT_EQ(provenance_text(ChannelProvenance::Unavailable), "UNAVAILABLE");
  EXPECT_EQ(requires_text(kLayoutA), "packet.A");
  EXPECT_EQ(requires_text(kLayoutB), "packet.B");
  // The layout is spelled TILDE here, whereas the enum label of the packet type channel at 252 is
  // the character "~" itself.
  EXPECT_EQ(requires_text(kLayoutTilde), "packet.TILDE");
  EXPECT_EQ(requires_text(kLayoutC), "packet.C");
  EXPECT_EQ(kind_text(ChannelKind::Number), "number");
  EXPECT_EQ(kind_text(ChannelKind::Bool), "bool");
  EXPECT_EQ(kind_text(ChannelKind::Enum), "enum");
  EXPECT_EQ(kind_text(ChannelKind::Time), "time");
  EXPECT_EQ(kind_text(ChannelKind::Text), "text");
  EXPECT_EQ(verification_text(ChannelVerification::Verified), "verified");
  EXPECT_EQ(verification_text(ChannelVerification::SingleSource), "singleSource");
}

}  // namespace
}  // namespace varnell_core::normalized
