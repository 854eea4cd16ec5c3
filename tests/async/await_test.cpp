/*
 * Exercises the coroutine waits on a real runtime: select, receive, the ticker, the blocking pool,
 * deadlines and the async mutex. Plain threads act as the other side, and block_on() carries a
 * task's result back to the test thread. select() only names the ready branch, so the message has
 * to be taken in a separate step. Senders are kept alive or dropped on purpose, since a dropped
 * sender also ends a wait.
 */
#include "async/await.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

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
  // Each queue holds 2,000 messages for 1,000 waits, so neither can run dry even if it were served
  // every time.
  for (int i = 0; i < 2000; ++i) {
    a_sender.send(i);
    b_sender.send(i);
  }
  // The coroutine reaches its captures through the lambda object. That temporary lives until the
  // end of the full statement, and so until block_on() has returned.
  auto counts = block_on(*runtime, [&]() -> Task<std::array<int, 2>> {
    std::array<int, 2> served{};
    for (int i = 0; i < 1000; ++i) {
      // Gives the position of the ready branch in the argument list, 0 for `a` and 1 for `b`, and
      // leaves the message in its queue.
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
  // `answer` is never sent to but has to stay alive: dropping it would make the slot ready and end
  // the wait with 0.
  auto [answer, slot_end] = make_oneshot<int>();
  QueueSender<int>& sender = sender_end;
  QueueReceiver<int>& queue = queue_end;
  OneshotReceiver<int>& slot = slot_end;
  std::thread late([&sender] {
    // The delay gives the select time to start waiting, so that it is woken rather than finding
    // the message there.
    std::this_thread::sleep_for(20ms);
    sender.send(5);
  });
  const std::size_t which =
      block_on(*runtime, [&]() -> Task<std::size_t> { co_return co_await select(slot, queue); }());
  late.join();
  EXPECT_EQ(which, 1u);
  // The message is still queued after the select and is taken only here.
  EXPECT_EQ(queue.try_receive(), 5);
}

TEST(Receive, TakesEveryMessageOfAnotherThreadInOrderThenTheEnd) {
  auto runtime = start_runtime();
  auto [sender, queue_end] = make_bounded_queue<int>(16);
  QueueReceiver<int>& queue = queue_end;
  // The sender moves into the thread, so it is dropped when the thread ends. That closes the queue
  // and lets the receiving loop finish.
  std::thread producer([sender = std::move(sender)]() mutable {
    // With room for 16 messages the producer can run into a full queue; `i` advances only on Sent,
    // so a refused number is offered again.
    for (int i = 0; i < 20000;)
      if (sender.try_send(i) == SendOutcome::Sent) ++i;  // full: try again
  });
  const bool in_order = block_on(*runtime, [&]() -> Task<bool> {
    int expected = 0;
    // receive() gives an empty optional once the sender is gone and the queue is drained. The
    // final comparison then catches messages missing at the end.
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
    // Takes over the sender and destroys it at the end of the lambda, without anything having been
    // sent.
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
  // With a first tick at 0 and a 20 ms period, the steps at 20, 40 and 60 have passed after 75 ms.
  // take() moves on to 80, the next step still ahead, and not to 95, which would shift the
  // schedule.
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
    // Each job blocks until `go` is set, so no thread becomes free while the ten jobs are handed
    // in.
    std::unique_lock lock(mutex);
    released.wait(lock, [&] { return go; });
    done.fetch_add(1);
  };
  int accepted = 0;
  for (int i = 0; i < 10; ++i) accepted += runtime.spawn_blocking(job) ? 1 : 0;
  // Two running at most, three waiting: the rest is refused rather than given a thread.
  EXPECT_LE(accepted, 5);
  // Three are accepted if no thread has taken a job from the queue yet, five if both have taken
  // one in time.
  EXPECT_GE(accepted, 3);
  EXPECT_EQ(runtime.blocking_threads(), 2u);
  {
    // Set under the mutex: a job that has just seen `go` as false could otherwise miss the
    // notification and sleep on.
    std::lock_guard lock(mutex);
    go = true;
  }
  released.notify_all();
  // The jobs use this test's local variables, so they have to finish before it returns. The wait
  // gives up after about a second.
  for (int i = 0; i < 500 && done.load() < accepted; ++i) std::this_thread::sleep_for(2ms);
  EXPECT_EQ(done.load(), accepted);
}

TEST(BlockOnDeadline, GivesTheValueOrNoneAtTheDeadline) {
  auto runtime = start_runtime();
  auto [late_sender, late_end] = make_oneshot<int>();
  OneshotReceiver<int>& late = late_end;
  const auto quick = block_on(
      *runtime, []() -> Task<int> { co_return 7; }(), std::chrono::steady_clock::now() + 5s);
  EXPECT_EQ(quick, 7);
  // A task that waits past the deadline: none, at the deadline, and the task is let go.
  const auto start = std::chrono::steady_clock::now();
  const auto timed_out = block_on(
      *runtime,
      [&]() -> Task<int> {
        auto value = co_await receive(late);
        // A dropped sender would give -1, so an empty result can only come from the deadline.
        co_return value.value_or(-1);
      }(),
      start + 100ms);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(timed_out, std::nullopt);
  EXPECT_GE(waited, 100ms);
  EXPECT_LT(waited, 1s);
  // Its late end is dropped without harm (the race's state outlives this caller's wait).
  late_sender.send(3);
  std::this_thread::sleep_for(20ms);
}

TEST(BlockOnDeadline, ThrowsWhatTheTaskThrows) {
  auto runtime = start_runtime();
  EXPECT_THROW((void)block_on(
                   *runtime,
                   []() -> Task<int> {
                     throw std::runtime_error("broken");
                     // Never reached, but it makes the lambda a coroutine. Without it, the
                     // exception would leave the call itself before block_on() had a task to run.
                     co_return 0;
                   }(),
                   std::chrono::steady_clock::now() + 5s),
               std::runtime_error);
}

TEST(AsyncMutex, HeldAcrossAwaitsAndHandedOverInOrder) {
  auto runtime = start_runtime();
  AsyncMutex mutex;
  std::mutex order_mutex;
  std::vector<int> order;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  // Held by the test from the start, so the tasks all have to queue up behind it.
  auto first = mutex.try_lock();
  ASSERT_TRUE(first);
  EXPECT_FALSE(mutex.try_lock()) << "held";
  constexpr int kTasks = 6;
  std::atomic<int> ended{0};
  for (int i = 0; i < kTasks; ++i) {
    // These tasks outlive the statement that starts them, so the lambda captures nothing. The
    // coroutine gets everything as parameters, with the id copied.
    spawn(
        *runtime,
        [](AsyncMutex& m, int id, std::mutex& om, std::vector<int>& out, std::atomic<int>& in,
           std::atomic<bool>& over, std::atomic<int>& done) -> Task<void> {
          auto guard = co_await m.lock();
          // fetch_add() returns the count before the addition; anything but 0 means another task
          // is inside at the same time.
          if (in.fetch_add(1) != 0) over = true;
          {
            // The list has a lock of its own, so a failure of the AsyncMutex would show up in the
            // checks and not as a data race on the vector.
            std::lock_guard lock(om);
            out.push_back(id);
          }
          // An await while holding it: another worker runs meanwhile.
          auto executor = co_await boost::asio::this_coro::executor;
          boost::asio::steady_timer pause(executor, 2ms);
          co_await pause.async_wait(boost::asio::use_awaitable);
          // Has to happen while the guard is still held, or the next holder could find the count
          // at 1 and report an overlap.
          in.fetch_sub(1);
          done.fetch_add(1);
        }(mutex, i, order_mutex, order, inside, overlapped, ended),
        "test");
    // Each task queues before the next starts: the order of their requests is known.
    for (int wait = 0; wait < 2000 && mutex.waiters() < static_cast<std::size_t>(i + 1); ++wait)
      std::this_thread::sleep_for(1ms);
    EXPECT_EQ(mutex.waiters(), static_cast<std::size_t>(i + 1));
  }
  EXPECT_EQ(ended.load(), 0) << "nobody passes while the lock is held";
  { auto released = std::move(*first); }
  for (int i = 0; i < 2000 && ended.load() < kTasks; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(ended.load(), kTasks);
  EXPECT_FALSE(overlapped.load()) << "never two holders at once";
  std::vector<int> expected(kTasks);
  for (int i = 0; i < kTasks; ++i) expected[i] = i;
  EXPECT_EQ(order, expected) << "waiters served in the order they came";
  EXPECT_FALSE(mutex.locked());
}

}  // namespace
}  // namespace varnell_core::async
