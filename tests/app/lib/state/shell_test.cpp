/*
 * Checks the shell's shared state through a fixture that holds a shell, an engine and the windows'
 * channels. Subscribing releases the frame slot and sends the engine a snapshot request, and later
 * broadcasts reach the window; a running data operation adds a notice for the new window. Commands
 * to an ended engine are dropped, and file access goes by the exact path text.
 */
#include "app/lib/state/shell.h"

#include <gtest/gtest.h>

#include "support/shell_fixture.h"

namespace varnell_app::lib::state {
namespace {

using varnell_test::ShellFixture;

bool is_snapshot_request(const core::engine::Command& command) {
  return std::holds_alternative<core::engine::command::RequestSnapshot>(command.body);
}

TEST(Subscribe, AsksTheEngineForASnapshotAndReleasesTheFrameAck) {
  ShellFixture f;
  auto main = f.subscribe("main");
  EXPECT_TRUE(f.shell->frame_slot->acknowledged) << "subscribe acknowledges like frame_ack";
  const auto sent = f.sent();
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_TRUE(is_snapshot_request(sent[0]));
  EXPECT_TRUE(main->texts().empty()) << "no maintenance notice while no operation runs";
}

TEST(Subscribe, MaintenanceNoticeToTheSubscriberAloneFirst) {
  ShellFixture f;
  auto main = f.subscribe("main");
  // Set between the two subscriptions, so main joined without a notice and pane-tools is the one
  // due to get it, ahead of the later status broadcast.
  f.shell->data_operation = true;
  auto pane = f.subscribe("pane-tools");
  // What the engine's snapshot would bring afterwards reaches both.
  shell_broadcast(*f.shell->subscribers, R"({"t":"status","d":{}})");
  ASSERT_EQ(pane->texts().size(), 2U);
  EXPECT_EQ(pane->texts()[0], R"({"t":"notice","d":{"kind":"maintenance","active":true}})");
  EXPECT_EQ(main->texts(), std::vector<std::string>{R"({"t":"status","d":{}})"})
      << "no other window receives the notice again";
}

TEST(SendEngineCommand, EndedEngineDropsTheCommand) {
  ShellFixture f;
  // Two stages are tried: the fixture's engine gone while the shell still has its own, then the
  // shell's taken as well. The test passes if both calls simply return.
  f.engine.reset();  // the engine thread has ended
  send_engine_command(*f.shell, core::engine::Command{core::engine::command::RequestSnapshot{}});
  f.shell->engine->take_and_shutdown();  // shut down
  send_engine_command(*f.shell, core::engine::Command{core::engine::command::RequestSnapshot{}});
}

TEST(FileAccess, WholeTextsByteForByte) {
  FileAccess access;
  access.record_readable_path("/home/u/lap.gt7rec");
  access.record_writable_path("/home/u/track.json");
  EXPECT_TRUE(access.is_readable_path("/home/u/lap.gt7rec"));
  EXPECT_FALSE(access.is_writable_path("/home/u/lap.gt7rec")) << "the sets are apart";
  EXPECT_FALSE(access.is_readable_path("/home/u/LAP.gt7rec"));
  EXPECT_FALSE(access.is_readable_path("/home/u/./lap.gt7rec")) << "no normalisation";
  EXPECT_TRUE(access.is_writable_path("/home/u/track.json"));
}

TEST(Shell, FlagsStartCleared) {
  ShellFixture f;
  EXPECT_FALSE(f.shell->data_operation || f.shell->app_data_locked || f.shell->closing ||
               f.shell->close_confirmed);
}

}  // namespace
}  // namespace varnell_app::lib::state
