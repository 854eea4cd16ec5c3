/*
 * Tests a one-shot reply between a sender and a receiver. A wait ends with the value, with a
 * time-out, or with word that the sender went away unanswered. The value type is itself optional,
 * so an empty answer has to stay distinct from no answer at all.
 */
#include "util/reply.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace varnell_core::util {
namespace {

using namespace std::chrono_literals;
using Text = std::optional<std::string>;

TEST(Reply, TheValueCrossesThreadsAndOnlyTheFirstCounts) {
  auto [sender, receiver] = reply_channel<Text>();
  std::thread answering([s = std::move(sender)]() mutable {
    s.send(Text("update.session"));
    // Ignored, because the reply is already settled; the receiver still gets the text.
    s.send(std::nullopt);
  });
  auto got = receiver.wait_for(30s);
  answering.join();
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, Text("update.session"));
}

TEST(Reply, AValueSentBeforeTheSenderWentIsStillRead) {
  auto [sender, receiver] = reply_channel<Text>();
  {
    // Moved into this scope so that the sender is destroyed at its end, before the receiver looks.
    auto gone = std::move(sender);
    gone.send(std::nullopt);
  }
  auto got = receiver.wait_for(30s);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, std::nullopt);
}

TEST(Reply, AWaitTellsATimeOutFromAVanishedSender) {
  auto [sender, receiver] = reply_channel<Text>();
  // The sender is still alive here, so this can only time out. The receiver stays usable and waits
  // again below.
  auto late = receiver.wait_for(1ms);
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(), NoReply::TimedOut);
  // The thread does nothing but own the sender, which is destroyed along with the closure.
  std::thread ending([s = std::move(sender)] {});
  ending.join();
  auto gone = receiver.wait_for(30s);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), NoReply::SenderGone);
}

// A sender assigned over another releases the first reply: its asker is not left waiting.
TEST(Reply, AssigningOverASenderReleasesItsReply) {
  auto [first, first_receiver] = reply_channel<Text>();
  auto [second, second_receiver] = reply_channel<Text>();
  first = std::move(second);
  auto released = first_receiver.wait_for(30s);
  ASSERT_FALSE(released);
  EXPECT_EQ(released.error(), NoReply::SenderGone);
  // `first` now carries the second reply, so sending through it answers the second receiver.
  first.send(Text("done"));
  EXPECT_EQ(second_receiver.wait_for(30s).value(), Text("done"));
}

}  // namespace
}  // namespace varnell_core::util
