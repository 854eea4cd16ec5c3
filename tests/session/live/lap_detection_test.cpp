/*
 * Drives the live session frame by frame with made-up game input and checks how it starts, times,
 * cuts and closes laps. A test changes the input in h.in, which stays as set until changed again,
 * calls h.frame(), and then reads the session state in h.s or the notices it gave. A step of the
 * lap counter closes the running lap, which may wait as pending_lap until its official time
 * arrives or two seconds pass; only then does it join h.s.laps. Input must therefore be complete
 * before each h.frame().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "live_session_harness.h"

namespace varnell_test {
namespace {

using session::records::LapCompleted;
using session::records::SessionStarted;

// A finished lap 1 of `lap_ms` on the game's timer, then the counter steps to 2 at 0 ms.
void finish_first_lap(Harness& h, double lap_ms) {
  h.drive(1, 0, lap_ms, lap_ms);
  // The counter and the timer have to change before the same frame: a step to 2 with the old timer
  // would look like a timer that has not restarted.
  h.in.lap_count = 2;
  h.in.current_lap_ms = 0;
  h.place(0);
  h.frame();
}

TEST(LapDetection, OfficialTimeThreeFramesLateFinalisesAndRescales) {
  Harness h;
  h.drive(1, 0, 92'000, 92'000);
  // Puts the last sample at exactly 92,000 ms, so that the provisional time and the scale factor
  // below are exact figures and not a frame off.
  h.in.current_lap_ms = 92'000;  // the last frame of the lap at exactly 92,000 ms
  h.frame();
  h.in.lap_count = 2;
  h.in.current_lap_ms = 0;
  h.frame();
  ASSERT_TRUE(h.s.pending_lap);
  EXPECT_EQ(h.s.pending_lap->record.summary.timeMs, 92'000);
  EXPECT_TRUE(h.all<LapCompleted>().empty());
  // Two frames pass without a time and the third brings it, well inside the two-second limit.
  for (int i = 0; i < 2; ++i) h.frame();
  h.in.last_lap_ms = 92'345;
  h.frame();
  ASSERT_EQ(h.s.laps.size(), 1u);
  const auto& lap = h.s.laps[0];
  EXPECT_FALSE(lap.summary.estimated);
  EXPECT_EQ(lap.summary.timeMs, 92'345);
  EXPECT_TRUE(lap.summary.valid);
  ASSERT_TRUE(lap.samples);
  // 92,345 / 92,000 is 1.00375, narrowed to float. The samples are scaled in float as well, so the
  // test has to multiply in the same precision to compare exactly.
  const float factor = static_cast<float>(92'345.0 / 92'000.0);
  EXPECT_EQ(factor, 1.003749966621399f);
  EXPECT_EQ(lap.samples->back().t, 92'000.0f * factor);
  ASSERT_TRUE(lap.trace);
  EXPECT_EQ(lap.trace->time.back(), static_cast<float>(lap.trace->time.back() / factor) * factor);
  // The timer ran only to 92,000 ms, so a later last time shows that the trace was stretched along
  // with the samples.
  EXPECT_GT(lap.trace->time.back(), 92'000.0f);
  ASSERT_EQ(h.all<LapCompleted>().size(), 1u);
}

TEST(LapDetection, IdentityRequiredWithoutOfficialLapTimesOutAfterTwoSeconds) {
  Harness h;
  h.in.official_lap_identity_required = true;
  finish_first_lap(h, 92'000);
  h.in.last_lap_ms = 92'345;  // ignored: only the official record counts
  const double closed = h.engine_ms;
  ASSERT_TRUE(h.s.pending_lap);
  // The wait is measured in engine time from this moment, not from the game's lap timer, which has
  // already gone back to 0.
  EXPECT_EQ(h.s.pending_lap->closed_at_ms, closed);
  while (h.engine_ms - closed < 1'980) h.frame();  // the last frame before 2 s
  EXPECT_TRUE(h.s.laps.empty()) << h.engine_ms - closed;
  while (h.s.laps.empty()) h.frame();
  EXPECT_GE(h.engine_ms - closed, 2'000);
  const auto& lap = h.s.laps[0];
  EXPECT_TRUE(lap.summary.estimated);
  // With no official time the lap keeps the time from the game's timer, which is only as fine as
  // one frame.
  EXPECT_NEAR(lap.summary.timeMs, 92'000, kFrameMs);
  EXPECT_EQ(lap.samples->back().t, static_cast<float>(lap.summary.timeMs));  // not rescaled
}

TEST(LapDetection, PartialLaps) {
  struct Case {
    const char* name;
    int first_count;
    double first_cur;
    int next_count;
    double next_cur;
    bool first_partial;
    bool next_partial;
  };
  // A lap is whole if the counter went up by one or the timer is near its start after a restart,
  // so 1 at 200 ms is whole. A first frame at 40,000 ms, a jump from 3 to 5 and a drop to 0 each
  // leave a part unseen. Joining late marks only the lap joined: the next one is whole again.
  const Case cases[] = {
      {"joined mid-lap", 1, 40'000, 2, 0, true, false},
      {"start of a race 0 to 1", 0, 0, 1, 0, false, false},
      {"jump 3 to 5", 3, 0, 5, 0, false, true},
      {"restart back to 1 at 200 ms", 4, 0, 1, 200, false, false},
      {"drop to 0", 2, 0, 0, 0, false, true},
  };
  for (const Case& c : cases) {
    Harness h;
    h.in.lap_count = c.first_count;
    h.in.current_lap_ms = c.first_cur;
    h.frame();
    EXPECT_EQ(h.s.lap.partial, c.first_partial) << c.name;
    h.in.lap_count = c.next_count;
    h.in.current_lap_ms = c.next_cur;
    h.frame();
    EXPECT_EQ(h.s.lap.partial, c.next_partial) << c.name;
  }
}

TEST(LapDetection, JoinedLapFinishesAsPartial) {
  Harness h;
  h.drive(1, 40'000, 90'000, 90'000);
  h.in.lap_count = 2;
  h.in.current_lap_ms = 0;
  // The official time comes with the counter step itself, so the lap is complete after this one
  // frame, without a visible wait.
  h.in.last_lap_ms = 90'000;
  h.frame();
  ASSERT_EQ(h.s.laps.size(), 1u);
  EXPECT_EQ(h.s.laps[0].summary.invalidReason, "partial lap");
  EXPECT_FALSE(h.s.lap.partial);
}

TEST(LapDetection, GameTimerStillHighAfterTheStartAdvancesByFrameSteps) {
  Harness h;
  h.in.lap_count = 0;
  h.frame();
  h.in.lap_count = 1;
  h.in.current_lap_ms = 95'000;  // the timer of the previous run, not yet restarted
  for (int i = 0; i < 60; ++i) h.frame();
  // The 95,000 ms reading is ignored and each frame adds its own length instead, the starting
  // frame included: 60 frames make about 1,000 ms.
  EXPECT_NEAR(h.s.lap.elapsed_ms, 60 * kFrameMs, 1e-6);
  EXPECT_TRUE(h.s.awaiting_game_timer);
  // Once the timer reads something plausible for the time driven, its value is taken as it stands,
  // not added to the counted time.
  h.in.current_lap_ms = 1'100;
  h.frame();
  EXPECT_EQ(h.s.lap.elapsed_ms, 1'100);
  EXPECT_FALSE(h.s.awaiting_game_timer);
}

TEST(LapDetection, JumpDiscardsThePendingLapWithoutNotice) {
  Harness h;
  h.in.official_lap_identity_required = true;
  finish_first_lap(h, 60'000);
  ASSERT_TRUE(h.s.pending_lap);
  // The counter goes from 2 to 4 while lap 1 still waits for its official record.
  h.in.lap_count = 4;
  h.frame();
  EXPECT_FALSE(h.s.pending_lap);
  // Runs past the two-second limit, so a lap that was only hidden and not discarded would give its
  // notice here.
  for (int i = 0; i < 200; ++i) h.frame();
  EXPECT_TRUE(h.all<LapCompleted>().empty());
  EXPECT_TRUE(h.s.lap.partial);
}

TEST(LapDetection, RewindCutsTheLapBackOrRestartsIt) {
  Harness h;
  h.drive(1, 0, 63'000, 90'000);
  const std::size_t samples = h.s.lap.samples.size();
  h.in.current_lap_ms = 41'000;
  h.frame();
  EXPECT_EQ(h.s.lap.rewinds, 1u);
  EXPECT_EQ(h.s.lap.elapsed_ms, 41'000);
  EXPECT_LT(h.s.lap.samples.size(), samples);
  for (const auto& x : h.s.lap.samples) EXPECT_LE(x.t, 41'000.0f);
  // Each driving frame left one sample here, so the frame counter has to be cut back together with
  // the list, or later shares of the lap would be wrong.
  EXPECT_EQ(h.s.lap.driving_frames, h.s.lap.samples.size());
  // 41 s at 50 m/s make 2,050 m; the tolerance is one second of driving.
  EXPECT_NEAR(h.s.lap.distance_m, 50.0 * 41'000 / 1000, 50);

  // Back to 900 ms: the pending lap goes and a fresh, whole lap starts.
  Harness g;
  g.in.official_lap_identity_required = true;
  finish_first_lap(g, 60'000);
  g.drive(2, 0, 20'000, 60'000);
  ASSERT_TRUE(g.s.pending_lap == std::nullopt);   // timed out after 2 s already
  // Set by hand because the real one is gone after 20 s of driving. Its closing time is set to
  // now, so the timeout cannot be what removes it.
  g.s.pending_lap = session::live::PendingLap{};  // one still waiting
  g.s.pending_lap->closed_at_ms = g.engine_ms;
  g.in.current_lap_ms = 900;
  g.frame();
  EXPECT_FALSE(g.s.pending_lap);
  // A return this close to the start counts as a new lap, not as a rewind within the old one,
  // hence no rewind and no partial mark.
  EXPECT_EQ(g.s.lap.rewinds, 0u);
  EXPECT_FALSE(g.s.lap.partial);
  EXPECT_EQ(g.s.lap.elapsed_ms, 900);
}

TEST(LapDetection, OffTrackForThreeSecondsAndBackFarAwayRestartsThePartialLap) {
  // Both cases are off track equally long; only the distance to the old position decides, 120 m
  // against 10 m.
  for (const auto& [away_m, relocated] : {std::pair{120.0, true}, std::pair{10.0, false}}) {
    Harness h;
    h.drive(1, 0, 30'000, 90'000);
    const auto before = *h.in.position;
    h.in.on_track = false;
    for (int i = 0; i < 180; ++i) h.frame();  // 3 s
    h.in.on_track = true;
    h.in.position = std::array<float, 3>{before[0] + static_cast<float>(away_m), 0, before[2]};
    // The timer moves on by the same 3 s, so neither a rewind nor a jump in time can explain the
    // outcome.
    h.in.current_lap_ms = 33'000;
    h.frame();
    EXPECT_EQ(h.s.lap.relocated, relocated) << away_m;
    EXPECT_EQ(h.s.lap.partial, relocated) << away_m;
  }
}

TEST(LapDetection, FuelRiseAboveHalfAUnitRemovesTheLapsFuel) {
  // 0.6 lies above the half-unit limit and 0.4 below it. A larger rise means fuel was added, and
  // the level at the end no longer tells what the lap used.
  for (const auto& [rise, known] : {std::pair{0.6f, false}, std::pair{0.4f, true}}) {
    Harness h;
    h.drive(1, 0, 30'000, 60'000);
    h.in.fuel_level += rise;
    h.drive(1, 30'000, 60'000, 60'000);
    h.in.fuel_level -= 3;
    h.in.lap_count = 2;
    h.in.current_lap_ms = 0;
    h.in.last_lap_ms = 60'000;
    h.frame();
    ASSERT_EQ(h.s.laps.size(), 1u);
    EXPECT_EQ(h.s.laps[0].summary.fuelUsed.has_value(), known) << rise;
    if (known) {
      // A small rise is not corrected for: the lap's use is its start level less its end level,
      // here 3 - 0.4 = 2.6.
      EXPECT_NEAR(*h.s.laps[0].summary.fuelUsed, 3 - rise, 1e-5);
    }
  }
}

TEST(LapDetection, DriftAtThirtySixPercentInvalidatesTheLap) {
  struct Case {
    const char* name;
    double join_ms;
    bool game_invalid;    // the game's flag on every frame
    bool drift;           // 36 frames of every 100 slide
    bool flag_off_track;  // the flag on one frame in the pits halfway, on none else
    const char* reason;   // none: the lap is valid
  };
  // The first three laps slide equally often, so they show which reason wins: partial lap and the
  // game's flag both come before drift. The drift mark itself is set whatever the reason.
  const Case cases[] = {
      {"drift", 0, false, true, false, "drift"},
      {"partial first", 40'000, false, true, false, "partial lap"},
      {"game first", 0, true, true, false, "invalidated by the game"},
      // The game's flag counts only while driving, as a menu or the pits may show a stale one.
      {"game flag off track", 0, false, false, true, nullptr},
  };
  for (const Case& c : cases) {
    Harness h;
    h.in.lap_invalid = c.game_invalid;
    const double lap_ms = 100'000;
    h.in.lap_count = 1;
    int frame = 0;
    for (double t = c.join_ms; t < lap_ms; t += kFrameMs, ++frame) {
      h.in.current_lap_ms = t;
      h.place(t / lap_ms);
      // The slip is negative, so its size must count and not its sign. A lap of 100 s has about
      // 6,000 frames, of which 2,160 slide.
      h.in.body_slip_deg =
          c.drift && (frame % 100) < 36 ? std::optional<float>(-25.0f) : std::nullopt;
      // Adds one extra frame at the same lap time, then clears both inputs again so that the
      // driving frame below does not carry the flag.
      if (c.flag_off_track && frame == 3000) {
        h.in.on_track = false;
        h.in.lap_invalid = true;
        h.frame();
        h.in.on_track = true;
        h.in.lap_invalid = false;
      }
      h.frame();
    }
    h.in.lap_count = 2;
    h.in.current_lap_ms = 0;
    h.in.last_lap_ms = 100'000;
    h.frame();
    ASSERT_EQ(h.s.laps.size(), 1u) << c.name;
    EXPECT_EQ(h.s.laps[0].summary.drift, c.drift) << c.name;
    if (c.reason == nullptr) {
      EXPECT_EQ(h.s.laps[0].summary.invalidReason, std::nullopt) << c.name;
      EXPECT_TRUE(h.s.laps[0].summary.valid) << c.name;
    } else {
      EXPECT_EQ(h.s.laps[0].summary.invalidReason, c.reason) << c.name;
    }
  }
}

TEST(LapDetection, PedalThresholds) {
  struct Case {
    std::uint8_t throttle, brake;
    bool full, braking, coasting;
  };
  // Each limit is tested on both sides: full throttle starts at 250, braking at 6, and coasting
  // needs both pedals at 5 or less. Throttle 249 or 6 without brake falls into none of the three.
  const Case cases[] = {{250, 0, true, false, false}, {249, 0, false, false, false},
                        {0, 6, false, true, false},   {0, 5, false, false, true},
                        {5, 0, false, false, true},   {6, 0, false, false, false}};
  for (const Case& c : cases) {
    Harness h;
    h.in.throttle = c.throttle;
    h.in.brake = c.brake;
    h.frame();
    // Only one frame was run, so each counter is either 0 or 1.
    EXPECT_EQ(h.s.lap.full_throttle_frames, c.full ? 1u : 0u)
        << int{c.throttle} << "/" << int{c.brake};
    EXPECT_EQ(h.s.lap.braking_frames, c.braking ? 1u : 0u)
        << int{c.throttle} << "/" << int{c.brake};
    EXPECT_EQ(h.s.lap.coasting_frames, c.coasting ? 1u : 0u)
        << int{c.throttle} << "/" << int{c.brake};
  }
}

TEST(LapDetection, KeyAndCarChangesOnOneFrame) {
  // Both change from known values: one session, started with the car known before.
  Harness h;
  h.in.session_key = "a";
  h.in.car_code = 7;
  h.frame();
  h.notices.clear();
  h.in.session_key = "b";
  h.in.car_code = 8;
  const auto both = h.frame();
  ASSERT_EQ(both.size(), 1u);
  // The notice names car 7 although the frame already brings 8: the key change is handled with the
  // car known so far, and the car code is updated after it.
  EXPECT_EQ(std::get<SessionStarted>(both[0]).carCode, 7u);
  EXPECT_EQ(h.s.car_code, 8u);

  // A key together with the first car code (iRacing's first frame): the session started
  // once, with its car, not a second notice for the same session a moment later.
  Harness g;
  g.in.session_key = "a";
  g.in.car_code = 9;
  const auto first = g.frame();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(std::get<SessionStarted>(first[0]).carCode, 9u);
  EXPECT_EQ(std::get<SessionStarted>(first[0]).sessionId, g.s.session_id);

  // The first car code of a session already announced still names the car.
  Harness later;
  later.in.session_key = "a";
  later.frame();
  later.in.car_code = 9;
  const auto car = later.frame();
  // The second notice repeats the session's id, so a receiver must take it as news about the same
  // session and not as a new one.
  ASSERT_EQ(car.size(), 1u);
  EXPECT_EQ(std::get<SessionStarted>(car[0]).carCode, 9u);
  EXPECT_EQ(std::get<SessionStarted>(car[0]).sessionId, later.s.session_id);
}

// A game without a speed (NaN) must not turn the lap's distance into NaN.
TEST(LapDetection, SpeedThatIsNotANumberAddsNoDistance) {
  Harness h;
  for (int i = 0; i < 10; ++i) h.frame();
  h.in.speed = std::nanf("");
  h.frame();
  h.in.speed = 50;
  h.frame();
  // Ten frames before and one after the NaN add distance, the NaN frame adds none: 11 of 12.
  EXPECT_NEAR(h.s.lap.distance_m, 11 * 50 * kFrameMs / 1000, 1e-9);
  EXPECT_EQ(h.s.lap.max_speed, 50);
  // The frame without a speed still counts as driven.
  EXPECT_EQ(h.s.lap.driving_frames, 12u);
}

// Each new timing sample of a counting frame is recorded field for field from the frame's
// snapshot (the sample is filled in place in the lap's list); the lap fraction only where it
// is in force, off-track from the frame's alert.
TEST(LapDetection, SamplesTakeEveryFieldOfTheirFrame) {
  Harness h;
  h.drive(1, 0, 1'000, 90'000);
  // Nearly every input changes with i, so a field left over from the frame before or filled from
  // the wrong input shows up. The steps are small enough for the byte fields: the throttle ends at
  // 255 - 5 * 39 = 60.
  for (int i = 0; i < 40; ++i) {
    h.in.current_lap_ms = 1'000 + i * kFrameMs;
    h.place(i / 900.0);
    (*h.in.position)[1] = static_cast<float>(3.25 - i * 0.125);
    h.in.speed = static_cast<float>(40 + i * 0.37);
    h.in.rpm = static_cast<float>(6'000 + 13 * i);
    h.in.fuel_level = static_cast<float>(50 - i * 0.01);
    // The third tyre has no reading on purpose; NaN equals nothing, itself included, which is why
    // the comparison below accepts two NaNs as a match.
    h.in.tyre_temp = {70.5f + i, 71.25f, std::nanf(""), 69.0f - i};
    h.in.gear = static_cast<std::uint8_t>(3 + i % 3);
    h.in.throttle = static_cast<std::uint8_t>(255 - 5 * i);
    h.in.brake = static_cast<std::uint8_t>(i % 4 == 0 ? 120 : 0);
    // The fraction is in force only when it is both preferred and present: i = 2 records 0.02, i =
    // 1 is not preferred, and i = 10 is preferred but has none.
    h.in.prefer_lap_fraction = i % 2 == 0;
    h.in.lap_fraction = i % 5 == 0 ? std::nullopt : std::optional<double>(0.01 * i);
    h.values[normalized::channel_index("alerts.offTrackSurface")] = i % 6 == 0 ? 1 : 0;
    const std::size_t before = h.s.lap.samples.size();
    h.frame();
    // Has to hold before the last sample is read, or the checks would compare an older frame's
    // sample.
    ASSERT_EQ(h.s.lap.samples.size(), before + 1) << i;
    const model::LapSample& x = h.s.lap.samples.back();
    EXPECT_EQ(x.t, static_cast<float>(h.s.lap.elapsed_ms)) << i;
    EXPECT_EQ(x.x, (*h.in.position)[0]) << i;
    EXPECT_EQ(x.y, (*h.in.position)[1]) << i;
    EXPECT_EQ(x.z, (*h.in.position)[2]) << i;
    EXPECT_EQ(x.speed, h.in.speed) << i;
    EXPECT_EQ(x.rpm, h.in.rpm) << i;
    EXPECT_EQ(x.fuel, h.in.fuel_level) << i;
    for (std::size_t w = 0; w < 4; ++w)
      EXPECT_TRUE(x.tyre_temp[w] == h.in.tyre_temp[w] ||
                  (std::isnan(x.tyre_temp[w]) && std::isnan(h.in.tyre_temp[w])))
          << i;
    EXPECT_EQ(x.dist, static_cast<float>(h.s.lap.distance_m)) << i;
    EXPECT_EQ(x.off_track, i % 6 == 0) << i;
    EXPECT_EQ(x.gear, h.in.gear) << i;
    EXPECT_EQ(x.throttle, h.in.throttle) << i;
    EXPECT_EQ(x.brake, h.in.brake) << i;
    const bool fraction = h.in.prefer_lap_fraction && h.in.lap_fraction;
    ASSERT_EQ(x.lap_fraction.has_value(), fraction) << i;
    if (fraction) {
      EXPECT_EQ(*x.lap_fraction, static_cast<float>(*h.in.lap_fraction)) << i;
    }
  }
}

}  // namespace
}  // namespace varnell_test
