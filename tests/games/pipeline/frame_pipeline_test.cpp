/*
 * Runs single frames through run_frame_pipeline and checks how the game's channel values merge
 * with the computed ones, and that the session follows the on-track snapshot. Pipeline owns the
 * state passed by reference into each run; a test fills game, calls run() once and reads values or
 * session.
 */
#include "games/pipeline/frame_pipeline.h"

#include <gtest/gtest.h>

#include <cmath>

#include "normalized/channel_catalogue.h"
#include "normalized/channel_ids.h"

namespace varnell_core::games::pipeline {
namespace {

using normalized::channel_index;

struct Pipeline {
  model::EngineSettings settings;
  derived::DerivedState derived;
  // Must stay below settings, which its initialiser reads.
  session::live::LiveSession session =
      session::live::new_live_session(track::library::TrackLibrary{}, settings);
  // Carries over from frame to frame, whereas game holds only what the game gave for this one.
  normalized::Values values = normalized::absent_values();
  normalized::Values game = normalized::absent_values();

  void run() {
    model::SessionInput input;
    input.on_track = true;
    run_frame_pipeline(derived, session, values, game, input, 1.0 / 60, 1000, settings);
  }
};

TEST(RunFramePipeline, DirectChannelsFollowTheGameDerivedOnesOnlyItsFiniteValues) {
  Pipeline p;
  ASSERT_TRUE(normalized::is_direct(channel_index("engine.boost")));
  ASSERT_FALSE(normalized::is_direct(channel_index("engine.rpmRatio")));
  ASSERT_FALSE(normalized::is_direct(channel_index("fuel.percent")));
  p.values[channel_index("engine.boost")] = 1.2;  // the previous frame's
  p.game[channel_index("engine.rpm")] = 5000;
  p.game[channel_index("engine.alertRpmMax")] = 10000;
  p.game[channel_index("fuel.level")] = 20;
  p.game[channel_index("fuel.capacity")] = 80;
  // Computed from level and capacity it would be 25, so 42 can only be the game's own number.
  p.game[channel_index("fuel.percent")] = 42;
  p.run();
  EXPECT_TRUE(std::isnan(p.values[channel_index("engine.boost")])) << "DIRECT NaN: NaN";
  EXPECT_EQ(p.values[channel_index("engine.rpmRatio")], 0.5) << "DERIVED NaN: computed kept";
  EXPECT_EQ(p.values[channel_index("fuel.percent")], 42) << "the game's own value wins";
  EXPECT_EQ(p.values[channel_index("engine.rpm")], 5000);
}

TEST(RunFramePipeline, TheSessionFollowsTheSnapshot) {
  Pipeline p;
  p.run();
  EXPECT_EQ(p.session.state, session::records::SessionState::OnTrack);
}

}  // namespace
}  // namespace varnell_core::games::pipeline
