#include "async/await.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "async/oneshot.h"
#include "async/queue.h"

namespace varnell_core::async {
namespace {

using namespace std::chrono_literals;

std::unique_ptr<Runtime> start_runtime() {
  auto runtime = Runtime::start({.thread_name = "test-async", .workers = 2});
  if (!runtime) ADD_FAILURE() << runtime.error();
  return std::move(*runtime);
}

TEST(Select, ServesEveryBranchOverManyWaits) {
  auto runtime = start_runtime();
  auto [a_sender, a_end] = make_unbounded_queue<int>();
  auto [b_sender, b_end] = make_unbounded_queue<int>();
  // Clang 14 cannot capture a structured binding: the lambdas below capture these names.
  QueueReceiver<int>& a = a_end;
  QueueReceiver<int>& b = b_end;
  for (int i = 0; i < 2000; ++i) {
    a_sender.send(i);
    b_sender.send(i);
  }
  auto counts = block_on(*runtime, [&]() -> Task<std::array<int, 2>> {
    std::array<int, 2> served{};
    for (int i = 0; i < 1000; ++i) {
      const std::size_t which = co_await select(a, b);
      (which == 0 ? a : b).try_receive();
      ++served[which];
    }
    co_return served;
  }());
  // Both always ready: a fixed first branch would serve only it.
  EXPECT_GT(counts[0], 300);
  EXPECT_GT(counts[1], 300);
}

TEST(Select, WakesForTheBranchThatBecomesReady) {
  auto runtime = start_runtime();
  auto [sender_end, queue_end] = make_unbounded_queue<int>();
  auto [answer, slot_end] = make_oneshot<int>();
  QueueSender<int>& sender = sender_end;
  QueueReceiver<int>& queue = queue_end;
  OneshotReceiver<int>& slot = slot_end;
  std::thread late([&sender] {
    std::this_thread::sleep_for(20ms);
    sender.send(5);
  });
  const std::size_t which =
      block_on(*runtime, [&]() -> Task<std::size_t> { co_return co_await select(slot, queue); }());
  late.join();
  EXPECT_EQ(which, 1u);
  EXPECT_EQ(queue.try_receive(), 5);
}

TEST(Receive, TakesEveryMessageOfAnotherThreadInOrderThenTheEnd) {
  auto runtime = start_runtime();
  auto [sender, queue_end] = make_bounded_queue<int>(16);
  QueueReceiver<int>& queue = queue_end;
  std::thread producer([sender = std::move(sender)]() mutable {
    for (int i = 0; i < 20000;)
      if (sender.try_send(i) == SendOutcome::Sent) ++i;  // full: try again
  });
  const bool in_order = block_on(*runtime, [&]() -> Task<bool> {
    int expected = 0;
    while (auto value = co_await receive(queue))
      if (*value != expected++) co_return false;
    co_return expected == 20000;
  }());
  producer.join();
  EXPECT_TRUE(in_order) << "no message lost, none twice, and the end seen once the sender went";
}

TEST(Receive, DroppedOneshotSenderEndsTheWait) {
  auto runtime = start_runtime();
  auto [sender, slot_end] = make_oneshot<int>();
  OneshotReceiver<int>& slot = slot_end;
  std::thread dropper([sender = std::move(sender)]() mutable {
    std::this_thread::sleep_for(10ms);
    auto gone = std::move(sender);
  });
  const auto value =
      block_on(*runtime, [&]() -> Task<std::optional<int>> { co_return co_await receive(slot); }());
  dropper.join();
  EXPECT_EQ(value, std::nullopt) << "sender dropped";
}

TEST(Ticker, SkipsMissedTicksInsteadOfFiringForEach) {
  auto runtime = start_runtime();
  const auto period = std::chrono::milliseconds(20);
  Ticker ticker(runtime->context().get_executor(), period);
  const auto start = ticker.due();
  EXPECT_TRUE(ticker.ready()) << "the first tick is due at once";
  std::this_thread::sleep_for(75ms);  // busy through three steps
  ticker.take();
  const auto now = Ticker::Clock::now();
  EXPECT_FALSE(ticker.ready()) << "the missed steps are not fired one after another";
  EXPECT_GT(ticker.due(), now);
  EXPECT_LE(ticker.due() - now, period);
  EXPECT_EQ((ticker.due() - start) % period, Ticker::Clock::duration::zero())
      << "the next tick keeps to the schedule's steps";
  // And the wait for it ends at that step.
  block_on(*runtime, ticker.tick());
  EXPECT_GE(Ticker::Clock::now(), now);
}

TEST(Runtime, BlockingPoolKeepsToItsThreadsAndQueue) {
  auto built = Runtime::start(
      {.thread_name = "test-pool", .workers = 1, .blocking_threads = 2, .blocking_queue = 3});
  ASSERT_TRUE(built) << built.error();
  Runtime& runtime = **built;
  std::mutex mutex;
  std::condition_variable released;
  bool go = false;
  std::atomic<int> done{0};
  auto job = [&] {
    std::unique_lock lock(mutex);
    released.wait(lock, [&] { return go; });
    done.fetch_add(1);
  };
  int accepted = 0;
  for (int i = 0; i < 10; ++i) accepted += runtime.spawn_blocking(job) ? 1 : 0;
  // Two running at most, three waiting: the rest is refused rather than given a thread.
  EXPECT_LE(accepted, 5);
  EXPECT_GE(accepted, 3);
  EXPECT_EQ(runtime.blocking_threads(), 2u);
  {
    std::lock_guard lock(mutex);
    go = true;
  }
  released.notify_all();
  for (int i = 0; i < 500 && done.load() < accepted; ++i) std::this_thread::sleep_for(2ms);
  EXPECT_EQ(done.load(), accepted);
}

}  // namespace
}  // namespace varnell_core::async
