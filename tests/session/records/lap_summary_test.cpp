/*
 * Checks how a LapSummary is written to JSON and read back, both as text and as a JSON value, and
 * how lists of setup items are handled. Most tests write a sample lap or change a minimal text,
 * read the result and compare either the whole lap or the exact error. The error texts include
 * line and column, so even the spacing of the test inputs matters.
 */
#include "session/records/lap_summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json/json.h"
#include "model/setup_item_json.h"

namespace varnell_core::session::records {
namespace {

// A lap with most figures set and the optional ones left empty. The missing middle sector checks
// that a gap in the list is kept as null and not dropped.
LapSummary sample_lap() {
  LapSummary s;
  s.lapId = "0b6c2f0e-5a43-4d4e-9a51-1f1d0c2b7e11";
  s.number = 3;
  s.timeMs = 90000.0;
  s.estimated = false;
  s.valid = true;
  s.avgSpeed = 41.25;
  s.maxSpeed = 70.0;
  s.fullThrottlePct = 55.5;
  s.brakingPct = 12.0;
  s.coastingPct = 3.25;
  s.offTrackEvents = 1;
  s.sectorTimes = {30000.5, std::nullopt, 29999.0};
  s.hasSamples = true;
  return s;
}

// The required fields, in the order the reader checks them, each with its written text.
constexpr const char* kMinimal =
    R"({"number":3,"timeMs":90000,"estimated":false,"valid":true,"avgSpeed":1,"maxSpeed":2,)"
    R"("fullThrottlePct":3,"brakingPct":4,"coastingPct":5,"offTrackEvents":0,"sectorTimes":[],)"
    R"("hasSamples":false})";

// A text that is read without an error gives "(read)", so an input accepted by mistake shows up as
// a plain difference from the expected message.
std::string error_of(std::string_view text) {
  auto r = deserialize_lap_summary(text);
  return r ? std::string("(read)") : json::json_error_text(r.error());
}

// A missing reason or fuel figure is written as null, while a missing setup leaves its key out
// altogether.
TEST(LapSummary, TextKeepsDeclarationOrderWithNullsAndNoSetupKey) {
  EXPECT_EQ(serialize_lap_summary(sample_lap()),
            R"({"lapId":"0b6c2f0e-5a43-4d4e-9a51-1f1d0c2b7e11","number":3,"timeMs":90000.0,)"
            R"("estimated":false,"valid":true,"invalidReason":null,"fuelUsed":null,)"
            R"("avgSpeed":41.25,"maxSpeed":70.0,"fullThrottlePct":55.5,"brakingPct":12.0,)"
            R"("coastingPct":3.25,"offTrackEvents":1,"sectorTimes":[30000.5,null,29999.0],)"
            R"("hasSamples":true,"hasTrace":false,"rewinds":0,"drift":false})");
}

TEST(LapSummary, SetupAndNonFiniteFiguresAreWrittenAndReadBack) {
  LapSummary s = sample_lap();
  s.invalidReason = "drift";
  s.fuelUsed = 2.5;
  s.setup = std::vector<model::SetupItem>{{"camber.front", -2.0}, {"wing", std::nan("")}};
  // JSON has no infinity, so it is written as null and read back as NaN. The kind of non-finite
  // value is lost on the way.
  s.timeMs = std::numeric_limits<double>::infinity();
  const std::string text = serialize_lap_summary(s);
  EXPECT_NE(text.find(R"("timeMs":null)"), std::string::npos) << text;
  EXPECT_NE(
      text.find(
          R"("setup":[{"key":"camber.front","value":-2.0},{"key":"wing","value":null}],"rewinds")"),
      std::string::npos)
      << text;
  auto back = deserialize_lap_summary(text);
  ASSERT_TRUE(back) << json::json_error_text(back.error());
  EXPECT_TRUE(std::isnan(back->timeMs));
  ASSERT_TRUE(back->setup);
  EXPECT_TRUE(std::isnan((*back->setup)[1].value));
  // NaN never equals itself, so the non-finite figures are set to the same plain numbers on both
  // sides before the laps are compared as a whole.
  back->timeMs = s.timeMs = 1;
  (*back->setup)[1].value = (*s.setup)[1].value = 0;
  EXPECT_EQ(*back, s);
}

// The value form sorts its keys, so avgSpeed comes first and valid last, unlike the text form,
// which keeps the declaration order. The reader accepts both.
TEST(LapSummary, ValueFormPrintsKeysInByteOrder) {
  LapSummary s = sample_lap();
  s.setup = std::vector<model::SetupItem>{{"wing", 3.0}};
  const std::string printed = json::dump(lap_summary_value(s));
  // Searching backwards from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(printed.rfind(R"({"avgSpeed":41.25,"brakingPct":12.0,)", 0), 0u) << printed;
  EXPECT_NE(printed.find(R"("setup":[{"key":"wing","value":3.0}])"), std::string::npos);
  EXPECT_EQ(printed.substr(printed.size() - 13), R"("valid":true})");
  auto back = deserialize_lap_summary_value(lap_summary_value(s));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, s);
}

TEST(LapSummary, MissingOptionalFieldsTakeDefaults) {
  // Blanks, tabs and line ends after the object are accepted; anything else there is refused, as a
  // later test shows.
  auto r = deserialize_lap_summary(std::string(kMinimal) + " \t\r\n");
  ASSERT_TRUE(r) << json::json_error_text(r.error());
  EXPECT_EQ(r->lapId, "");
  EXPECT_EQ(r->timeMs, 90000.0);
  EXPECT_FALSE(r->hasTrace);
  EXPECT_FALSE(r->setup);
  EXPECT_EQ(r->rewinds, 0u);
  EXPECT_FALSE(r->drift);
  EXPECT_FALSE(r->invalidReason);
  EXPECT_FALSE(r->fuelUsed);
}

TEST(LapSummary, RequiredFieldsAreCheckedInTheirOrder) {
  const char* order[] = {"number",      "timeMs",         "estimated",       "valid",
                         "avgSpeed",    "maxSpeed",       "fullThrottlePct", "brakingPct",
                         "coastingPct", "offTrackEvents", "sectorTimes",     "hasSamples"};
  // With the fields from `order[i]` on left out, `order[i]` is the one named.
  for (std::size_t i = 0; i < std::size(order); ++i) {
    // Parses a fresh copy for each round, because the erased fields have to be back for the next
    // one. At i = 0 the object is empty and `number` is named. The remaining fields are dumped in
    // byte order, so the order of the errors comes from the reader and not from the text.
    json::Value v = json::parse(kMinimal).value();
    for (std::size_t k = i; k < std::size(order); ++k) v.erase(order[k]);
    auto missing = deserialize_lap_summary(json::dump(v));
    ASSERT_FALSE(missing) << order[i];
    EXPECT_EQ(missing.error().message, "missing field `" + std::string(order[i]) + "`");
  }
}

TEST(LapSummary, RefusesEachBadCase) {
  const std::string base = kMinimal;
  // Puts a field in front of the minimal lap by dropping its opening brace and adding a new one.
  // When the lap already has that field, the result has a duplicate.
  auto with = [&](std::string_view extra) {
    return "{" + std::string(extra) + "," + base.substr(1);
  };
  struct Case {
    std::string text;
    std::string error;
    const char* why;
  };
  // In the first case the number is also too large for an i32, and it ends at column 20, before
  // the second key ends at column 29. The duplicate is still the error reported, so the range is
  // checked later. The second case has no duplicate and gets the range error, although other
  // required fields are missing.
  const Case cases[] = {
      {with(R"("number":2147483648)"), "duplicate field `number` at line 1 column 29",
       "duplicate before range"},
      {R"({"number":2147483648})",
       "invalid value: integer `2147483648`, expected i32 at line 1 column 20",
       "number beyond i32"},
      {R"({"rewinds":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 13",
       "negative rewinds"},
      {base + " // note", "trailing characters at line 1 column 192", "trailing comment"},
      {base + "{}", "trailing characters at line 1 column 191", "second object"},
      {"[]", "missing field `number` at line 1 column 2", "empty array"},
      {"\"lap\"", "invalid type: string \"lap\", expected struct LapSummary at line 1 column 5",
       "not an object"},
      {R"({"setup":[{"key":"a"}]})", "missing field `value` at line 1 column 21",
       "setup item without value"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.why;
}

TEST(LapSummary, UnknownKeysAndNullsAreRead) {
  const std::string base = kMinimal;
  // The unknown key holds a nested list and object, which the reader must skip completely to find
  // the fields after it.
  auto r = deserialize_lap_summary(R"({"extra":[1,{"a":[]}],"setup":null,"fuelUsed":null,)" +
                                   base.substr(1));
  ASSERT_TRUE(r) << json::json_error_text(r.error());
  EXPECT_FALSE(r->setup);
}

TEST(LapSummary, ArrayFormReadsInDeclarationOrder) {
  const LapSummary s = sample_lap();
  json::Value v = json::parse(serialize_lap_summary(s)).value();
  json::Value items = json::Value::array();
  // Lists the fields in declaration order, since in the array form the position alone says which
  // field a value belongs to. The written text has no setup key, so null takes its place; without
  // it, rewinds and drift would move up by one.
  for (std::string_view key :
       {"lapId", "number", "timeMs", "estimated", "valid", "invalidReason", "fuelUsed", "avgSpeed",
        "maxSpeed", "fullThrottlePct", "brakingPct", "coastingPct", "offTrackEvents", "sectorTimes",
        "hasSamples", "hasTrace", "setup", "rewinds", "drift"})
    items.push_back(v.contains(key) ? v[std::string(key)] : json::Value(nullptr));
  auto r = deserialize_lap_summary(json::dump(items));
  ASSERT_TRUE(r) << json::json_error_text(r.error());
  EXPECT_EQ(*r, s);
  // A twentieth item has no field to go to and is refused, not ignored.
  items.push_back(1);
  EXPECT_EQ(error_of(json::dump(items)).rfind("trailing characters at line 1 column", 0), 0u);
}

TEST(SetupItems, ListTextAndReader) {
  const std::vector<model::SetupItem> items = {{"a\"b", 1.5}, {"c", 2.0}};
  EXPECT_EQ(model::write_setup_item_list(items),
            R"([{"key":"a\"b","value":1.5},{"key":"c","value":2.0}])");
  EXPECT_EQ(model::write_setup_item_list({}), "[]");
  // The result has two layers: the outer one holds an error, and the inner one is empty when the
  // JSON was null. An empty inner value means there is no setup, which is different from an empty
  // list.
  auto r = model::read_setup_items(json::parse(model::write_setup_item_list(items)).value());
  ASSERT_TRUE(r);
  ASSERT_TRUE(*r);
  EXPECT_EQ(**r, items);
  auto none = model::read_setup_items(json::Value(nullptr));
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  auto bad = model::read_setup_items(json::Value(3));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "invalid type: integer `3`, expected a sequence");
}

}  // namespace
}  // namespace varnell_core::session::records
