/*
 * Checks the JSON form of a car's standing and of a list of them, in both directions. Records are
 * written, compared with exact texts and read back, where they must equal the original. Reading
 * accepts each car as an object or as an array of 21 values, and a table of inputs fixes the
 * refusals with their line and column. The other tests cover non-finite numbers and the equality
 * that the round trips rely on.
 */
#include "model/standings_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json/json.h"

namespace varnell_core::model {
namespace {

// Gives a value to each optional member, so the written form has all 21 keys, and puts quotes in
// the name to exercise escaping. Only "out" is left at its default.
CarStanding full_car() {
  CarStanding c;
  c.position = 2;
  c.name = "A \"Driver\"";
  c.team = "Team";
  c.number = "07";
  c.class_ = "GT3";
  c.classPosition = 1;
  c.laps = 12;
  c.lastLapMs = 83000.0;
  c.bestLapMs = 82500.5;
  c.gapMs = 1500.0;
  c.lapsDown = 1;
  c.intervalMs = 200.25;
  c.inPit = true;
  c.pitStops = 1;
  c.tyre = "soft";
  c.tyreAgeLaps = 4;
  c.player = true;
  c.lapFraction = 0.5f;
  c.x = -1347.3f;
  c.z = 12.0f;
  return c;
}

// The five keys that an object must have; the optional ones may be left out. The braces are
// missing so that a case can append further keys.
constexpr const char* kRequired =
    R"("position":1,"name":"n","inPit":false,"out":false,"player":false)";

std::string list_error(const std::string& text) {
  // The marker stands for success and cannot be taken for a reader's message, so one string
  // comparison serves both outcomes.
  auto r = read_car_standings(text);
  return r ? std::string("(read)") : json::json_error_text(r.error());
}

TEST(CarStandingJson, EighteenKeysWithoutPlaceAndTwentyOneWithIt) {
  CarStanding c;
  // The last three members, lapFraction, x and z, have no value here and their keys are left out.
  // The other absent members are written as null.
  c.name = "x";
  std::string out;
  standings_to_json(c, out);
  EXPECT_EQ(out,
            R"({"position":0,"name":"x","team":null,"number":null,"class":null,)"
            R"("classPosition":null,"laps":null,"lastLapMs":null,"bestLapMs":null,"gapMs":null,)"
            R"("lapsDown":null,"intervalMs":null,"inPit":false,"pitStops":null,"tyre":null,)"
            R"("tyreAgeLaps":null,"out":false,"player":false})");
  EXPECT_EQ(json::parse(out)->size(), 18u);

  const CarStanding full = full_car();
  const std::string text = standings_list_json({full});
  EXPECT_EQ(
      text,
      R"([{"position":2,"name":"A \"Driver\"","team":"Team","number":"07","class":"GT3",)"
      R"("classPosition":1,"laps":12,"lastLapMs":83000.0,"bestLapMs":82500.5,"gapMs":1500.0,)"
      R"("lapsDown":1,"intervalMs":200.25,"inPit":true,"pitStops":1,"tyre":"soft",)"
      R"("tyreAgeLaps":4,"out":false,"player":true,"lapFraction":0.5,"x":-1347.3,"z":12.0}])");
  auto back = read_car_standings(text);
  ASSERT_TRUE(back) << json::json_error_text(back.error());
  ASSERT_EQ(back->size(), 1u);
  // The single-precision members compare equal too: -1347.3 is enough text to read back as the
  // same float.
  EXPECT_EQ((*back)[0], full);
  EXPECT_EQ(standings_list_json({}), "[]");
  EXPECT_TRUE(read_car_standings("[]")->empty());
}

TEST(CarStandingJson, NonFiniteValuesAreWrittenNullAndReadAbsent) {
  CarStanding c = full_car();
  c.gapMs = std::nan("");
  // An infinite x is present but cannot be written as a number, so its key stays with null. That
  // differs from an absent x, whose key is left out.
  c.x = std::numeric_limits<float>::infinity();
  const std::string text = standings_list_json({c});
  EXPECT_NE(text.find(R"("gapMs":null)"), std::string::npos);
  EXPECT_NE(text.find(R"("x":null)"), std::string::npos);
  auto back = read_car_standings(text);
  ASSERT_TRUE(back);
  EXPECT_FALSE((*back)[0].gapMs);
  EXPECT_FALSE((*back)[0].x);

  // Fuzz finding: a place beyond the f32 range read as infinity, was written null and then
  // read absent, so a record read did not write back to the same record (recorded frames
  // must). Such a number is refused now, like the other records' single-precision fields.
  EXPECT_EQ(
      list_error(
          R"([{"position":1,"name":"n","inPit":false,"out":false,"player":false,"x":-1e300}])"),
      "invalid value: floating point `-1e300`, expected a finite f32 at line 1 column 77");
  EXPECT_EQ(list_error(R"([{"position":1,"name":"n","inPit":false,"out":false,"player":false,)"
                       R"("lapFraction":3.4028235e38}])"),
            "(read)");  // the largest float itself
}

TEST(CarStandingJson, EqualityTreatsNaNAsUnequalAndOrderMatters) {
  CarStanding a = full_car();
  EXPECT_EQ(a, a);
  a.bestLapMs = std::nan("");
  EXPECT_FALSE(a == a);  // NaN makes a record unequal to itself
  CarStanding b = full_car();
  CarStanding c = full_car();
  c.position = 3;
  // The two lists hold the same cars in a different order, which is enough to make them unequal.
  EXPECT_NE((std::vector<CarStanding>{b, c}), (std::vector<CarStanding>{c, b}));
}

TEST(CarStandingJson, ReadingCases) {
  const std::string req = kRequired;
  struct Case {
    std::string text;
    std::string error;
    const char* why;
  };
  std::string twenty = "[[1,\"n\"";
  // Adds 18 values to the two above. The loop index is two behind the position, so 10, 14 and 15
  // are inPit, out and player, the places that need a boolean. The array ends after x: z may be
  // missing from an object but not from an array.
  for (int i = 0; i < 18; ++i) twenty += i == 10 || i == 14 || i == 15 ? ",false" : ",null";
  twenty += "]]";
  // Columns count from 1 and point at the last character read. For 4294967296 that is its final
  // digit, column 23; for a missing field it is the closing brace; for a repeated key it is that
  // key's closing quote. The twenty values fill 100 columns, so their error falls on the bracket
  // at 101.
  const Case cases[] = {
      {R"([{"position":4294967295,"name":"n","inPit":false,"out":false,"player":false}])", "(read)",
       "largest u32"},
      {R"([{"position":4294967296}])",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 23", "beyond u32"},
      {R"([{"position":-1}])", "invalid value: integer `-1`, expected u32 at line 1 column 15",
       "negative"},
      {R"([{"position":3.0}])",
       "invalid type: floating point `3.0`, expected u32 at line 1 column 16", "fraction"},
      {R"([{"Position":1,"name":"n","inPit":false,"out":false,"player":false}])",
       "missing field `position` at line 1 column 67", "keys are exact"},
      {R"([{"position":1,"position":1}])", "duplicate field `position` at line 1 column 25",
       "repeated even when equal"},
      {R"([{"position":1,"name":"n","inPit":false,"out":false}])",
       "missing field `player` at line 1 column 52", "no player"},
      {"[{" + req + R"(,"lastLapMs":83000,"extra":{"a":[1,{}]},"tyre":null}])", "(read)",
       "integer time, nested unknown value, null tyre"},
      {twenty,
       "invalid length 20, expected struct CarStanding with 21 elements at line 1 column 101",
       "20 positional values"},
      {"[7]", "invalid type: integer `7`, expected struct CarStanding at line 1 column 2",
       "neither object nor array"},
      {"{}", "invalid type: map, expected a sequence at line 1 column 2", "not a list"},
      {"[{" + req + "}] x", "trailing characters at line 1 column 70", "trailing text"},
  };
  for (const Case& c : cases) EXPECT_EQ(list_error(c.text), c.error) << c.why;
}

TEST(CarStandingJson, ArrayElementOfTwentyOneValues) {
  const CarStanding full = full_car();
  // Takes the values from the written object, so the array below holds the same data and differs
  // only in form.
  json::Value object = json::parse(standings_list_json({full})).value()[0];
  json::Value items = json::Value::array();
  for (std::string_view key :
       {"position",    "name",      "team",      "number",      "class",    "classPosition",
        "laps",        "lastLapMs", "bestLapMs", "gapMs",       "lapsDown", "intervalMs",
        "inPit",       "pitStops",  "tyre",      "tyreAgeLaps", "out",      "player",
        "lapFraction", "x",         "z"}) {
    // A misspelt name in the list would be looked up as Skip and stop the test here, before it
    // could put a wrong value into the array. The order of the names is the order in which the
    // array is read.
    ASSERT_NE(car_standing_field(key), CarStandingField::Skip) << key;
    items.push_back(object[std::string(key)]);
  }
  EXPECT_EQ(car_standing_field("Position"), CarStandingField::Skip);
  // The outer brackets make a list of one car, whose element is itself an array.
  auto r = read_car_standings("[" + json::dump(items) + "]");
  ASSERT_TRUE(r) << json::json_error_text(r.error());
  // Equality with the original shows that each position reaches the same member as its key does.
  EXPECT_EQ((*r)[0], full);
}

}  // namespace
}  // namespace varnell_core::model
