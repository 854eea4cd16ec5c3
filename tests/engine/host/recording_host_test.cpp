/*
 * Two threads call one RecordingHost at the same time, 500 frames from the test's thread and 500
 * notices from a second one. The recorded calls are then checked for number, intact text and frame
 * order.
 */
#include "support/recording_host.h"

#include <gtest/gtest.h>

#include <thread>

namespace varnell_core::engine::host {
namespace {

using events::EventKind;
using events::Notice;

// The engine thread publishes frames while the session writer's thread sends notices: the
// host takes both without losing or tearing a call.
TEST(RecordingHost, KeepsEveryCallOfTwoThreadsAtOnce) {
  auto host = std::make_shared<varnell_test::RecordingHost>();
  SharedHost shared = host;
  constexpr int kCalls = 500;
  std::thread writer([shared] {
    const Notice notice{
        Notice::Persistence{"s", std::nullopt, events::PersistenceState::Saved, 0, ""}};
    for (int i = 0; i < kCalls; ++i) shared->notice(notice);
  });
  normalized::Frame frame;
  for (int i = 0; i < kCalls; ++i) {
    frame.seq = static_cast<std::uint64_t>(i + 1);
    shared->frame(frame);
  }
  // The counts are read after the join, when all notices are in. Notices may fall anywhere between
  // frames, but the frames come from one thread, so their seq must run 1 to 500.
  writer.join();
  EXPECT_EQ(host->count(EventKind::Frame), static_cast<std::size_t>(kCalls));
  EXPECT_EQ(host->count(EventKind::Notice), static_cast<std::size_t>(kCalls));
  std::uint64_t expected_seq = 1;
  for (const auto& call : host->calls()) {
    if (call.kind != EventKind::Frame) {
      EXPECT_EQ(call.json.rfind(R"({"t":"notice","d":{"kind":"persistence")", 0), 0u);
      continue;
    }
    EXPECT_EQ(
        call.json.rfind(R"({"t":"frame","d":{"seq":)" + std::to_string(expected_seq++) + ",", 0),
        0u);
  }
}

}  // namespace
}  // namespace varnell_core::engine::host
