#include "track/learning/track_learner.h"

#include <gtest/gtest.h>

#include <cmath>

#include "circuit.h"
#include "track/learning/memory_track_store.h"

namespace model = varnell_core::model;

namespace learning = varnell_core::track::learning;
namespace geo = varnell_core::track::geometry;
using geo::Point;
using learning::TrackEvent;
using Kind = learning::TrackEvent::Kind;

namespace {

// Deterministic ids and clock.
learning::TrackLearner::Services fixed_services() {
  auto counter = std::make_shared<int>(0);
  return {[counter] { return "track-" + std::to_string(++*counter); },
          [] { return std::int64_t{1'765'800'000'000}; }};
}

learning::TrackFrameInput frame_at(Point p, bool allowed = true) {
  learning::TrackFrameInput f;
  f.position = p;
  f.identification_allowed = allowed;
  return f;
}

std::optional<TrackEvent> complete(learning::TrackLearner& l, const std::vector<Point>& lap,
                                   bool valid = true) {
  return l.on_lap_completed({valid, lap});
}

// Drives `frames` frames along the circuit at about 1 m a frame, kerbs under the left wheels.
std::optional<TrackEvent> drive(learning::TrackLearner& l, int frames, bool allowed = true,
                                int first = 0) {
  std::optional<TrackEvent> event;
  const auto lap = varnell_test::circuit_lap();
  for (int i = first; i < first + frames; ++i) {
    auto f = frame_at(lap[i % lap.size()], allowed);
    f.surfaces = {2, 1, 2, 1};
    f.wheel_frame = true;
    if (auto e = l.on_frame(f)) event = e;
  }
  return event;
}

class TrackLearnerTest : public ::testing::Test {
 protected:
  learning::MemoryTrackStore store;
  const std::vector<Point> lap = varnell_test::circuit_lap();
};

TEST_F(TrackLearnerTest, FirstCleanLapTeachesANewTrack) {
  learning::TrackLearner l(store, fixed_services());
  auto f = frame_at(lap[0]);
  f.hint = model::TrackHint{"demo:ring", "  Demo Ring  "};
  l.on_frame(f);
  drive(l, 600, /*allowed=*/true, 1);
  const auto event = complete(l, lap);
  ASSERT_TRUE(event);
  EXPECT_EQ(*event, (TrackEvent{Kind::Learned, "track-1", "Demo Ring", false}));
  ASSERT_EQ(store.tracks().size(), 1u);
  const auto& t = store.tracks()[0];
  EXPECT_EQ(t.gameTrack, "demo:ring");
  EXPECT_EQ(t.created, 1'765'800'000'000);
  EXPECT_EQ(t.sampleCount, lap.size());
  EXPECT_TRUE(geo::validate_track(t));
  EXPECT_NEAR(t.lengthM, geo::track_line_lengths(lap).total_length(), 15);
  // The lap's surface marks went into the new track at once.
  EXPECT_EQ(t.surfaceLaps, 1u);
  EXPECT_FALSE(t.surface.empty());
  ASSERT_TRUE(l.current_track());
  EXPECT_FALSE(l.current_is_probable());
  EXPECT_TRUE(l.lap_surfaces().empty());

  // The next lap matches the confirmed track: nothing reported, nothing new learned.
  EXPECT_FALSE(complete(l, varnell_test::circuit_lap(2900, 1.0, {3, -2})));
  EXPECT_EQ(store.tracks().size(), 1u);
}

TEST_F(TrackLearnerTest, InvalidOrEmptyLapsTeachNothing) {
  learning::TrackLearner l(store, fixed_services());
  EXPECT_FALSE(complete(l, lap, /*valid=*/false));
  EXPECT_FALSE(complete(l, {}));
  EXPECT_TRUE(store.tracks().empty());
}

TEST_F(TrackLearnerTest, LearningNeedsTwentyCleanedPoints) {
  learning::TrackLearner l(store, fixed_services());
  ASSERT_EQ(geo::smooth_track_line(varnell_test::polygon(19), 2, 30, 0.6).size(), 19u);
  EXPECT_FALSE(complete(l, varnell_test::polygon(19)));
  EXPECT_TRUE(store.tracks().empty());
  const auto event = complete(l, varnell_test::polygon(20));
  ASSERT_TRUE(event);
  EXPECT_EQ(event->kind, Kind::Learned);
}

TEST_F(TrackLearnerTest, NewSessionIdentifiesByPositionThenConfirmsByLap) {
  {
    learning::TrackLearner first(store, fixed_services());
    complete(first, lap);
  }
  ASSERT_EQ(store.tracks().size(), 1u);
  learning::TrackLearner l(store, fixed_services());
  // 240 hits on every second frame: frame 479 is not enough, frame 480 identifies.
  EXPECT_FALSE(drive(l, 479));
  const auto found = drive(l, 1, true, 479);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, (TrackEvent{Kind::Identified, "track-1", "Unknown Track", true}));
  EXPECT_TRUE(l.current_is_probable());
  // An invalid lap leaves a probable track as it is, and a probable track takes no surfaces.
  const auto saves = store.saves();
  EXPECT_FALSE(complete(l, lap, /*valid=*/false));
  EXPECT_EQ(store.saves(), saves);
  EXPECT_TRUE(l.current_is_probable());
  // The next lap confirms it, and the confirmed track takes that lap's surfaces.
  drive(l, 100);
  const auto confirmed = complete(l, varnell_test::circuit_lap(3100));
  ASSERT_TRUE(confirmed);
  EXPECT_EQ(*confirmed, (TrackEvent{Kind::Identified, "track-1", "Unknown Track", false}));
  EXPECT_FALSE(l.current_is_probable());
  EXPECT_EQ(store.tracks()[0].surfaceLaps, 1u);
}

// Only every second frame is tested: a far position on an untested frame changes nothing,
// on a tested frame (the 239th test, frame 478) it starts the count again.
TEST_F(TrackLearnerTest, MissOnATestedFrameRestartsTheCount) {
  complete(*std::make_unique<learning::TrackLearner>(store, fixed_services()), lap);
  learning::TrackLearner l(store, fixed_services());
  const Point far{5000, 5000};
  EXPECT_FALSE(drive(l, 476));
  EXPECT_FALSE(l.on_frame(frame_at(far)));  // frame 477, untested
  EXPECT_EQ(l.candidates()[0].hits, 238u);
  EXPECT_FALSE(l.on_frame(frame_at(far)));  // frame 478, the 239th test: a miss
  EXPECT_EQ(l.candidates()[0].hits, 0u);
  EXPECT_FALSE(drive(l, 479, true, 478));
  EXPECT_TRUE(drive(l, 1, true, 957));
}

TEST_F(TrackLearnerTest, IdentificationWaitsWhileNotAllowed) {
  complete(*std::make_unique<learning::TrackLearner>(store, fixed_services()), lap);
  learning::TrackLearner l(store, fixed_services());
  EXPECT_FALSE(drive(l, 2000, /*allowed=*/false));
  // A frame without a position counts as a frame but never as a hit.
  drive(l, 200);
  l.on_frame(learning::TrackFrameInput{});
  EXPECT_EQ(l.candidates()[0].hits, 100u);
  l.loading_started();
  EXPECT_EQ(l.candidates()[0].hits, 0u);
}

TEST_F(TrackLearnerTest, ProbableTrackFailingItsFirstLapIsDropped) {
  // Two learned tracks: the circuit, and one 15 % larger.
  {
    learning::TrackLearner first(store, fixed_services());
    complete(first, lap);
    first.session_key_changed();
    EXPECT_EQ(complete(first, varnell_test::circuit_lap(3000, 1.15))->kind, Kind::Learned);
  }
  ASSERT_EQ(store.tracks().size(), 2u);
  learning::TrackLearner l(store, fixed_services());
  ASSERT_TRUE(drive(l, 480));
  EXPECT_EQ(l.current_track()->id, "track-1");
  // The lap turns out to be the larger circuit: the probable guess goes, the other is found.
  const auto event = complete(l, varnell_test::circuit_lap(3000, 1.15));
  ASSERT_TRUE(event);
  EXPECT_EQ(*event, (TrackEvent{Kind::Identified, "track-2", "Unknown Track", false}));
  EXPECT_EQ(l.current_track()->id, "track-2");
}

TEST_F(TrackLearnerTest, MatchedTrackIsLinkedAndGetsTheHint) {
  {
    learning::TrackLearner first(store, fixed_services());
    complete(first, lap);
  }
  learning::MemoryTrackStore linked(store.tracks(), [](const geo::TrackRecord& t) {
    auto copy = t;
    copy.catalogId = "gt7:ring";
    copy.name = "Pack Ring";
    return std::optional(copy);
  });
  learning::TrackLearner l(linked, fixed_services());
  auto f = frame_at(lap[0], /*allowed=*/false);
  f.hint = model::TrackHint{"demo:ring", std::string("Hint Name")};
  l.on_frame(f);
  const auto event = complete(l, lap);
  ASSERT_TRUE(event);
  EXPECT_EQ(*event, (TrackEvent{Kind::Identified, "track-1", "Pack Ring", false}));
  EXPECT_EQ(linked.tracks()[0].catalogId, std::optional<std::string>("gt7:ring"));
  EXPECT_EQ(linked.tracks()[0].gameTrack, "demo:ring");
  EXPECT_EQ(linked.tracks()[0].name, "Pack Ring");  // named already: the hint keeps it
  EXPECT_EQ(l.candidates()[0].game_track, "demo:ring");
}

TEST_F(TrackLearnerTest, HintOfAnotherGameTrackLearnsASecondTrack) {
  learning::TrackLearner l(store, fixed_services());
  auto f = frame_at(lap[0], false);
  f.hint = model::TrackHint{"a", std::nullopt};
  l.on_frame(f);
  complete(l, lap);
  l.session_key_changed();
  f.hint = model::TrackHint{"b", std::nullopt};
  l.on_frame(f);
  EXPECT_EQ(complete(l, lap)->kind, Kind::Learned);
  ASSERT_EQ(store.tracks().size(), 2u);
  EXPECT_EQ(store.tracks()[1].gameTrack, "b");
}

TEST_F(TrackLearnerTest, ShortLapStillGivesSurfacesToConfirmedTrack) {
  learning::TrackLearner l(store, fixed_services());
  complete(l, lap);
  ASSERT_EQ(store.tracks()[0].surfaceLaps, 0u);  // no marks collected on the first lap
  drive(l, 50);
  EXPECT_FALSE(complete(l, varnell_test::polygon(19)));
  EXPECT_EQ(store.tracks()[0].surfaceLaps, 1u);
  const auto grid = geo::decode_surface_grid(store.tracks()[0].surface);
  EXPECT_GT(grid.size(), 10u);
  EXPECT_EQ(l.current_track()->surfaceLaps, 1u);
}

TEST_F(TrackLearnerTest, SurfaceMovesBetweenHalfAMetreAndThirtyMetres) {
  learning::TrackLearner l(store, fixed_services());
  auto at = [&](Point p, std::array<double, 4> s, bool wheel_frame = false) {
    auto f = frame_at(p, false);
    f.surfaces = s;
    f.wheel_frame = wheel_frame;
    l.on_frame(f);
  };
  at({0.2, 0.2}, {2, 2, 2, 2});  // first position: kept only
  EXPECT_TRUE(l.lap_surfaces().empty());
  at({0.6, 0.2}, {2, 2, 2, 2});  // 0.4 m: nothing
  EXPECT_TRUE(l.lap_surfaces().empty());
  at({40, 0.2}, {0, 0, 0, 0});   // all unknown: ignored, the last position stays
  at({1.2, 0.2}, {2, 2, 2, 2});  // 1 m from (0.2, 0.2) heading +x, no side vector
  EXPECT_EQ(l.lap_surfaces().size(), 2u);
  at({40, 0.2}, {4, 4, 4, 4});  // a 38.8 m jump: position kept, nothing marked
  EXPECT_EQ(l.lap_surfaces().size(), 2u);
  at({41, 0.2}, {4, 4, 4, 4}, /*wheel_frame=*/true);  // left and right apart now
  EXPECT_EQ(l.lap_surfaces().size(), 6u);
}

TEST_F(TrackLearnerTest, LibraryChangeDropsDeletedCurrentTrack) {
  learning::TrackLearner l(store, fixed_services());
  complete(l, lap);
  ASSERT_TRUE(l.current_track());
  auto renamed = store.tracks()[0];
  renamed.name = "Renamed";
  store.upsert_track(renamed);
  l.library_changed();
  EXPECT_EQ(l.current_track()->name, "Renamed");
  learning::MemoryTrackStore empty;
  learning::TrackLearner other(empty, fixed_services());
  complete(other, lap);
  empty = learning::MemoryTrackStore();
  other.library_changed();
  EXPECT_FALSE(other.current_track());
  EXPECT_TRUE(other.candidates().empty());
}

}  // namespace
