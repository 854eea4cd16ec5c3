// End to end: GT7 demo datagrams through the live path (encipher, decipher, decode, fill,
// derive) into the track learner. A fresh session learns the demo circuit from its first
// lap; the track goes through its file; a new session identifies it by position and
// confirms it at its next lap's end.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gt7/demo/demo_state.h"
#include "gt7/pipeline/gt7_pipeline.h"
#include "model/engine_settings.h"
#include "normalized/channel_ids.h"
#include "normalized/frame.h"
#include "track/geometry/track_record.h"
#include "track/learning/memory_track_store.h"
#include "track/learning/track_learner.h"

namespace {

using namespace varnell_core;
using normalized::channel_index;
using track::geometry::Point;
using track::learning::TrackEvent;

// One session fed by the demo: frames go to the learner, and each change of the lap count
// completes the lap whose positions were collected.
class DemoSession {
 public:
  // `at_line`: the car is on the start line, so the session sees its first lap whole.
  DemoSession(gt7::demo::DemoState& demo, track::learning::TrackStore& store, bool at_line)
      : demo_(demo), learner_(store), saw_lap_start_(at_line) {}

  // Runs frames until an event comes or `max_frames` frames have passed.
  std::optional<TrackEvent> run_until_event(int max_frames) {
    for (int i = 0; i < max_frames; ++i) {
      if (auto e = next_frame()) return e;
    }
    return std::nullopt;
  }

  int frames() const { return frames_; }
  int laps() const { return laps_; }
  track::learning::TrackLearner& learner() { return learner_; }

 private:
  std::optional<TrackEvent> next_frame() {
    const auto datagram = gt7::demo::next_demo_packet(demo_);
    EXPECT_TRUE(pipeline_.receive(datagram));
    const auto step = pipeline_.process(frame_, settings_);
    EXPECT_EQ(step.outcome, gt7::pipeline::StepOutcome::Processed);
    ++frames_;
    std::optional<TrackEvent> event;
    const double count = frame_.v[channel_index("timing.lapCount")];
    if (!std::isnan(lap_count_) && count != lap_count_) {
      // The lap is complete and valid when this session saw it from its start.
      event = learner_.on_lap_completed({saw_lap_start_, lap_positions_});
      lap_positions_.clear();
      saw_lap_start_ = true;
      ++laps_;
    }
    lap_count_ = count;

    auto input = track::learning::track_frame_input(frame_.v);
    input.identification_allowed = step.driving;
    if (input.position) lap_positions_.push_back(*input.position);
    if (auto e = learner_.on_frame(input)) event = e;
    return event;
  }

  gt7::demo::DemoState& demo_;
  track::learning::TrackLearner learner_;
  bool saw_lap_start_;
  gt7::pipeline::Gt7Pipeline pipeline_;
  const model::EngineSettings settings_;
  normalized::Frame frame_;
  double lap_count_ = std::nan("");
  std::vector<Point> lap_positions_;
  int frames_ = 0;
  int laps_ = 0;
};

TEST(DemoLearning, LearnsFromFirstLapAndIdentifiesInANewSession) {
  auto demo = gt7::demo::build_demo_track(gt7::protocol::raw::PacketType::C);
  track::learning::MemoryTrackStore first_store;
  {
    // The demo starts on the line, so its first lap is complete.
    DemoSession session(demo, first_store, /*at_line=*/true);
    const auto learned = session.run_until_event(60 * 300);
    ASSERT_TRUE(learned);
    EXPECT_EQ(learned->kind, TrackEvent::Kind::Learned);
    EXPECT_EQ(session.laps(), 1);
  }
  ASSERT_EQ(first_store.tracks().size(), 1u);
  const auto& learned = first_store.tracks()[0];
  EXPECT_NEAR(learned.lengthM, demo.length, 0.02 * demo.length);
  // Layout C carries surfaces: the first lap's marks are on the new track.
  EXPECT_EQ(learned.surfaceLaps, 1u);
  EXPECT_FALSE(track::geometry::decode_surface_grid(learned.surface).empty());

  // Through the file, as the library would store and reload it.
  const auto text = track::geometry::track_to_json(learned);
  ASSERT_TRUE(text);
  auto reread = track::geometry::track_from_json(*text);
  ASSERT_TRUE(reread);
  ASSERT_TRUE(track::geometry::validate_track(*reread));
  track::learning::MemoryTrackStore store({*reread});

  // A new session joins mid-lap: the car is recognised by position within 480 frames.
  for (int i = 0; i < 1234; ++i) gt7::demo::step_demo_physics(demo);
  DemoSession session(demo, store, /*at_line=*/false);
  const auto identified = session.run_until_event(480);
  ASSERT_TRUE(identified);
  EXPECT_EQ(*identified,
            (TrackEvent{TrackEvent::Kind::Identified, learned.id, learned.name, true}));
  EXPECT_EQ(session.frames(), 480);

  // The partial first lap confirms nothing; the first full lap confirms the track.
  const auto confirmed = session.run_until_event(60 * 600);
  ASSERT_TRUE(confirmed);
  EXPECT_EQ(*confirmed,
            (TrackEvent{TrackEvent::Kind::Identified, learned.id, learned.name, false}));
  EXPECT_EQ(session.laps(), 2);
  EXPECT_EQ(store.tracks().size(), 1u);
  EXPECT_EQ(store.tracks()[0].surfaceLaps, 2u);
}

}  // namespace
