/*
 * Feeds hand-made observations to a RaceTracker and checks the events and periodic observations it
 * returns. Each call changes the tracker and gives back only what that call produced, so the tests
 * gather results across calls and sometimes look at the tracker's fields between them. The engine
 * clock drives visit lengths, gaps and the observation interval, while wall-clock times only stamp
 * the results. The cases follow a session from its start through pit visits, laps and standings to
 * its end, after which the tracker makes nothing more.
 */
#include "session/race/race_tracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/non_finite.h"

namespace varnell_core::session::race {
namespace {

using model::CarStanding;
using records::RaceUpdate;
using records::SessionEvent;
using records::SessionEventKind;

constexpr std::int64_t kStart = 1'767'225'600'000;  // the tracker's creation, Unix ms
using varnell_test::kNaN;

// An observation at engine clock `clock_ms`, its wall-clock time the start plus the clock.
RaceObservationInput at(double clock_ms, PitSignal signal = PitSignal::Unknown,
                        std::optional<double> speed = std::nullopt) {
  RaceObservationInput in;
  in.clock_ms = clock_ms;
  // Converting NaN or infinity to an integer is undefined behaviour, so an unusable clock gets the
  // start time itself.
  in.observed_at_ms = kStart + static_cast<std::int64_t>(std::isfinite(clock_ms) ? clock_ms : 0);
  in.pit_signal = signal;
  // A missing speed is passed as 0 with the flag off. The flag is what separates it from a car
  // standing still, which matters for the stationary time.
  in.speed_present = speed.has_value();
  in.speed = speed.value_or(0);
  return in;
}

// Turns the events into their texts in order, so one comparison checks the number, the kinds and
// the sequence, and a failure prints readable names.
std::vector<std::string> kinds(const RaceUpdate& u) {
  std::vector<std::string> out;
  for (const SessionEvent& e : u.events) out.emplace_back(records::session_event_kind_text(e.kind));
  return out;
}

// Runs the observations and gathers every event made, in order.
std::vector<SessionEvent> fold_all(RaceTracker& t, const std::vector<RaceObservationInput>& ins) {
  std::vector<SessionEvent> events;
  for (const auto& in : ins) {
    // Only the events are kept. Tests that need the periodic observation call
    // fold_race_observation themselves.
    auto u = fold_race_observation(t, in);
    events.insert(events.end(), u.events.begin(), u.events.end());
  }
  return events;
}

// Wraps the gathered events in an update without an observation, so that both overloads share one
// conversion.
std::vector<std::string> kinds(const std::vector<SessionEvent>& events) {
  return kinds(RaceUpdate{events, std::nullopt});
}

records::LapSummary lap(std::int32_t number, std::string id) {
  records::LapSummary s;
  s.number = number;
  s.lapId = std::move(id);
  return s;
}

CarStanding car(std::uint32_t position, std::string name) {
  CarStanding c;
  c.position = position;
  c.name = std::move(name);
  return c;
}

TEST(RaceTracker, FirstObservationStartsTheSessionAndObservationsFollowTheClock) {
  RaceTracker t(kStart);
  auto in = at(100);
  in.lap = 2;
  in.position = 4;
  auto first = fold_race_observation(t, in);
  ASSERT_EQ(kinds(first), std::vector<std::string>{"sessionStarted"});
  const SessionEvent& started = first.events[0];
  EXPECT_EQ(started.atMs, kStart);  // the tracker's creation, not the frame's time
  EXPECT_EQ(started.lap, 2);
  EXPECT_EQ(started.position, 4u);
  EXPECT_TRUE(started.complete);
  EXPECT_EQ(started.id.size(), 36u);
  ASSERT_TRUE(first.observation);
  EXPECT_EQ(first.observation->observedAtMs, kStart + 100);
  EXPECT_EQ(first.observation->position, 4u);
  EXPECT_FALSE(first.observation->pitSignalAvailable);
  EXPECT_FALSE(first.observation->isFinal);
  EXPECT_EQ(first.observation->provenance, "normalizedTelemetry");

  // The interval runs from the last observation, made at clock 100. The calls in between add up:
  // 1,000 ms here, 4,999 at the next call, and 5,000 at clock 5,100, where one is due.
  EXPECT_TRUE(fold_race_observation(t, at(1100)).empty());  // +1000 ms: nothing
  EXPECT_TRUE(fold_race_observation(t, at(5099)).empty());  // +4999 ms: still nothing
  auto later = fold_race_observation(t, at(5100));          // +5000 ms: one observation
  EXPECT_TRUE(later.events.empty());
  ASSERT_TRUE(later.observation);
  EXPECT_EQ(later.observation->observedAtMs, kStart + 5100);
}

// The first step adds 4,000. Going back to 1,000 adds nothing and clears the clock, so 1,999 only
// sets a new starting point. Then 2,998 adds 999 and 2,999 the last 1. If the 999 ms from 1,000 to
// 1,999 had counted, the observation would have come too early.
TEST(RaceTracker, ObservationsCountOnlyForwardClockSteps) {
  RaceTracker t(kStart);
  fold_race_observation(t, at(10'000));
  fold_race_observation(t, at(14'000));
  fold_race_observation(t, at(1'000));  // back: not counted, and the clock starts over
  fold_race_observation(t, at(1'999));  // the first step after it is not counted either
  EXPECT_DOUBLE_EQ(t.clock_total_ms, 4000);
  EXPECT_TRUE(fold_race_observation(t, at(2'998)).empty());      // 4999 in all
  EXPECT_TRUE(fold_race_observation(t, at(2'999)).observation);  // 5000 in all
}

// The change from Out to In at 10,000 opens the visit and the change back at 12,000 closes it, so
// it lasts 2,000 ms. The step of 1,800 ms before the exit is still short enough not to count as a
// gap.
TEST(RaceTracker, MeasuresAPitVisit) {
  RaceTracker t(kStart);
  const auto events = fold_all(t, {at(9'900, PitSignal::Out), at(10'000, PitSignal::In, 20.0),
                                   at(10'100, PitSignal::In, 0.5), at(10'200, PitSignal::In, 0.5),
                                   at(12'000, PitSignal::Out)});
  ASSERT_EQ(kinds(events), (std::vector<std::string>{"sessionStarted", "pitEntry", "pitExit"}));
  EXPECT_EQ(events[1].atMs, kStart + 10'000);
  // When the car enters, the length is not known yet, so the entry is marked incomplete and has no
  // duration.
  EXPECT_FALSE(events[1].complete);
  EXPECT_FALSE(events[1].durationMs);
  const SessionEvent& exit = events[2];
  EXPECT_EQ(exit.atMs, kStart + 12'000);
  // The step from 10,000 starts at 20 m/s and the exit frame has no speed, so neither adjoining
  // step counts; only 10,100 to 10,200 does.
  EXPECT_EQ(exit.durationMs, 2000.0);
  // Only the last step in the pit had both speeds at or below 1.0 m/s.
  EXPECT_EQ(exit.stationaryMs, 100.0);
  EXPECT_TRUE(exit.complete);
  EXPECT_FALSE(t.pit_visit);
  EXPECT_TRUE(t.pit_signal_available);
}

TEST(RaceTracker, AVisitWithoutUsableSpeedsHasNoStationaryTime) {
  // No speed, NaN, negative and above 150 m/s are all unusable.
  RaceTracker t(kStart);
  auto nan_speed = at(1'200, PitSignal::In);
  nan_speed.speed_present = true;
  nan_speed.speed = kNaN;
  const auto events = fold_all(t, {at(1'000, PitSignal::Out), at(1'100, PitSignal::In), nan_speed,
                                   at(1'300, PitSignal::In, -1.0), at(1'400, PitSignal::In, 150.5),
                                   at(3'000, PitSignal::Out)});
  ASSERT_EQ(kinds(events), (std::vector<std::string>{"sessionStarted", "pitEntry", "pitExit"}));
  EXPECT_EQ(events[2].durationMs, 1900.0);
  // No value is different from 0: it says the stop could not be measured, not that the car kept
  // moving. The duration needs only the clock and is still 3,000 - 1,100.
  EXPECT_EQ(events[2].stationaryMs, std::nullopt);
}

// The frame at 1,100 has no speed, so nothing counts until 1,200. The 500 ms to 1,700 count, and
// the last 100 ms do not, because the exit frame has no speed either.
TEST(RaceTracker, StationaryTimeStartsWithTheFirstUsableSpeed) {
  RaceTracker t(kStart);
  const auto events = fold_all(
      t, {at(1'000, PitSignal::Out), at(1'100, PitSignal::In), at(1'200, PitSignal::In, 0.0),
          at(1'700, PitSignal::In, 0.0), at(1'800, PitSignal::Out)});
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2].stationaryMs, 500.0);
}

TEST(RaceTracker, AClockGapInterruptsTheVisit) {
  RaceTracker t(kStart);
  // The jump from 1,200 to 3,700 is 2,500 ms, too long to know what happened in between. The visit
  // closes with the 100 ms measured before it, and the gap adds nothing although both speeds were
  // low.
  auto events = fold_all(t, {at(1'000, PitSignal::Out), at(1'100, PitSignal::In, 0.2),
                             at(1'200, PitSignal::In, 0.2), at(3'700, PitSignal::In, 0.2)});
  ASSERT_EQ(kinds(events),
            (std::vector<std::string>{"sessionStarted", "pitEntry", "pitInterrupted"}));
  EXPECT_EQ(events[2].atMs, kStart + 3'700);
  EXPECT_EQ(events[2].stationaryMs, 100.0);
  EXPECT_FALSE(events[2].complete);
  // Still in the pit lane, then out: no exit follows.
  EXPECT_TRUE(fold_all(t, {at(3'800, PitSignal::In), at(3'900, PitSignal::Out)}).empty());
  // The next entry needs an out-of-pit state first: it is there now.
  EXPECT_EQ(kinds(fold_all(t, {at(4'000, PitSignal::In)})), std::vector<std::string>{"pitEntry"});
}

// An entry is a change from Out to In. Here the first signal is already In, so the start of the
// stay is unknown: no visit opens, and the later Out has none to close.
TEST(RaceTracker, AGapRightAfterFirstSeenInThePitMakesNoEntry) {
  RaceTracker t(kStart);
  const auto events = fold_all(t, {at(1'000, PitSignal::In), at(1'100, PitSignal::In),
                                   at(1'200, PitSignal::Out), at(1'300, PitSignal::Out)});
  EXPECT_EQ(kinds(events), std::vector<std::string>{"sessionStarted"});
}

TEST(RaceTracker, TheClockGoingBackInterruptsAndSkipsThePitUpdate) {
  RaceTracker t(kStart);
  fold_all(t, {at(5'000, PitSignal::Out), at(5'100, PitSignal::In, 0.0)});
  ASSERT_TRUE(t.pit_visit);
  // The signal says Out, yet this is an interruption and not an exit, since a length measured
  // across a clock that went back would mean nothing.
  auto back = fold_race_observation(t, at(4'000, PitSignal::Out));
  EXPECT_EQ(kinds(back), std::vector<std::string>{"pitInterrupted"});
  // One usable speed was seen but no full step, so the time is 0 and not missing.
  EXPECT_EQ(back.events[0].stationaryMs, 0.0);
  // The skipped update left the signal unknown and the clock to restart from here.
  EXPECT_EQ(t.last_pit_signal, PitSignal::Unknown);
  EXPECT_FALSE(t.last_clock_ms);
  // With the signal unknown, this Out is no change from In and makes no event; it only starts the
  // clock again.
  EXPECT_TRUE(fold_all(t, {at(4'100, PitSignal::Out)}).empty());
  EXPECT_EQ(t.last_clock_ms, 4'100.0);
}

TEST(RaceTracker, AnUnusableClockInterruptsTheVisit) {
  // Each of these clocks closes the open visit and clears the remembered clock, so that no later
  // step is measured from a value that cannot be subtracted.
  for (double clock : {kNaN, -1.0, std::numeric_limits<double>::infinity()}) {
    RaceTracker t(kStart);
    fold_all(t, {at(100, PitSignal::Out), at(200, PitSignal::In)});
    auto u = fold_race_observation(t, at(clock, PitSignal::In));
    EXPECT_EQ(kinds(u), std::vector<std::string>{"pitInterrupted"}) << clock;
    EXPECT_FALSE(t.last_clock_ms);
  }
  RaceTracker t(kStart);  // negative zero is a usable clock
  fold_race_observation(t, at(-0.0, PitSignal::Out));
  // Negative zero equals 0.0 and is not below it, so a check for negative clocks lets it through.
  EXPECT_EQ(t.last_clock_ms, 0.0);
}

TEST(RaceTracker, AnUnknownSignalInterruptsTheVisit) {
  EXPECT_EQ(pit_signal_of(0.0), PitSignal::Out);
  EXPECT_EQ(pit_signal_of(-0.0), PitSignal::Out);
  EXPECT_EQ(pit_signal_of(1.0), PitSignal::In);
  EXPECT_EQ(pit_signal_of(kNaN), PitSignal::Unknown);  // a missing channel
  RaceTracker t(kStart);
  // The value 0.5 is neither 0 nor 1 and becomes Unknown, which closes the visit at 300. The Out
  // that follows finds no visit and makes no exit.
  const auto events = fold_all(t, {at(100, pit_signal_of(0)), at(200, pit_signal_of(1)),
                                   at(300, pit_signal_of(0.5)), at(400, pit_signal_of(0))});
  EXPECT_EQ(kinds(events),
            (std::vector<std::string>{"sessionStarted", "pitEntry", "pitInterrupted"}));
  EXPECT_FALSE(events[2].stationaryMs);
  EXPECT_EQ(events[2].atMs, kStart + 300);
}

TEST(RaceTracker, EventsOfOneCallComeInTheOrderMade) {
  // A tracker handed over with a visit open (state set by hand): the first observation
  // starts the session, then its clock gap interrupts the visit.
  RaceTracker t(kStart);
  // The visit was entered at clock 0 and has no stationary time yet. With the last clock also at
  // 0, the next observation at 2,001 is a step long enough to be a gap.
  t.pit_visit = PitVisit{0, std::nullopt};
  t.last_pit_signal = PitSignal::In;
  t.last_clock_ms = 0;
  auto u = fold_race_observation(t, at(2'001, PitSignal::Out));
  EXPECT_EQ(kinds(u), (std::vector<std::string>{"sessionStarted", "pitInterrupted"}));
  // A gap still takes in the new signal, unlike a clock going back, which leaves it Unknown.
  EXPECT_EQ(t.last_pit_signal, PitSignal::Out);  // the pit update ran after the gap
}

TEST(RaceTracker, OneLapCompletedPerLapId) {
  RaceTracker t(kStart);
  // A completed lap makes its event without any observation before it, and it does not start the
  // session: the only event is lapCompleted.
  auto first = race_lap_completed(t, kStart + 90'000, lap(1, "lap-a"));
  ASSERT_EQ(kinds(first), std::vector<std::string>{"lapCompleted"});
  EXPECT_EQ(first.events[0].lap, 1);
  EXPECT_EQ(first.events[0].lapId, "lap-a");
  EXPECT_EQ(first.events[0].atMs, kStart + 90'000);
  EXPECT_TRUE(first.events[0].complete);
  EXPECT_FALSE(first.observation);
  EXPECT_TRUE(race_lap_completed(t, kStart + 91'000, lap(1, "lap-a")).empty());
  // Empty ids are never repeats.
  auto a = race_lap_completed(t, kStart + 92'000, lap(2, ""));
  auto b = race_lap_completed(t, kStart + 93'000, lap(2, ""));
  ASSERT_EQ(a.events.size(), 1u);
  ASSERT_EQ(b.events.size(), 1u);
  // An empty id becomes a missing lapId in the event. The two events still have ids of their own,
  // so they can be told apart.
  EXPECT_EQ(a.events[0].lapId, std::nullopt);
  EXPECT_NE(a.events[0].id, b.events[0].id);
}

TEST(RaceTracker, ALapNumberedZeroKeepsTheCurrentLap) {
  RaceTracker t(kStart);
  race_lap_completed(t, kStart, lap(3, "x"));
  auto zero = race_lap_completed(t, kStart + 1, lap(0, "y"));
  ASSERT_EQ(zero.events.size(), 1u);
  // The event repeats the number it was given, but 0 does not become the tracker's current lap.
  // The closing event therefore reports lap 3.
  EXPECT_EQ(zero.events[0].lap, 0);
  EXPECT_EQ(t.current_lap, 3);
  auto later = race_session_ended(t, kStart + 2);
  EXPECT_EQ(later.events[0].lap, 3);
}

TEST(RaceTracker, LapsAndPositionsOutOfRangeKeepTheCurrentOnes) {
  struct Case {
    std::optional<std::int32_t> lap;
    std::optional<std::uint32_t> position;
    const char* why;
  };
  // Laps are taken from 1 to 1,000,000 and positions from 1 to 1,000. A value outside is treated
  // like a missing one: the last good one stays and the frame itself is still processed.
  const Case cases[] = {
      {0, 0u, "lap 0, position 0"},
      {1'000'001, 1001u, "one above each range"},
      {-5, std::nullopt, "negative lap, no position"},
  };
  for (const Case& c : cases) {
    RaceTracker t(kStart);
    auto in = at(0);
    in.lap = 7;
    in.position = 2;
    fold_race_observation(t, in);
    // A clock 5,000 ms later makes an observation due, which is what shows the kept position from
    // outside the tracker.
    auto next = at(5'000);
    next.lap = c.lap;
    next.position = c.position;
    auto u = fold_race_observation(t, next);
    EXPECT_EQ(t.current_lap, 7) << c.why;
    EXPECT_EQ(t.current_position, 2u) << c.why;
    ASSERT_TRUE(u.observation) << c.why;
    EXPECT_EQ(u.observation->position, 2u) << c.why;
  }
  // The upper limits themselves are accepted.
  RaceTracker t(kStart);
  auto edge = at(0);
  edge.lap = 1'000'000;
  edge.position = 1000;
  fold_race_observation(t, edge);
  EXPECT_EQ(t.current_lap, 1'000'000);
  EXPECT_EQ(t.current_position, 1000u);
}

TEST(RaceTracker, CleansTheStandingsAndKeepsTheLastNonEmptyList) {
  RaceTracker t(kStart);
  CarStanding leader = car(1, "A");
  // A gap of 0 is a real figure for the leader and has to survive the cleaning, unlike the
  // negative one below.
  leader.gapMs = 0.0;
  leader.lastLapMs = 90'000.0;
  CarStanding second = car(2, "B");
  second.gapMs = -3.0;
  second.bestLapMs = kNaN;
  second.intervalMs = std::numeric_limits<double>::infinity();
  second.lastLapMs = 91'000.5;
  auto in = at(0);
  // A car whose position is above 1000 is removed whole, while a car with bad figures loses just
  // those figures. Three cars go in and two come out, in the same order.
  in.standings = std::vector<CarStanding>{leader, car(1001, "far"), second};
  auto u = fold_race_observation(t, in);
  ASSERT_TRUE(u.observation);
  // This refers into `u`, so `u` has to stay unchanged until the last comparison of the test.
  const auto& kept = u.observation->standings;
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0], leader);
  EXPECT_EQ(kept[1].name, "B");
  EXPECT_FALSE(kept[1].gapMs);  // -3 removed, the car kept
  EXPECT_FALSE(kept[1].bestLapMs);
  EXPECT_FALSE(kept[1].intervalMs);
  EXPECT_EQ(kept[1].lastLapMs, 91'000.5);

  // Each further frame comes 5,000 ms after the last, since without an observation there would be
  // no list to look at.
  auto all_far = at(5'000);  // every car above 1000: the kept list stays
  all_far.standings = std::vector<CarStanding>{car(1001, "x"), car(4'000'000'000u, "y")};
  auto v = fold_race_observation(t, all_far);
  ASSERT_TRUE(v.observation);
  EXPECT_EQ(v.observation->standings, kept);
  auto empty = at(10'000);  // an empty list too
  empty.standings = std::vector<CarStanding>{};
  EXPECT_EQ(fold_race_observation(t, empty).observation->standings, kept);
}

TEST(RaceTracker, EndingWithAnOpenVisit) {
  RaceTracker t(kStart);
  auto in = at(100, PitSignal::Out);
  in.position = 5;
  fold_all(t, {in, at(200, PitSignal::In, 0.0), at(300, PitSignal::In, 0.0)});
  // The end brings its own wall-clock time, used for both events. The visit is closed first so
  // that its interruption comes before the end of the session.
  auto end = race_session_ended(t, kStart + 60'000);
  ASSERT_EQ(kinds(end), (std::vector<std::string>{"pitInterrupted", "sessionEnded"}));
  EXPECT_EQ(end.events[0].atMs, kStart + 60'000);
  // Only the step from 200 to 300 was measured. The time between the last frame and the end is not
  // added, as no speed is known for it.
  EXPECT_EQ(end.events[0].stationaryMs, 100.0);
  EXPECT_EQ(end.events[1].position, 5u);
  EXPECT_TRUE(end.events[1].complete);
  // The last observation, however recent the previous one.
  ASSERT_TRUE(end.observation);
  // The final observation describes the last frame seen, so it has that frame's time, not the time
  // of the end.
  EXPECT_EQ(end.observation->observedAtMs, kStart + 300);
  EXPECT_TRUE(end.observation->pitSignalAvailable);
  // Ending twice is harmless: the second call finds the session ended and makes nothing.
  EXPECT_TRUE(race_session_ended(t, kStart + 61'000).empty());
  // After the end, observations and laps make nothing.
  EXPECT_TRUE(fold_race_observation(t, at(10'000)).empty());
  EXPECT_TRUE(race_lap_completed(t, kStart + 62'000, lap(9, "late")).empty());
}

TEST(RaceTracker, EndingWithoutObservations) {
  RaceTracker t(kStart);
  auto end = race_session_ended(t, kStart + 5);
  EXPECT_EQ(kinds(end), std::vector<std::string>{"sessionEnded"});
  // Nothing was ever observed, so there is no state to report, but the end is still recorded.
  EXPECT_FALSE(end.observation);
}

TEST(RaceTracker, TimingBreak) {
  RaceTracker t(kStart);
  EXPECT_TRUE(race_timing_break(t, kStart).empty());  // no visit: empty
  // Opens a visit, so that the next break has something to interrupt.
  fold_all(t, {at(100, PitSignal::Out), at(200, PitSignal::In)});
  auto u = race_timing_break(t, kStart + 250);
  EXPECT_EQ(kinds(u), std::vector<std::string>{"pitInterrupted"});
  EXPECT_EQ(u.events[0].atMs, kStart + 250);
  EXPECT_FALSE(u.observation);
  // The break also forgets the clock and the signal, so that no step or pit change is measured
  // across it.
  EXPECT_FALSE(t.last_clock_ms);
  EXPECT_EQ(t.last_pit_signal, PitSignal::Unknown);
  // Also after the end (the visit was already closed by it, so nothing to interrupt).
  race_session_ended(t, kStart + 300);
  EXPECT_TRUE(race_timing_break(t, kStart + 400).empty());
}

TEST(RaceTracker, ANegativeVisitLengthIsAnInterruption) {
  // The entry clock is only compared with the exit clock; a NaN clock at the exit never
  // reaches the update, so the negative case comes from a hand-made visit.
  RaceTracker t(kStart);
  fold_all(t, {at(100, PitSignal::Out), at(200, PitSignal::In)});
  // Moves the entry past the exit: 300 - 1,000 would be a length of -700 ms. The visit is reported
  // as interrupted instead of as an exit with a negative duration.
  t.pit_visit->entry_clock_ms = 1'000;
  auto u = fold_race_observation(t, at(300, PitSignal::Out));
  EXPECT_EQ(kinds(u), std::vector<std::string>{"pitInterrupted"});
}

}  // namespace
}  // namespace varnell_core::session::race
