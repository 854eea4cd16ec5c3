/*
 * Pins the stored form of a lap analysis: writing it as text, reading it back and building a JSON
 * value from it. A sample record goes through the writer, and the tests look at the text or at the
 * record read back. The text keeps the field order while the value form sorts its keys; one reader
 * takes both, and also arrays whose elements stand for the fields in order. A missing field keeps
 * its default. Null empties an optional and turns a plain float into NaN, but is refused for a
 * plain bool, a text, a list or a nested record such as engine.
 */
#include "analysis/lap_analysis_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "json/json.h"

namespace {

using varnell_core::analysis::BrakeZone;
using varnell_core::analysis::lap_analysis_value;
using varnell_core::analysis::LapAnalysis;
using varnell_core::analysis::read_lap_analysis;
using varnell_core::analysis::Wheel;
using varnell_core::analysis::write_lap_analysis_json;
namespace json = varnell_core::json;

// engine, aids and dynamics are written as objects even when nothing in them is set, whereas
// wheels is null as a whole. Floats carry a ".0" and integers such as lap do not, so a field whose
// type changes shows up here.
constexpr const char* kDefaultText =
    R"({"lapId":"","lap":0,"timeMs":0.0,"valid":false,"lengthM":0.0,"braking":[],"wheels":null,)"
    R"("engine":{"maxRpm":null,"limiterPct":null,"waterMax":null,"oilMax":null,)"
    R"("oilPressureMin":null},"aids":{"lockups":null,"wheelspins":null,"absS":null,"tcS":null,)"
    R"("offTracks":null},"dynamics":{"maxLateralG":null,"maxBrakingG":null,)"
    R"("maxSteeringDeg":null,"maxSteeringPct":null},"fullThrottlePct":null,"coastingPct":null,)"
    R"("fuelUsed":null,"splits":[],"channels":[],"inPit":false})";

// Some of these numbers need 16 or 17 digits, so a writer that shortens them would fail the round
// trip. startFrac is 812.5 / 4500, in line with the length in sample_analysis.
BrakeZone sample_zone() {
  BrakeZone z;
  z.startM = 812.5;
  z.startFrac = 0.18055555555555555;
  z.endM = 871.25;
  z.startMs = 21350;
  // This is 71.3 held as a float and widened to double.
  z.entrySpeed = 71.30000305175781;
  z.minSpeed = 24.5;
  z.minSpeedM = 905;
  z.peakBrake = 100;
  z.timeToPeakS = 0.15000000000000002;
  z.durationS = 2.35;
  z.trailS = 0.45;
  z.coastS = 0.1;
  z.fullThrottleM = 1020.5;
  z.gearEntry = 6;
  z.gearMin = 2;
  z.lockup = true;
  // A known false, which has to stay distinct from the absent value in a default zone.
  z.abs = false;
  return z;
}

// Mixes filled, zero and unset optionals, so that a zero taken for an absent value, or the
// reverse, breaks the round trip. waterMax, tcS and coastingPct are among those left unset.
LapAnalysis sample_analysis() {
  LapAnalysis a;
  // The quote and the backslash must be escaped, while the two UTF-8 bytes pass through unchanged.
  a.lapId = "3f0c\"lap\\\xC3\xA9";
  a.lap = -1;
  a.timeMs = 92345.6;
  a.valid = true;
  a.lengthM = 4500;
  a.braking = {sample_zone(), BrakeZone{}};
  // The four wheels come into being together. Only the first and the last get a figure, so wheels
  // 1 and 2 show that empty ones keep their place.
  a.wheels.emplace();
  (*a.wheels)[0].tempAvg = 85.25;
  (*a.wheels)[3].brakeTempMax = 1e21;
  a.engine.maxRpm = 8400;
  a.engine.limiterPct = 2.5;
  // The largest 32-bit unsigned value, which a signed 32-bit field could not hold.
  a.aids.lockups = 4294967295u;
  a.aids.wheelspins = 0;
  a.aids.absS = 1.2;
  a.dynamics.maxBrakingG = 0;
  a.dynamics.maxSteeringDeg = 123.4;
  a.fullThrottlePct = 61.5;
  a.fuelUsed = 2.75;
  a.splits = {0, 1000.5, 92345.6};
  a.channels = {"vehicle.speed", "inputs.brake"};
  a.inPit = true;
  return a;
}

TEST(LapAnalysisJson, EmptyAnalysisWritesEveryKeyWithItsDefault) {
  EXPECT_EQ(write_lap_analysis_json(LapAnalysis{}), kDefaultText);
}

TEST(LapAnalysisJson, EmptyObjectAndEmptyArrayReadAsTheDefaultRecord) {
  // Leaving out a key and writing its default mean the same, so the shortest texts and the full
  // default text must give equal records.
  for (const char* text : {"{}", "[]", " \n{ }\t", kDefaultText}) {
    auto read = read_lap_analysis(text);
    ASSERT_TRUE(read) << text << ": " << json::json_error_text(read.error());
    EXPECT_EQ(*read, LapAnalysis{}) << text;
    EXPECT_EQ(write_lap_analysis_json(*read), kDefaultText) << text;
  }
}

TEST(LapAnalysisJson, FullRecordRoundTrips) {
  const LapAnalysis a = sample_analysis();
  const std::string text = write_lap_analysis_json(a);
  auto back = read_lap_analysis(text);
  ASSERT_TRUE(back) << json::json_error_text(back.error());
  EXPECT_EQ(*back, a);
  // Writing the record that was read must give the same text again, so storing it repeatedly does
  // not make it drift.
  EXPECT_EQ(write_lap_analysis_json(*back), text);
}

TEST(LapAnalysisJson, WritesFractionsEscapesAndKeyOrder) {
  const std::string text = write_lap_analysis_json(sample_analysis());
  // With position 0, rfind can match only at the start, which makes this a prefix check. The UTF-8
  // bytes sit in an ordinary literal because a raw string does not interpret hex escapes.
  EXPECT_EQ(text.rfind(R"({"lapId":"3f0c\"lap\\)"
                       "\xC3\xA9"
                       R"(","lap":-1,"timeMs":92345.6,"valid":true,"lengthM":4500.0,)",
                       0),
            0u);
  // Gears are floating-point fields and so get a ".0", unlike the counts further down.
  EXPECT_NE(text.find(R"("gearEntry":6.0,"gearMin":2.0,"lockup":true,"abs":false})"),
            std::string::npos);
  // This comes from the default zone: optionals are null, while the plain float coastS is 0.0.
  EXPECT_NE(text.find(R"("trailS":null,"coastS":0.0,"fullThrottleM":null,"gearEntry":null)"),
            std::string::npos);
  EXPECT_NE(text.find(R"("lockups":4294967295,"wheelspins":0,"absS":1.2,"tcS":null)"),
            std::string::npos);
  EXPECT_NE(text.find(R"("brakeTempMax":1e21})"), std::string::npos);
  EXPECT_NE(
      text.find(
          R"("splits":[0.0,1000.5,92345.6],"channels":["vehicle.speed","inputs.brake"],"inPit":true})"),
      std::string::npos);
}

TEST(LapAnalysisJson, NonFiniteFloatsAreWrittenAsNull) {
  LapAnalysis a;
  a.timeMs = std::nan("");
  // This optional does hold a value, yet once written it can't be told from an unset one.
  a.fullThrottlePct = INFINITY;
  a.splits = {0, NAN};
  const std::string text = write_lap_analysis_json(a);
  EXPECT_NE(text.find(R"("timeMs":null)"), std::string::npos);
  EXPECT_NE(text.find(R"("fullThrottlePct":null)"), std::string::npos);
  EXPECT_NE(text.find(R"("splits":[0.0,null])"), std::string::npos);
}

// Regression: a lap whose trace had a NaN time wrote null into plain float fields, which made
// every stored analysis of its session unreadable. Those nulls now read as NaN.
TEST(LapAnalysisJson, NullInPlainFloatsReadsAsNaN) {
  LapAnalysis a;
  a.timeMs = NAN;
  a.lengthM = NAN;
  BrakeZone z = sample_zone();
  z.startMs = NAN;
  z.startM = NAN;
  // Infinity is written as null too, so it comes back as NaN and not as infinity.
  z.durationS = INFINITY;
  a.braking = {z};
  a.splits = {0, NAN};
  auto back = read_lap_analysis(write_lap_analysis_json(a));
  ASSERT_TRUE(back) << json::json_error_text(back.error());
  // NaN is unequal to itself, so comparing whole records can't work here and the fields are
  // checked one by one.
  EXPECT_TRUE(std::isnan(back->timeMs));
  EXPECT_TRUE(std::isnan(back->lengthM));
  ASSERT_EQ(back->braking.size(), 1u);
  EXPECT_TRUE(std::isnan(back->braking[0].startMs));
  EXPECT_TRUE(std::isnan(back->braking[0].startM));
  EXPECT_TRUE(std::isnan(back->braking[0].durationS));
  // The nulls around it leave an ordinary figure of the same zone untouched.
  EXPECT_EQ(back->braking[0].peakBrake, 100);
  ASSERT_EQ(back->splits.size(), 2u);
  EXPECT_TRUE(std::isnan(back->splits[1]));
}

TEST(LapAnalysisJson, ReadsIntegersAsFloatsNullsAsAbsentAndSkipsUnknownKeys) {
  // The unknown key holds nested values, so skipping it means stepping over a whole subtree. A
  // null lockup is accepted because that field is optional. In the third wheel, 1 and 2 fill
  // tempAvg and tempMax by position, and engine's single element lands in maxRpm.
  auto read = read_lap_analysis(
      R"({"lap":-1,"timeMs":90000,"later":{"deep":[1,{"x":null}]},"braking":[{"gearEntry":3,)"
      R"("gearMin":null,"lockup":null,"startM":5}],"wheels":[{},{"tempAvg":80},[1,2],{}],)"
      R"("aids":{"lockups":0,"offTracks":4294967295},"engine":[8000]})");
  ASSERT_TRUE(read) << json::json_error_text(read.error());
  EXPECT_EQ(read->lap, -1);
  EXPECT_EQ(read->timeMs, 90000.0);
  ASSERT_EQ(read->braking.size(), 1u);
  EXPECT_EQ(read->braking[0].gearEntry, 3.0);
  EXPECT_FALSE(read->braking[0].gearMin);
  EXPECT_FALSE(read->braking[0].lockup);
  EXPECT_EQ(read->braking[0].startM, 5.0);
  ASSERT_TRUE(read->wheels);
  EXPECT_EQ((*read->wheels)[1].tempAvg, 80.0);
  EXPECT_EQ((*read->wheels)[2].tempMax, 2.0);  // positional form
  EXPECT_EQ(read->aids.offTracks, 4294967295u);
  EXPECT_EQ(read->engine.maxRpm, 8000.0);
}

TEST(LapAnalysisJson, PositionalFormOfTheWholeRecord) {
  // The array may stop early: the fields after lengthM keep their defaults.
  auto read = read_lap_analysis(R"(["id-1", 7, 91000.5, true, 4200])");
  ASSERT_TRUE(read) << json::json_error_text(read.error());
  EXPECT_EQ(read->lapId, "id-1");
  EXPECT_EQ(read->lap, 7);
  EXPECT_EQ(read->timeMs, 91000.5);
  EXPECT_TRUE(read->valid);
  EXPECT_EQ(read->lengthM, 4200.0);
  EXPECT_TRUE(read->braking.empty());
}

TEST(LapAnalysisJson, RefusesMalformedRecords) {
  // Many rows sit right beside an accepted form: 4294967295 is a valid count, one more is not. The
  // long array has 17 elements for a record of 16 fields, so a surplus is refused although a
  // shortage is allowed.
  const char* cases[] = {
      R"({"wheels":[{},{},{}]})",               // three wheels
      R"({"wheels":[{},{},{},{},{}]})",         // five wheels
      R"({"wheels":{}})",                       // not an array
      R"({"aids":{"lockups":-1}})",             // negative count
      R"({"aids":{"wheelspins":4294967296}})",  // above u32
      R"({"aids":{"lockups":1.0}})",            // count with a fraction
      R"({"lap":3.0})",                         // integer with a fraction
      R"({"lap":2147483648})",                  // above i32
      R"({"lap":1e2})",                         // exponent
      R"({"timeMs":"90000"})",                  // text for a float
      R"({"valid":null})",                      // null for a plain bool
      R"({"valid":1})",                         // number for a bool
      R"({"lapId":null})",                      // null for text
      R"({"braking":null})",                    // null for a list
      R"({"braking":[{"lockup":1}]})",          // number for an optional bool
      R"({"channels":[1]})",                    // number for a text
      R"({"engine":null})",                     // null for a record
      R"({"lap":1,"lap":2})",                   // repeated key
      R"({"braking":[{"endM":1,"endM":1}]})",   // repeated key inside a zone
      R"({} {})",                               // a second value
      R"({}x)",                                 // trailing garbage
      R"("text")",                              // not a record
      R"(["", 0, 0, false, 0, [], null, {}, {}, {}, null, null, null, [], [], false, 1])",  // surplus
      R"({"lapId":"a")",  // cut off
  };
  for (const char* text : cases) {
    auto read = read_lap_analysis(text);
    EXPECT_FALSE(read) << text;
    // EXPECT_FALSE does not end the test, and error() may be asked only when the read failed.
    if (!read) {
      EXPECT_FALSE(json::json_error_text(read.error()).empty());
    }
  }
}

TEST(LapAnalysisJson, ValueFormHasTheSameFieldsInByteOrder) {
  const LapAnalysis a = sample_analysis();
  const json::Value value = lap_analysis_value(a);
  const std::string dumped = json::dump(value);
  // Twelve characters reach into absS, the first key inside aids, so the sorting is seen on both
  // levels.
  EXPECT_EQ(dumped.substr(0, 12), R"({"aids":{"ab)");
  auto back = read_lap_analysis(dumped);
  ASSERT_TRUE(back) << json::json_error_text(back.error());
  EXPECT_EQ(*back, a);
}

}  // namespace
