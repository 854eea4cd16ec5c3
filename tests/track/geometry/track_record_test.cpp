/*
 * Checks how track records are read from JSON, written back, validated and named. The JSON tests
 * start from fixture files, and the fault cases edit the fixture text so that one thing no longer
 * fits. The validation tests start from valid_track, change a field or the point count and compare
 * the message that validation returns. Parsing and validate_track are separate steps: the first
 * checks the shape of the text, the second the ranges and limits of the record.
 */
#include "track/geometry/track_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "json/json.h"
#include "support/non_finite.h"
#include "support/paths.h"

namespace geo = varnell_core::track::geometry;
namespace json = varnell_core::json;

namespace {

using varnell_test::kNaN;

std::string fixture_text(const std::string& name) {
  return varnell_test::read_file(varnell_test::fixture("track/geometry/" + name));
}

// The default count is the smallest one accepted. Points lie 1 m apart along x while lengthM stays
// 100 for any count, so 9 or 50,001 points break the count limit and nothing else.
geo::TrackRecord valid_track(std::size_t points = 10) {
  geo::TrackRecord t;
  t.id = "t";
  t.name = "T";
  t.lengthM = 100;
  for (std::size_t i = 0; i < points; ++i) t.points.push_back({i * 1.0, 0});
  return t;
}

std::string validation(const geo::TrackRecord& t) {
  const auto status = geo::validate_track(t);
  return status ? "ok" : status.error();
}

// Every field set: written back byte for byte, keys in field order, whole floats as "12.0",
// and the text re-reads to the same record.
TEST(TrackFile, FullFileRoundTripsByteForByte) {
  const std::string text = fixture_text("full_track.json");
  const auto track = geo::track_from_json(text);
  ASSERT_TRUE(track) << json::json_error_text(track.error());
  EXPECT_EQ(track->name, "Demo \"Ring\" \u2013 S\u00fcd");
  EXPECT_EQ(track->catalogId, std::optional<std::string>("gt7:demo-ring"));
  EXPECT_EQ(track->surfaceLaps, 3u);
  EXPECT_EQ(track->points[2], (geo::Point{30.0, 0.1}));
  const auto written = geo::track_to_json(*track);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, text);
  EXPECT_EQ(geo::track_from_json(*written).value(), *track);
}

// Optional fields absent (and keys out of order, an unknown key, a null catalogId): the
// defaults are taken, and writing gives every key but the last four.
TEST(TrackFile, MissingOptionalFieldsTakeDefaults) {
  const auto track = geo::track_from_json(fixture_text("minimal_track.json"));
  ASSERT_TRUE(track) << json::json_error_text(track.error());
  EXPECT_EQ(track->layout, "");
  EXPECT_TRUE(track->sectors.empty());
  EXPECT_EQ(track->source, "telemetry");
  EXPECT_FALSE(track->catalogId);
  EXPECT_EQ(track->surface, "");
  EXPECT_EQ(track->surfaceLaps, 0u);
  EXPECT_EQ(track->gameTrack, "");
  EXPECT_EQ(geo::track_to_json(*track).value(), fixture_text("minimal_track_written.json"));
}

// JSON has no NaN. Writing still succeeds, because track_to_json does not refuse a length that
// validate_track would reject.
TEST(TrackFile, NonFiniteFloatsAreWrittenAsNull) {
  auto t = valid_track();
  t.lengthM = kNaN;
  const std::string text = geo::track_to_json(t).value();
  EXPECT_NE(text.find("\"lengthM\": null,"), std::string::npos);
}

TEST(TrackFile, ReadErrorsNameTheFault) {
  const std::string good = fixture_text("minimal_track.json");
  struct Case {
    std::string text;
    std::string message;
  };
  // Renames the first occurrence of a key by putting an x before it, so "created" becomes
  // "xcreated". The text stays valid JSON and the reader passes over the unknown key, which leaves
  // only the missing field to report.
  auto without = [&](const std::string& key) {
    std::string t = good;
    const auto at = t.find("\"" + key + "\"");
    t.replace(at, key.size() + 2, "\"x" + key + "\"");
    return t;
  };
  // The duplicate row cuts the last two characters, which must include the closing brace, then
  // adds a second id and a new brace.
  const Case cases[] = {
      {without("created"), "missing field `created`"},
      {without("fingerprint"), "missing field `fingerprint`"},
      {good.substr(0, good.size() - 2) + ", \"id\": \"again\"}", "duplicate field `id`"},
      {"[1]", "invalid type: sequence, expected struct TrackRecord"},
  };
  for (const auto& c : cases) {
    const auto r = geo::track_from_json(c.text);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error().message, c.message);
  }
  // A point of three numbers is the wrong shape.
  std::string three = good;
  // The searched text is 10 characters long and must match the fixture's spacing; if it is not
  // found, replace throws std::out_of_range.
  three.replace(three.find("[12, -3.5]"), 10, "[12, -3.5, 1]");
  EXPECT_FALSE(geo::track_from_json(three));
}

TEST(TrackValidation, LimitsAndOrder) {
  struct Case {
    const char* what;
    geo::TrackRecord track;
    const char* expected;
  };
  auto with = [](auto change, std::size_t points = 10) {
    geo::TrackRecord t = valid_track(points);
    change(t);
    return t;
  };
  auto none = [](geo::TrackRecord&) {};
  // Rows at a limit and one past it show that the limits are inclusive, while sector boundaries
  // must lie strictly between 0 and 1. Two rows carry two faults to pin the order of checks: three
  // points with schema 2 report the schema, and 40 sectors of 1.5 report the bad value, not the
  // count.
  const Case cases[] = {
      {"10 points", valid_track(10), "ok"},
      {"9 points", valid_track(9), "track has too few points"},
      {"50,000 points", valid_track(50'000), "ok"},
      {"50,001 points", valid_track(50'001), "track file is too large"},
      {"schema first", with([](auto& t) { t.schemaVersion = 2; }, 3), "unsupported track schema 2"},
      {"NaN coordinate", with([](auto& t) { t.points[4].z = kNaN; }),
       "track contains invalid coordinates"},
      {"infinite coordinate",
       with([](auto& t) { t.points[0].x = std::numeric_limits<double>::infinity(); }),
       "track contains invalid coordinates"},
      {"32 sectors", with([](auto& t) { t.sectors.assign(32, 0.5); }), "ok"},
      {"33 sectors", with([](auto& t) { t.sectors.assign(33, 0.5); }), "track file is too large"},
      {"sector 0", with([](auto& t) {
         t.sectors = {0.0, 0.5};
       }),
       "sector boundaries must be between 0 and 1"},
      {"sector 1", with([](auto& t) { t.sectors = {1.0}; }),
       "sector boundaries must be between 0 and 1"},
      {"sector NaN", with([](auto& t) { t.sectors = {kNaN}; }),
       "sector boundaries must be between 0 and 1"},
      {"bad sector before size", with([](auto& t) { t.sectors.assign(40, 1.5); }),
       "sector boundaries must be between 0 and 1"},
      {"length 0", with([](auto& t) { t.lengthM = 0; }), "invalid track length"},
      {"length -5", with([](auto& t) { t.lengthM = -5; }), "invalid track length"},
      {"length NaN", with([](auto& t) { t.lengthM = kNaN; }), "invalid track length"},
      {"surface at limit", with([](auto& t) { t.surface.assign(2'700'000, 'A'); }), "ok"},
      {"surface over limit", with([](auto& t) { t.surface.assign(2'700'001, 'A'); }),
       "track file is too large"},
      {"unchanged", with(none), "ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(validation(c.track), c.expected) << c.what;
}

TEST(TrackNames, TrimmedAndCutByCharacters) {
  EXPECT_EQ(geo::clean_track_name("  Circuit de Spa \t\n"), "Circuit de Spa");
  // Trimming covers Unicode spaces too, here U+00A0 in front and U+3000 behind.
  EXPECT_EQ(geo::clean_track_name("\u00a0Suzuka\u3000"), "Suzuka");
  EXPECT_EQ(geo::clean_track_name(std::string(100, 'a')), std::string(80, 'a'));
  std::string accented;
  // In UTF-8 this letter takes two bytes, so 80 characters are 160 bytes; a cut at 80 bytes would
  // leave only 40 letters.
  for (int i = 0; i < 90; ++i) accented += "\u00e9";
  std::string expected;
  for (int i = 0; i < 80; ++i) expected += "\u00e9";
  EXPECT_EQ(geo::clean_track_name(accented), expected);
  // cut_chars does not trim: the two leading spaces count towards the three characters.
  EXPECT_EQ(geo::cut_chars("  ab", 3), "  a");
}

}  // namespace
