#include "util/channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace varnell_core::util {
namespace {

using namespace std::chrono_literals;

TEST(Channel, SendTellsWhetherTheReceiverIsStillThere) {
  auto [sender, receiver] = make_channel<int>();
  EXPECT_TRUE(sender.send(1));
  EXPECT_TRUE(sender.send(2));
  EXPECT_EQ(receiver.receive(), 1);
  {
    auto gone = std::move(receiver);
    EXPECT_EQ(gone.receive(), 2);
  }
  EXPECT_FALSE(sender.send(3));
  auto [closing, open] = make_channel<int>();
  EXPECT_TRUE(closing.send(7));
  closing.close();
  EXPECT_EQ(open.receive(), 7);  // what was queued still comes, then the end
  EXPECT_EQ(open.receive(), std::nullopt);
}

// The engine's channel has a sender per request worker: it ends only with the last of them,
// and each sender's messages keep their order.
TEST(Channel, ClonedSendersEndTheChannelOnlyTogether) {
  auto [first, receiver] = make_channel<int>();
  std::vector<std::thread> senders;
  for (int s = 0; s < 4; ++s)
    senders.emplace_back([s, sender = first.clone()]() mutable {
      for (int i = 0; i < 100; ++i) sender.send(s * 1000 + i);
    });
  first.close();
  std::vector<int> next(4, 0);
  int received = 0;
  while (auto m = receiver.receive()) {
    EXPECT_EQ(*m % 1000, next[*m / 1000]++) << "sender " << *m / 1000;
    ++received;
  }
  for (auto& t : senders) t.join();
  EXPECT_EQ(received, 400);
  EXPECT_TRUE(receiver.senders_gone());
  EXPECT_FALSE(first.clone().send(1));  // a clone of a closed end is closed
}

TEST(Channel, ReceiveUntilGivesUpAtItsDeadline) {
  auto [sender, receiver] = make_channel<int>();
  EXPECT_EQ(receiver.receive_until(std::chrono::steady_clock::now() + 1ms), std::nullopt);
  EXPECT_FALSE(receiver.senders_gone());
  sender.send(5);
  EXPECT_EQ(receiver.receive_until(std::chrono::steady_clock::now() + 30s), 5);
  sender.close();
  // The end wakes the wait at once.
  EXPECT_EQ(receiver.receive_until(std::chrono::steady_clock::now() + 30s), std::nullopt);
}

}  // namespace
}  // namespace varnell_core::util
