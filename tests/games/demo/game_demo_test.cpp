/*
 * Runs the demo of a game step by step and checks the frames that come out. start_game_demo gives
 * a state for one game, and each demo_game_tick call advances it by one step and returns the
 * frames of that step. An optional DemoWrites receives what the step produced on the way there:
 * datagrams, memory pages and the frame before merging.
 */
#include "games/demo/game_demo.h"

#include <gtest/gtest.h>

#include "support/game_frame_values.h"

namespace varnell_core::games::demo {
namespace {

TEST(GameDemo, AssettoCorsaCarriesTheDemoNamesFromTheFirstStep) {
  auto state = start_game_demo(model::GameId::Ac);
  const auto frames = demo_game_tick(state);
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_TRUE(varnell_test::meta(frames[0], "vehicle.carId"));
  EXPECT_EQ(*varnell_test::meta(frames[0], "vehicle.carId"), "ks_mazda_mx5_cup");
  ASSERT_TRUE(varnell_test::meta(frames[0], "session.trackId"));
  EXPECT_EQ(*varnell_test::meta(frames[0], "session.trackId"), "magione");
}

TEST(GameDemo, AccMergesTheBroadcastingSession) {
  auto state = start_game_demo(model::GameId::Acc);
  DemoWrites writes;
  const auto frames = demo_game_tick(state, &writes);
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_TRUE(varnell_test::meta(frames[0], "acc.broadcasting"));
  EXPECT_EQ(*varnell_test::meta(frames[0], "acc.broadcasting"), "on");
  ASSERT_TRUE(frames[0].standings);
  ASSERT_EQ(frames[0].standings->size(), 6u);
  int players = 0;
  for (const auto& car : *frames[0].standings) {
    if (!car.player) continue;
    ++players;
    EXPECT_NE(car.name.find("Demo Driver"), std::string::npos);
    // The demo field has six cars with the player in fourth place, so a mix-up of player flag and
    // list order would show here.
    EXPECT_EQ(car.position, 4u);
  }
  EXPECT_EQ(players, 1);
  ASSERT_TRUE(writes.before_merge);
  // before_merge holds the frame without the broadcasting data. The entry is missing there and
  // present in the returned frame, which shows that the merge is what adds it.
  EXPECT_FALSE(varnell_test::meta(*writes.before_merge, "acc.broadcasting"));
  ASSERT_EQ(writes.pages.size(), 3u);
  EXPECT_EQ(writes.pages[0].first, "physics");
}

TEST(GameDemo, SixtyStepsAreOneSecond) {
  auto state = start_game_demo(model::GameId::F1);
  for (int i = 0; i < 60; ++i) demo_game_tick(state);
  EXPECT_EQ(state.step(), 60u);
  // One step lasts 1000/60 ms, so step 60 falls on exactly one second.
  EXPECT_DOUBLE_EQ(demo_car::demo_step_at(60).elapsed_ms, 1000.0);
}

TEST(GameDemo, EveryGameButGt7GivesFrames) {
  for (const model::GameId game : model::all_game_ids()) {
    auto state = start_game_demo(game);
    std::size_t frames = 0;
    DemoWrites writes;
    for (int i = 0; i < 60; ++i) {
      // Emptied before each tick, so the check after the loop sees what the 60th step alone wrote,
      // while the frame count adds up over the whole second.
      writes = {};
      frames += demo_game_tick(state, &writes).size();
    }
    if (game == model::GameId::Gt7) {
      EXPECT_EQ(frames, 0u);
      continue;
    }
    EXPECT_GT(frames, 0u) << model::game_id_str(game);
    EXPECT_TRUE(!writes.datagrams.empty() || !writes.pages.empty()) << model::game_id_str(game);
  }
}

}  // namespace
}  // namespace varnell_core::games::demo
