#include <gtest/gtest.h>

#include "live_session_harness.h"

namespace varnell_test {
namespace {

using session::live::LapRecord;
using session::records::LapCompleted;
using session::records::TrackIdentified;
using session::records::TrackLearned;

// Laps on the circle, each finalised at once with the game's time.
void run_laps(Harness& h, int laps, double lap_ms, double radius = kCircleRadiusM) {
  for (int lap = 1; lap <= laps; ++lap) {
    h.in.lap_count = lap;
    for (double t = 0; t < lap_ms; t += kFrameMs) {
      h.in.current_lap_ms = t;
      h.place(t / lap_ms, radius);
      h.frame();
    }
    h.in.lap_count = lap + 1;
    h.in.current_lap_ms = 0;
    h.in.last_lap_ms = static_cast<std::int32_t>(lap_ms) + lap;  // a new time each lap
    h.place(0, radius);
    h.frame();
  }
}

TEST(LapCompletion, ShortValidLapBecomesTooShortAndAnInvalidOneKeepsItsReason) {
  for (const auto& [join, reason] :
       {std::pair{0.0, "too short"}, std::pair{1'600.0, "partial lap"}}) {
    Harness h;
    h.drive(1, join, 4'800, 4'800);
    h.in.lap_count = 2;
    h.in.current_lap_ms = 0;
    h.in.last_lap_ms = 4'800;
    h.frame();
    ASSERT_EQ(h.s.laps.size(), 1u);
    EXPECT_FALSE(h.s.laps[0].summary.valid);
    EXPECT_EQ(h.s.laps[0].summary.invalidReason, reason);
  }
}

TEST(LapCompletion, FirstValidLapLearnsTheTrackOnceAndTheNextGivesNoNotice) {
  Harness h;
  run_laps(h, 2, 30'000);
  ASSERT_EQ(h.all<LapCompleted>().size(), 2u);
  const auto learned = h.all<TrackLearned>();
  ASSERT_EQ(learned.size(), 1u);
  EXPECT_EQ(learned[0].name, "Unknown Track");
  EXPECT_TRUE(h.all<TrackIdentified>().empty());
  // Order: the lap, then its track.
  EXPECT_TRUE(std::holds_alternative<LapCompleted>(h.notices[0]));
  EXPECT_TRUE(std::holds_alternative<TrackLearned>(h.notices[1]));
  ASSERT_NE(h.s.identified_track(), nullptr);
  EXPECT_FALSE(h.s.probable());
  EXPECT_EQ(h.s.track_library->tracks().size(), 1u);
  EXPECT_EQ(session::live::current_track_name(h.s), "Unknown Track");
  // The analysis carries the lap's id; the two newest laps keep their traces.
  ASSERT_TRUE(h.s.laps[0].analysis);
  EXPECT_EQ(h.s.laps[0].analysis->lapId, h.s.laps[0].summary.lapId);
}

TEST(LapCompletion, ProbableTrackThatTheLapDoesNotMatchIsDropped) {
  // A learned circle of 200 m; the car drives one of 400 m around the same centre.
  Harness learn;
  run_laps(learn, 1, 30'000);
  ASSERT_EQ(learn.s.track_library->tracks().size(), 1u);
  track::library::TrackLibrary library(std::nullopt, learn.s.track_library->tracks());
  Harness h(std::move(library));
  // Identified by position on the small circle (240 hits on every second frame).
  h.in.lap_count = 1;
  for (double t = 0; !h.s.identified_track() && t < 30'000; t += kFrameMs) {
    h.in.current_lap_ms = t;
    h.place(t / 30'000);
    h.frame();
  }
  ASSERT_NE(h.s.identified_track(), nullptr);
  EXPECT_TRUE(h.s.probable());
  EXPECT_EQ(session::live::current_track_name(h.s), "Unknown Track (?)");
  ASSERT_EQ(h.all<TrackIdentified>().size(), 1u);
  EXPECT_TRUE(h.all<TrackIdentified>()[0].probable);
  // The lap then goes round the big circle.
  for (double t = 0; t < 60'000; t += kFrameMs) {
    h.in.current_lap_ms = t;
    h.place(t / 60'000, 400);
    h.frame();
  }
  h.notices.clear();
  h.in.lap_count = 2;
  h.in.current_lap_ms = 0;
  h.in.last_lap_ms = 60'000;
  h.frame();
  // The guess goes; the lap matches nothing else and learns a new track.
  EXPECT_EQ(h.all<TrackLearned>().size(), 1u);
  EXPECT_EQ(h.s.track_library->tracks().size(), 2u);
  ASSERT_NE(h.s.identified_track(), nullptr);
  EXPECT_FALSE(h.s.probable());
}

TEST(LapCompletion, OnlyTheTwoNewestLapsKeepTheirTraces) {
  Harness h;
  run_laps(h, 4, 8'000);
  ASSERT_EQ(h.s.laps.size(), 4u);
  EXPECT_FALSE(h.s.laps[0].trace);
  EXPECT_FALSE(h.s.laps[1].trace);
  EXPECT_TRUE(h.s.laps[2].trace);
  EXPECT_TRUE(h.s.laps[3].trace);
  for (const LapRecord& r : h.s.laps) EXPECT_TRUE(r.summary.hasTrace);
  auto detail = session::live::take_lap_detail(h.s, h.s.laps[3].summary.lapId);
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->second.lapId, h.s.laps[3].summary.lapId);
  EXPECT_FALSE(h.s.laps[3].trace);
  EXPECT_FALSE(session::live::take_lap_detail(h.s, h.s.laps[3].summary.lapId));
  EXPECT_FALSE(session::live::take_lap_detail(h.s, "no such lap"));
}

// The engine stores a lap from its notice alone: the notice carries the lap's samples, its
// trace and the trace's analysis as the session holds them once the lap is complete.
TEST(LapCompletion, TheNoticeCarriesTheLapsSamplesTraceAndAnalysis) {
  Harness h;
  run_laps(h, 3, 8'000);
  const auto completed = h.all<LapCompleted>();
  ASSERT_EQ(completed.size(), 3u);
  for (std::size_t i = 0; i < completed.size(); ++i) {
    const LapCompleted& notice = completed[i];
    EXPECT_EQ(notice.lap.lapId, h.s.laps[i].summary.lapId);
    ASSERT_TRUE(notice.samples);
    EXPECT_FALSE(notice.samples->empty());
    ASSERT_TRUE(notice.detail);
    EXPECT_EQ(notice.detail->second.lapId, notice.lap.lapId);
    EXPECT_FALSE(notice.detail->first.time.empty());
  }
  // The newest lap: the very values the session keeps.
  const LapRecord& newest = h.s.laps.back();
  ASSERT_TRUE(newest.samples && newest.trace && newest.analysis);
  EXPECT_EQ(completed.back().samples->size(), newest.samples->size());
  EXPECT_EQ(completed.back().detail->first.time, newest.trace->time);
  EXPECT_EQ(completed.back().detail->second, *newest.analysis);
}

TEST(LapCompletion, SamplesKeptForTheBestTheReferenceAndTheTwelveNewest) {
  Harness h;
  // Laps 1..15; lap 2 selected as reference; lap 9 (among the 12 newest) the best.
  h.s.reference.selected_lap = session::live::SelectedLap{2, std::nullopt};
  for (int lap = 1; lap <= 15; ++lap) {
    const double lap_ms = lap == 9 ? 5'500 : 6'000;
    h.in.lap_count = lap;
    for (double t = 0; t < lap_ms; t += kFrameMs) {
      h.in.current_lap_ms = t;
      h.place(t / lap_ms);
      h.frame();
    }
    h.in.lap_count = lap + 1;
    h.in.current_lap_ms = 0;
    h.in.last_lap_ms = static_cast<std::int32_t>(lap_ms) + lap;
    h.frame();
  }
  ASSERT_EQ(h.s.laps.size(), 15u);
  for (const LapRecord& r : h.s.laps) {
    const int n = r.summary.number;
    const bool kept = n == 2 || n >= 4;
    EXPECT_EQ(r.samples.has_value(), kept) << n;
    EXPECT_EQ(r.summary.hasSamples, kept) << n;
  }
}

}  // namespace
}  // namespace varnell_test
