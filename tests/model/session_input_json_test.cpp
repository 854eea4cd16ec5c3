/*
 * Checks the JSON text written for one session input snapshot. A default and a filled snapshot are
 * compared as whole strings, which fixes the key order and the number format. The other tests
 * check how non-finite values inside compound members are written, and that the snapshot can be
 * nested in a larger object through a shared writer.
 */
#include "model/session_input_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json/json.h"
#include "support/non_finite.h"

namespace varnell_core::model {
namespace {

constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
using varnell_test::kNaN;

TEST(SessionInputJson, DefaultSnapshot) {
  // Unset optional members are written as null, so the keys are the same whether or not a value is
  // present.
  EXPECT_EQ(session_input_json(SessionInput{}),
            R"({"on_track":false,"paused":false,"loading":false,"lap_count":0,"total_laps":0,)"
            R"("last_lap_ms":0,"current_lap_ms":null,"car_code":0,"fuel_level":0.0,)"
            R"("fuel_capacity":0.0,"speed":0.0,"rpm":0.0,"gear":0,"throttle":0,"brake":0,)"
            R"("position":null,"tyre_temp":[0.0,0.0,0.0,0.0],"lap_fraction":null,)"
            R"("game_delta_ms":null,"lap_invalid":false,"session_key":null,)"
            R"("timing_sample":null,"timing_age_ms":null,"prefer_lap_fraction":false,)"
            R"("official_last_lap":null,"official_lap_identity_required":false,)"
            R"("wheel_frame":false,"body_slip_deg":null,"track_hint":null})");
}

TEST(SessionInputJson, EveryFieldSet) {
  SessionInput in;
  in.on_track = true;
  in.lap_count = 3;
  in.total_laps = 10;
  in.last_lap_ms = -1;
  in.current_lap_ms = 12345.5;
  in.car_code = 156;
  in.fuel_level = 0.1F;  // f32 text, not 0.10000000149011612
  in.fuel_capacity = 110;
  // A NaN is written as null, the same text an absent value gets, so a reader cannot tell the two
  // apart.
  in.speed = kNaNf;
  in.rpm = 11000;
  in.gear = 8;
  in.throttle = 255;
  in.brake = 12;
  in.position = std::array<float, 3>{1.5F, -2.25F, 1e-7F};
  // One bad tyre gives null for that element only, and the other three keep their values. A
  // position is treated differently, as the next test shows.
  in.tyre_temp = {90, kNaNf, 88.5F, 91};
  in.lap_fraction = 0.25;
  in.game_delta_ms = -120;
  in.lap_invalid = true;
  in.session_key = "f1:\"x\"";
  // The largest 64-bit unsigned value. It has to be written as an integer, since a double would
  // round it up to 18446744073709551616.
  in.timing_sample = 18446744073709551615ull;
  in.timing_age_ms = kNaN;
  in.prefer_lap_fraction = true;
  // The lap is written as a two-element array, [4,90000.0], and not as an object with keys.
  in.official_last_lap = OfficialLap{4, 90000};
  in.official_lap_identity_required = true;
  in.wheel_frame = true;
  in.body_slip_deg = -3.3F;
  in.track_hint = TrackHint{"monza", std::nullopt};
  EXPECT_EQ(session_input_json(in),
            R"({"on_track":true,"paused":false,"loading":false,"lap_count":3,"total_laps":10,)"
            R"("last_lap_ms":-1,"current_lap_ms":12345.5,"car_code":156,"fuel_level":0.1,)"
            R"("fuel_capacity":110.0,"speed":null,"rpm":11000.0,"gear":8,"throttle":255,)"
            R"("brake":12,"position":[1.5,-2.25,1e-7],"tyre_temp":[90.0,null,88.5,91.0],)"
            R"("lap_fraction":0.25,"game_delta_ms":-120.0,"lap_invalid":true,)"
            R"("session_key":"f1:\"x\"","timing_sample":18446744073709551615,)"
            R"("timing_age_ms":null,"prefer_lap_fraction":true,"official_last_lap":[4,90000.0],)"
            R"("official_lap_identity_required":true,"wheel_frame":true,"body_slip_deg":-3.3,)"
            R"("track_hint":{"id":"monza","name":null}})");
}

TEST(SessionInputJson, NonFinitePositionAndOfficialLapAreNullAsAWhole) {
  SessionInput in;
  // One infinite coordinate makes the whole position null, since two coordinates out of three do
  // not give a place. The official lap follows the same rule when its time is NaN.
  in.position = std::array<float, 3>{1, std::numeric_limits<float>::infinity(), 3};
  in.official_last_lap = OfficialLap{2, kNaN};
  in.track_hint = TrackHint{"spa", "Spa-Francorchamps"};
  const std::string text = session_input_json(in);
  EXPECT_NE(text.find(R"("position":null)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("official_last_lap":null)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("track_hint":{"id":"spa","name":"Spa-Francorchamps"})"), std::string::npos)
      << text;
}

TEST(SessionInputJson, WritesIntoALargerRecord) {
  json::Writer out;
  // The snapshot is written as the value of an open key, and another key follows it. Parsing the
  // result shows that the commas and braces around it come out right.
  out.begin_object().key("input");
  write_session_input(out, SessionInput{});
  out.key("next").integer(1).end_object();
  const auto parsed = json::parse(out.text());
  ASSERT_TRUE(parsed) << out.text();
  // Counts the snapshot's keys after parsing, so this number changes whenever a member is added.
  EXPECT_EQ(parsed->at("input").size(), 29u);
  EXPECT_EQ(parsed->at("next"), 1);
}

}  // namespace
}  // namespace varnell_core::model
