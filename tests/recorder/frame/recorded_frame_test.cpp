/*
 * Checks the JSON text of one game frame in both directions: what the decoder accepts, drops or
 * refuses, and what the encoder writes. A table of hand-written records runs through
 * decode_recorded_frame and compares either the frame or the whole error text. The other tests
 * start from a frame or a short record, encode it and mostly decode it again, since the two sides
 * must agree on how missing and non-finite numbers travel. That agreement differs by field: a
 * channel value is left out, a single number becomes null, and a position is given up as a whole.
 */
#include "recorder/frame/recorded_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "normalized/channel_ids.h"
#include "support/full_game_frame.h"
#include "support/game_frame_values.h"

namespace varnell_core::recorder::frame {
namespace {

using games::GameFrame;
using normalized::channel_index;

// Channel values are doubles while input fields such as rpm and position are floats, hence an
// infinity of each width.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kInff = std::numeric_limits<float>::infinity();
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

// Uses EXPECT because gtest's ASSERT macros return without a value and cannot stand in a function
// that returns a string. A failed encoding is recorded and gives an empty string, so the result is
// not dereferenced and the caller's comparison fails too.
std::string encoded(const GameFrame& frame) {
  auto text = encode_recorded_frame(frame);
  EXPECT_TRUE(text);
  return text ? *text : std::string();
}

// A record with the three required keys; `rest` goes after them.
std::string record(const std::string& values, const std::string& input, const std::string& meta,
                   const std::string& rest = "") {
  // With empty values the input's first key starts at column 23, as 22 characters come before it;
  // the columns in the error texts below build on that. All arguments empty give a record of 34
  // characters.
  return R"({"values":[)" + values + R"(],"input":{)" + input + R"(},"meta":[)" + meta + "]" +
         rest + "}";
}

// One row of the table. The error field selects the branch: empty means the record must decode,
// and check then looks at the frame. Rows that expect an error leave check at its default.
struct Case {
  const char* why;
  std::string text;
  std::string error;  // the whole error text; empty: the record reads
  std::function<void(const GameFrame&)> check = nullptr;  // on the frame read
};

// The accepted records come first in the table, the refused ones after them. Error texts are
// compared in full, with line and column, so a change in the parser's wording or position fails
// here.
TEST(RecordedFrame, ReadsOrRefusesEachRecord) {
  const auto rpm = [](float want) {
    // NaN does not compare equal to itself, so EXPECT_EQ would fail for the null rpm even when the
    // reader is right; a NaN in want switches to isnan.
    return [want](const GameFrame& f) {
      if (std::isnan(want))
        EXPECT_TRUE(std::isnan(f.input.rpm));
      else
        EXPECT_EQ(f.input.rpm, want);
    };
  };
  // Columns can be worked out from the prefix of 22 characters: for gear 256, the key and colon
  // take 7 and the number 3, so the error stands at column 32, the last digit. For speed 1e39 it
  // is 22 + 8 + 4 = 34.
  const Case cases[] = {
      {"an id of no channel is ignored; a repeated id keeps the later number",
       record(R"(["no.such",1.0],["vehicle.speed",1.0],["vehicle.speed",2.5])", "", ""), "",
       [](const GameFrame& f) {
         EXPECT_EQ(varnell_test::value(f, "vehicle.speed"), 2.5);
         std::size_t present = 0;
         // A slot that is not NaN counts as present, the bool adding 0 or 1. A total of 1 shows
         // that the unknown id was not stored under some other channel and that the repeated id
         // filled one slot.
         for (double v : f.values) present += !std::isnan(v);
         EXPECT_EQ(present, 1u);
       }},
      {"ids compare exactly", record(R"(["Vehicle.speed",1.0],["vehicle.speed ",1.0])", "", ""), "",
       [](const GameFrame& f) {
         // One id differs in case and the other by a trailing space; if either were trimmed or
         // folded, speed would be 1.0 and not NaN.
         EXPECT_TRUE(std::isnan(varnell_test::value(f, "vehicle.speed")));
       }},
      {"more than 258 entries",
       record(
           [] {
             std::string v;
             // The same id 300 times, more entries than the frame has channels. The list length is
             // thus not bounded by the channel count, and the last number, 299, wins.
             for (int i = 0; i < 300; ++i)
               v += std::string(i ? "," : "") + R"(["engine.rpm",)" + std::to_string(i) + "]";
             return v;
           }(),
           "", ""),
       "", [](const GameFrame& f) { EXPECT_EQ(varnell_test::value(f, "engine.rpm"), 299.0); }},
      {"a null rpm reads as NaN", record("", R"("rpm":null)", ""), "", rpm(kNaNf)},
      {"a missing rpm reads as 0", record("", "", ""), "", rpm(0.0F)},
      {"an integer where a single is expected", record("", R"("rpm":7000)", ""), "", rpm(7000.0F)},
      {"an empty input reads as the defaults", record("", "", ""), "",
       [](const GameFrame& f) {
         // A missing key leaves the field at its default, which for rpm is 0, while an explicit
         // null gives NaN; the two must not be confused.
         EXPECT_EQ(f.input, model::SessionInput{});
         EXPECT_FALSE(f.game_time_ms);
         EXPECT_FALSE(f.standings);
         EXPECT_TRUE(f.meta.empty());
       }},
      {"null standings and game time read as none",
       record("", "", "", R"(,"standings":null,"game_time_ms":null)"), "",
       [](const GameFrame& f) {
         EXPECT_FALSE(f.standings);
         EXPECT_FALSE(f.game_time_ms);
       }},
      {"empty standings read as an empty list", record("", "", "", R"(,"standings":[])"), "",
       [](const GameFrame& f) {
         // An empty list is a value of its own: standings are present with no cars, unlike null,
         // which reads as none.
         ASSERT_TRUE(f.standings);
         EXPECT_TRUE(f.standings->empty());
       }},
      {"a null tyre temperature reads as NaN", record("", R"("tyre_temp":[1,null,3,4.5])", ""), "",
       [](const GameFrame& f) {
         // A null element keeps its place, so the temperatures after it do not shift to another
         // wheel's index.
         EXPECT_EQ(f.input.tyre_temp[0], 1.0F);
         EXPECT_TRUE(std::isnan(f.input.tyre_temp[1]));
         EXPECT_EQ(f.input.tyre_temp[3], 4.5F);
       }},
      {"a null position reads as none", record("", R"("position":null)", ""), "",
       [](const GameFrame& f) { EXPECT_FALSE(f.input.position); }},
      {"meta: channel ids and the four names kept in order, the rest dropped",
       record("", "",
              R"(["vehicle.class","GT3"],["session.trackName","Monza"],["session.type","race"],)"
              R"(["x.y","z"],["tyres.temperatureSource","core"],["car.setup","{}"],)"
              R"(["vehicle.carId","7"],["session.trackId","m"],["car.setup ","no"])"),
       "",
       [](const GameFrame& f) {
         // Nine pairs go in and five come out in their original order. The last pair has a
         // trailing space in its id, so it does not match car.setup and is dropped.
         const std::vector<games::TextChannel> want = {{"session.trackName", "Monza"},
                                                       {"tyres.temperatureSource", "core"},
                                                       {"car.setup", "{}"},
                                                       {"vehicle.carId", "7"},
                                                       {"session.trackId", "m"}};
         EXPECT_EQ(f.meta, want);
       }},
      {"a track hint with only an id has no name",
       record("", R"("track_hint":{"id":"monza","extra":1})", ""), "",
       [](const GameFrame& f) {
         // The inner parentheses keep the comma in the braces from splitting the macro's
         // arguments. The unknown key "extra" is skipped inside the hint as well.
         EXPECT_EQ(f.input.track_hint, (model::TrackHint{"monza", std::nullopt}));
       }},
      {"unknown keys are skipped at the top and in input",
       R"({"x":[1],"values":[],"input":{"new_field":{"a":[]}},"meta":[],"game_time_ms":12})", "",
       [](const GameFrame& f) { EXPECT_EQ(f.game_time_ms, 12.0); }},
      {"leading and trailing white space", " \n\t" + record("", "", "") + " \r\n", "", nullptr},
      {"gear 255, timing sample 18446744073709551615",
       record("", R"("gear":255,"timing_sample":18446744073709551615)", ""), "",
       [](const GameFrame& f) {
         EXPECT_EQ(f.input.gear, 255);
         // This is 2^64 - 1. A double cannot hold it and would round it to 18446744073709551616,
         // so the reader must parse it as an integer.
         EXPECT_EQ(f.input.timing_sample, 18446744073709551615ull);
       }},
      {"the largest float is a single", record("", R"("speed":3.4028235e38)", ""), "",
       [](const GameFrame& f) { EXPECT_EQ(f.input.speed, std::numeric_limits<float>::max()); }},

      {"gear 256", record("", R"("gear":256)", ""),
       "invalid recording sample: invalid value: integer `256`, expected u8 at line 1 column "
       "32"},
      {"gear as a float", record("", R"("gear":3.0)", ""),
       "invalid recording sample: invalid type: floating point `3.0`, expected u8 at line 1 "
       "column 32"},
      {"timing sample -1", record("", R"("timing_sample":-1)", ""),
       "invalid recording sample: invalid value: integer `-1`, expected u64 at line 1 column 40"},
      {"timing sample past 64 bits", record("", R"("timing_sample":18446744073709551616)", ""),
       "invalid recording sample: invalid type: floating point `1.8446744073709552e19`, "
       "expected u64 at line 1 column 58"},
      {"lap count past 32 bits", record("", R"("lap_count":2147483648)", ""),
       "invalid recording sample: invalid value: integer `2147483648`, expected i32 at line 1 "
       "column 44"},
      {"a single beyond the float range", record("", R"("speed":1e39)", ""),
       "invalid recording sample: invalid value: floating point `1e39`, expected a finite f32 "
       "at line 1 column 34"},
      {"no meta", R"({"values":[],"input":{}})",
       "invalid recording sample: missing field `meta` at line 1 column 24"},
      {"no input", R"({"values":[],"meta":[]})",
       "invalid recording sample: missing field `input` at line 1 column 23"},
      {"no values", R"({"input":{},"meta":[]})",
       "invalid recording sample: missing field `values` at line 1 column 22"},
      {"three tyre temperatures", record("", R"("tyre_temp":[1,2,3])", ""),
       "invalid recording sample: invalid length 3, expected an array of length 4 at line 1 "
       "column 41"},
      {"five tyre temperatures", record("", R"("tyre_temp":[1,2,3,4,5])", ""),
       "invalid recording sample: trailing characters at line 1 column 44"},
      {"null tyre temperatures", record("", R"("tyre_temp":null)", ""),
       "invalid recording sample: invalid type: null, expected an array of length 4 at line 1 "
       "column 38"},
      {"a position of two", record("", R"("position":[1,2])", ""),
       "invalid recording sample: invalid length 2, expected an array of length 3 at line 1 "
       "column 38"},
      {"a null inside the position", record("", R"("position":[1,null,3])", ""),
       "invalid recording sample: invalid type: null, expected f32 at line 1 column 40"},
      {"an official lap of one", record("", R"("official_last_lap":[3])", ""),
       "invalid recording sample: invalid length 1, expected a tuple of size 2 at line 1 column "
       "45"},
      {"a null official lap time", record("", R"("official_last_lap":[3,null])", ""),
       "invalid recording sample: invalid type: null, expected f64 at line 1 column 49"},
      {"a track hint with only a name", record("", R"("track_hint":{"name":"Monza"})", ""),
       "invalid recording sample: missing field `id` at line 1 column 51"},
      {"a repeated key in the track hint", record("", R"("track_hint":{"id":"a","id":"b"})", ""),
       "invalid recording sample: duplicate field `id` at line 1 column 49"},
      {"a second rpm", record("", R"("rpm":1,"rpm":2)", ""),
       "invalid recording sample: duplicate field `rpm` at line 1 column 35"},
      {"a second values", R"({"values":[],"values":[],"input":{},"meta":[]})",
       "invalid recording sample: duplicate field `values` at line 1 column 21"},
      {"text after the object", record("", "", "") + " x",
       "invalid recording sample: trailing characters at line 1 column 36"},
      {"a second object", record("", "", "") + "{}",
       "invalid recording sample: trailing characters at line 1 column 35"},
      {"a value entry with a null number", record(R"(["vehicle.speed",null])", "", ""),
       "invalid recording sample: invalid type: null, expected f64 at line 1 column 32"},
      {"a value entry of three", record(R"(["vehicle.speed",1,2])", "", ""),
       "invalid recording sample: invalid length 3, expected a tuple of size 2 at line 1 column "
       "32"},
      {"a value id that is no string", record(R"([7,1])", "", ""),
       "invalid recording sample: invalid type: integer `7`, expected a string at line 1 column "
       "13"},
      {"a meta text that is no string", record("", "", R"(["vehicle.carName",1])"),
       "invalid recording sample: invalid type: integer `1`, expected a string at line 1 column "
       "52"},
      {"standings of the wrong form", record("", "", "", R"(,"standings":{})"),
       "invalid recording sample: invalid type: map, expected a sequence at line 1 column 48"},
      {"input as an array", R"({"values":[],"input":[],"meta":[]})",
       "invalid recording sample: invalid type: sequence, expected struct SessionInput at line 1 "
       "column 23"},
      {"not an object", "[]",
       "invalid recording sample: invalid type: sequence, expected struct Sample at line 1 "
       "column 2"},
      {"not JSON", "", "invalid recording sample: EOF while parsing a value at line 1 column 0"},
  };
  for (const Case& c : cases) {
    const auto frame = decode_recorded_frame(c.text);
    // A failed ASSERT here leaves the whole test, so rows after the first wrong outcome do not
    // run; a wrong error text only records a failure and the loop goes on.
    if (c.error.empty()) {
      ASSERT_TRUE(frame) << c.why << ": " << frame.error();
      // An empty std::function throws when called, and the white space row passes nullptr: for it,
      // decoding is the whole check.
      if (c.check) c.check(*frame);
    } else {
      ASSERT_FALSE(frame) << c.why;
      EXPECT_EQ(frame.error(), c.error) << c.why;
    }
  }
}

// Compares the complete text, so key order, number form and the nulls for unset fields are all
// fixed by it. Adding or moving a field in the encoder means changing the expected text.
TEST(RecordedFrame, WritesAFullFrameExactly) {
  GameFrame f;
  f.game_time_ms = 12.0;
  // These are set in another order than they are written: values is indexed by channel, and the
  // text has motion.position.x first, then speed, then rpm.
  f.values[channel_index("vehicle.speed")] = 12.0;
  f.values[channel_index("engine.rpm")] = 0.1;
  f.values[channel_index("motion.position.x")] = -1347.3;
  f.values[channel_index("fuel.level")] = kInf;  // left out
  f.input.speed = 61.3F;                         // single precision: "61.3", not the double
  // Must come out as 0.1. Widened to double first, it would print as 0.10000000149011612.
  f.input.fuel_level = 0.1F;
  // The NaN is written as null in its place, because the reader demands exactly four elements.
  // 1e-7 shows the exponent form and 12.0 the kept fraction.
  f.input.tyre_temp = {80.1F, kNaNf, 1e-7F, 12.0F};
  f.input.position = std::array<float, 3>{1.5F, -2.25F, 3.0F};
  f.input.timing_sample = 18446744073709551615ull;
  // The quotes inside the name must be escaped, or they would end the JSON string early.
  f.input.track_hint = model::TrackHint{"spa", "Spa \"F\""};
  // The writer puts out vehicle.class even though the reader drops it, so a decoded frame can have
  // fewer meta pairs than the one encoded.
  f.meta = {{"vehicle.carName", "Ferrari"}, {"vehicle.class", "GT3"}};
  model::CarStanding car;
  // Fields left unset appear as null in the text instead of being left out.
  car.position = 1;
  car.name = "A";
  car.x = 1.1F;
  f.standings = std::vector{car};
  EXPECT_EQ(
      encoded(f),
      R"({"game_time_ms":12.0,"values":[["motion.position.x",-1347.3],["vehicle.speed",12.0],)"
      R"(["engine.rpm",0.1]],"input":{"on_track":false,"paused":false,"loading":false,)"
      R"("lap_count":0,"total_laps":0,"last_lap_ms":0,"current_lap_ms":null,"car_code":0,)"
      R"("fuel_level":0.1,"fuel_capacity":0.0,"speed":61.3,"rpm":0.0,"gear":0,"throttle":0,)"
      R"("brake":0,"position":[1.5,-2.25,3.0],"tyre_temp":[80.1,null,1e-7,12.0],)"
      R"("lap_fraction":null,"game_delta_ms":null,"lap_invalid":false,"session_key":null,)"
      R"("timing_sample":18446744073709551615,"timing_age_ms":null,)"
      R"("prefer_lap_fraction":false,"official_last_lap":null,)"
      R"("official_lap_identity_required":false,"wheel_frame":false,"body_slip_deg":null,)"
      R"("track_hint":{"id":"spa","name":"Spa \"F\""}},)"
      R"("meta":[["vehicle.carName","Ferrari"],["vehicle.class","GT3"]],)"
      R"("standings":[{"position":1,"name":"A","team":null,"number":null,"class":null,)"
      R"("classPosition":null,"laps":null,"lastLapMs":null,"bestLapMs":null,"gapMs":null,)"
      R"("lapsDown":null,"intervalMs":null,"inPit":false,"pitStops":null,"tyre":null,)"
      R"("tyreAgeLaps":null,"out":false,"player":false,"x":1.1}]})");
}

TEST(RecordedFrame, EmptyAndNonFiniteValues) {
  GameFrame f;  // 258 NaN values
  // A NaN game time is written as null and so reads back as no game time, which is why the decoded
  // frame can match a fresh GameFrame below.
  f.game_time_ms = std::nan("");
  const std::string text = encoded(f);
  // Tests the two ends of the text only, as the exact form of the input part is covered by the
  // full-text test.
  EXPECT_TRUE(text.starts_with(R"({"game_time_ms":null,"values":[],"input":{)")) << text;
  EXPECT_TRUE(text.ends_with(R"("meta":[],"standings":null})")) << text;
  auto back = decode_recorded_frame(text);
  ASSERT_TRUE(back) << back.error();
  EXPECT_TRUE(varnell_test::same_game_frame(*back, GameFrame{}));

  // Infinities are lost on purpose of the format: JSON has no such number, so the entry is left
  // out and the channel reads back as NaN, the same as never set.
  f.values[channel_index("vehicle.speed")] = kInf;
  f.values[channel_index("engine.rpm")] = -kInf;
  f.input.rpm = kNaNf;
  EXPECT_EQ(encoded(f).find("vehicle.speed"), std::string::npos);
  back = decode_recorded_frame(encoded(f));
  ASSERT_TRUE(back) << back.error();
  EXPECT_TRUE(std::isnan(varnell_test::value(*back, "vehicle.speed")));
  // rpm takes the other way: its key stays with a null, and null reads as NaN. Leaving the key out
  // would turn it into 0.
  EXPECT_TRUE(std::isnan(back->input.rpm));
}

TEST(RecordedFrame, FullFrameReadsBackEqual) {
  const GameFrame f = varnell_test::full_game_frame();
  const std::string text = encoded(f);
  auto back = decode_recorded_frame(text);
  ASSERT_TRUE(back) << back.error();
  // Everything but the two meta pairs the reader drops.
  GameFrame want = f;
  // Removes by name the pairs that the full frame carries and the reader does not keep; a new
  // dropped pair in the full frame has to be added here.
  std::erase_if(want.meta, [](const games::TextChannel& m) {
    return m.first == "vehicle.class" || m.first == "session.type";
  });
  EXPECT_TRUE(varnell_test::same_game_frame(*back, want));
  // With the == of doubles, a NaN slot would make this fail, so it holds only while the full frame
  // has a number in each channel.
  EXPECT_EQ(back->values, f.values);
  // Encoding again catches a difference that the frame comparison might not look at, such as the
  // order of pairs.
  EXPECT_EQ(encoded(*back), encoded(want));
  // A recording stores the size of a sample in 16 bits, which hold at most 65,535.
  EXPECT_LT(text.size(), 65'535u);  // one sample of a recording
}

// Ruling: the reader takes only numbers in "position" and "official_last_lap", so a frame
// whose coordinate or official time is not finite is written with null there and reads back
// without them; the record as a whole stays readable.
TEST(RecordedFrame, NonFinitePositionAndOfficialLapReadBackAsNone) {
  GameFrame f = varnell_test::full_game_frame();
  // One bad coordinate gives up all three. Written as [1.0,null,3.0] the record would be refused
  // with "invalid type: null, expected f32", as the table shows, so the null has to replace the
  // whole array.
  f.input.position = std::array<float, 3>{1.0F, kInff, 3.0F};
  // The lap number 4 is lost together with its time, for the same reason: the reader refuses a
  // null inside the pair.
  f.input.official_last_lap = model::OfficialLap{4, std::nan("")};
  auto back = decode_recorded_frame(encoded(f));
  ASSERT_TRUE(back) << back.error();
  EXPECT_FALSE(back->input.position);
  EXPECT_FALSE(back->input.official_last_lap);
  // A field next to the dropped ones still arrives, so the loss stays within the two fields.
  EXPECT_EQ(back->input.lap_count, f.input.lap_count);
}

// Absent and empty standings have to stay distinct through decoding and encoding: null must not
// come back as [], nor the other way round.
TEST(RecordedFrame, StandingsReadBackAsWritten) {
  for (const char* standings : {"null", "[]"}) {
    const std::string text = record("", "", "", std::string(R"(,"standings":)") + standings);
    auto frame = decode_recorded_frame(text);
    ASSERT_TRUE(frame) << frame.error();
    // Standings are the last key of the record, so the text must end with them and the closing
    // brace.
    EXPECT_TRUE(encoded(*frame).ends_with(std::string(R"("standings":)") + standings + "}"));
  }
}

}  // namespace
}  // namespace varnell_core::recorder::frame
