// One engineer's sender: queued messages as they come, the newest frame on a skipping tick.

#include "remote/share/engineer_sender.h"

#include <gtest/gtest.h>

#include <thread>

#include "../link_fixture.h"
#include "remote/remote_link.h"
#include "share_doubles.h"

namespace varnell_core::remote::share {
namespace {

using namespace std::chrono_literals;
using remote::testing::LinkFixture;
using testing::KeepingSendStream;

// The value moves with seq, so each frame differs from the one before and gives the sender a
// change to write.
SharedFrame frame_at(std::uint64_t seq) {
  auto frame = std::make_shared<normalized::Frame>();
  frame->seq = seq;
  frame->v[0] = static_cast<double>(seq);
  return frame;
}

struct SenderRig {
  LinkFixture f;
  std::shared_ptr<KeepingSendStream> stream = std::make_shared<KeepingSendStream>();
  std::optional<EngineerEntry> entry;
  std::unique_ptr<EngineerSender> sender;
  SenderRig() {
    // Two connected halves: the test publishes through the entry, and the sender takes over the
    // ends.
    auto [made, ends] = make_engineer_entry(*f.link, "e", nullptr);
    entry.emplace(std::move(made));
    sender = std::make_unique<EngineerSender>(stream, std::move(ends));
  }
  std::size_t telemetry_count() {
    std::size_t n = 0;
    for (const auto& m : stream->messages()) n += m.kind == 5 ? 1 : 0;
    return n;
  }
};

TEST(EngineerSender, SixtyFramesASecondGoOutAsAboutTwenty) {
  SenderRig rig;
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t seq = 0;
  while (std::chrono::steady_clock::now() - start < 1s) {
    // Each store replaces the frame before it. With about twenty ticks in the second, roughly two
    // of three frames are overwritten before they are sent.
    rig.entry->newest_frame.store(frame_at(++seq));
    std::this_thread::sleep_for(std::chrono::microseconds(16'667));
  }
  // The sender goes before the messages are read, so none are added while they are checked.
  rig.sender.reset();
  const auto messages = rig.stream->messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0].kind, 5);
  EXPECT_EQ(messages[0].payload[20], 1) << "the first telemetry message is a keyframe";
  // At most 22 messages are expected, so the keyframe due at the 41st can't fall into this loop.
  for (std::size_t i = 1; i < messages.size(); ++i)
    EXPECT_EQ(messages[i].payload[20], 0) << "then changes, until the 41st";
  EXPECT_GE(messages.size(), 17u);
  EXPECT_LE(messages.size(), 22u);
}

TEST(EngineerSender, NothingPublishedSendsNothingAndQueuedMessagesFlow) {
  SenderRig rig;
  rig.entry->newest_frame.store(frame_at(1));
  ASSERT_EQ(rig.stream->wait_for(1).size(), 1u);
  // At about twenty ticks a second this covers four of them, enough for a sender that repeated its
  // newest frame to be caught.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(rig.telemetry_count(), 1u) << "no repetition without a new frame";
  (void)rig.entry->events.try_send(testing::frame(4, R"({"d":{},"t":"status"})"));
  // The telemetry message counts as the first of the two, so the queued one is at index 1.
  const auto messages = rig.stream->wait_for(2);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].kind, 4);
  EXPECT_EQ(testing::text_of(messages[1]), R"({"d":{},"t":"status"})");
}

TEST(EngineerSender, EndsWhenTheQueueClosesOrAWriteFails) {
  {
    SenderRig rig;
    (void)rig.entry->events.try_send(testing::frame(4, "a"));
    rig.entry.reset();  // the entry's ends go: queue and cell closed
    ASSERT_EQ(rig.stream->wait_for(1).size(), 1u) << "what was queued is written first";
    rig.sender.reset();
  }
  {
    SenderRig rig;
    rig.stream->fail_writes();
    (void)rig.entry->events.try_send(testing::frame(4, "a"));
    // The publishing side learns of the failure through its own end of the queue, which is why the
    // entry is kept alive here.
    for (int i = 0; i < 200 && !rig.entry->events.closed(); ++i) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(rig.entry->events.closed())
        << "a failed write ends the sender and closes its queue";
  }
}

TEST(EngineerSender, AnEngineerJoiningLateGetsAKeyframeFirst) {
  SenderRig first;
  // At 55 ms apart, each frame gets a tick to itself, so the first sender is well past its
  // keyframe when the late one starts.
  for (std::uint64_t i = 1; i <= 10; ++i) {
    first.entry->newest_frame.store(frame_at(i));
    std::this_thread::sleep_for(55ms);
  }
  auto [made, ends] = make_engineer_entry(*first.f.link, "late", nullptr);
  auto stream = std::make_shared<KeepingSendStream>();
  EngineerSender late(stream, std::move(ends));
  // Frame 11 would be a mere change for the first sender. The late one has its own stream with
  // nothing on it yet, so a change would have no base.
  made.newest_frame.store(frame_at(11));
  const auto messages = stream->wait_for(1);
  ASSERT_EQ(messages.size(), 1u);
  // Byte 20 of a telemetry payload is 1 for a keyframe and 0 for changes.
  EXPECT_EQ(messages[0].payload[20], 1);
}

}  // namespace
}  // namespace varnell_core::remote::share
