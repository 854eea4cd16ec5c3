/*
 * Checks channels and a semaphore by what each end can observe after the other end acts. The calls
 * run in order on one thread, so each expectation depends only on the lines before it. An endpoint
 * is dropped by moving it into a local of a nested block, whose end destroys it; the surviving end
 * must then report the loss.
 */
#include "async/queue.h"

#include <gtest/gtest.h>

#include <string>

#include "async/oneshot.h"
#include "async/semaphore.h"
#include "async/watch.h"

namespace varnell_core::async {
namespace {

TEST(BoundedQueue, TrySendTellsFullFromClosed) {
  auto [sender, receiver] = make_bounded_queue<int>(2);
  EXPECT_EQ(sender.try_send(1), SendOutcome::Sent);
  EXPECT_EQ(sender.try_send(2), SendOutcome::Sent);
  EXPECT_EQ(sender.try_send(3), SendOutcome::Full) << "the third is over the capacity";
  EXPECT_EQ(receiver.try_receive(), 1);
  EXPECT_EQ(sender.try_send(4), SendOutcome::Sent) << "a taken message frees its place";
  // After 1 was taken and 4 sent, the queue holds 2 and 4 and is full again, so the next send has
  // to choose between Full and Closed.
  receiver.close();
  EXPECT_EQ(sender.try_send(5), SendOutcome::Closed) << "a queue without receiver is closed, "
                                                        "not full, though it held 2";
  EXPECT_TRUE(sender.closed());
}

TEST(UnboundedQueue, ReceiverLearnsThatEverySenderIsGone) {
  auto [sender, receiver] = make_unbounded_queue<std::string>();
  // The clone counts as a sender of its own: closing the first one must not finish the queue while
  // this one is open.
  auto second = sender.clone();
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(sender.send(std::to_string(i)));
  sender.close();
  EXPECT_FALSE(receiver.finished()) << "one sender is still open and messages are queued";
  ASSERT_TRUE(second.send("last"));
  { auto moved = std::move(second); }
  EXPECT_FALSE(receiver.finished()) << "what was queued is still to be taken";
  // Messages come out in the order sent, across both senders: 0 to 4999, then the clone's.
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(receiver.try_receive(), std::to_string(i));
  EXPECT_EQ(receiver.try_receive(), "last");
  EXPECT_TRUE(receiver.finished());
  EXPECT_TRUE(receiver.ready()) << "a finished queue wakes its receiver";
}

TEST(Oneshot, ReceiverSeesADroppedSender) {
  auto [sender, receiver] = make_oneshot<int>();
  EXPECT_FALSE(receiver.ready());
  { auto dropped = std::move(sender); }
  EXPECT_TRUE(receiver.finished()) << "sender dropped";
  EXPECT_EQ(receiver.try_receive(), std::nullopt);

  // A value already sent keeps the receiver unfinished until it is taken; taking it is what
  // finishes it.
  auto [answering, waiting] = make_oneshot<int>();
  EXPECT_TRUE(answering.send(7));
  EXPECT_FALSE(waiting.finished()) << "the value is there to take";
  EXPECT_EQ(waiting.try_receive(), 7);
  EXPECT_TRUE(waiting.finished());

  auto [late, gone] = make_oneshot<int>();
  { auto dropped = std::move(gone); }
  EXPECT_FALSE(late.send(1)) << "nobody waits any more";
}

TEST(Watch, ReaderSeesOnlyTheNewestValueAndTheClose) {
  auto [sender, receiver] = make_watch<int>(0);
  EXPECT_FALSE(receiver.changed());
  for (int v = 1; v <= 3; ++v) sender.store(v);
  EXPECT_TRUE(receiver.changed());
  // The version counts stores, not takes: three stores make 3, though only one value is left to
  // take.
  EXPECT_EQ(receiver.version(), 3u);
  EXPECT_EQ(receiver.take(), 3) << "the values stored in between are skipped";
  EXPECT_FALSE(receiver.changed());
  EXPECT_FALSE(receiver.ready());
  { auto dropped = std::move(sender); }
  EXPECT_TRUE(receiver.closed());
  EXPECT_TRUE(receiver.ready()) << "a closed cell wakes its reader";
  EXPECT_EQ(receiver.take(), 3) << "the value stays readable";
}

TEST(CountingSemaphore, TryAcquireUntilNoneIsFree) {
  auto semaphore = CountingSemaphore::create(2);
  auto first = semaphore->try_acquire();
  auto second = semaphore->try_acquire();
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(semaphore->try_acquire()) << "both permits are held";
  first.reset();
  EXPECT_EQ(semaphore->available(), 1u) << "a dropped permit goes back";
  // The permit returned here is a temporary and is released again at the end of the statement.
  EXPECT_TRUE(semaphore->try_acquire());
}

}  // namespace
}  // namespace varnell_core::async
