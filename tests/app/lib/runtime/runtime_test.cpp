/*
 * Drives coroutine tasks on a runtime that has worker threads and a separate pool for blocking
 * jobs, and checks where each part runs. A task co_awaits blocking_job, the job runs on a pool
 * thread, and the task resumes on a worker with the job's result or an error text. Tasks hand
 * results to the test thread through promises held by reference, so a promise has to outlive the
 * task that sets it. The pair given to Runtime::start is the worker count and the pool's thread
 * limit.
 */
#include "app/lib/runtime/runtime.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/lib/runtime/task.h"

namespace varnell_app::lib::runtime {
namespace {

using namespace std::chrono_literals;

std::string thread_name() {
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

// Runs `task` on the runtime and waits for what it returns.
template <class T>
T run(Runtime& rt, Task<T> task) {
  // The promise lives in this frame and the wrapper refers to it, so get() must block here until
  // the value is set. Call this from outside the runtime: blocking a lone worker would keep the
  // wrapper from running.
  std::promise<T> promise;
  auto future = promise.get_future();
  auto wrapper = [](Task<T> inner, std::promise<T>& out) -> Task<void> {
    out.set_value(co_await std::move(inner));
  };
  spawn(rt, wrapper(std::move(task), promise));
  return future.get();
}

Task<std::string> answer_of(Runtime& rt, std::function<std::string()> job) {
  auto done = co_await blocking_job<std::string>(rt, std::move(job));
  // thread_name() is called after the co_await, so it names the thread the task resumed on, while
  // *done holds what the job returned: "varnell-block" becomes "varnell-block on varnell-work".
  co_return done ? *done + " on " + thread_name() : "error: " + done.error();
}

TEST(Runtime, JobsAnswerFailOrAreCancelled) {
  auto rt = Runtime::start({1, 2}).value();
  EXPECT_EQ(run(*rt, answer_of(*rt, [] { return thread_name(); })), "varnell-block on varnell-work")
      << "the job on the pool, the task back on a worker";
  EXPECT_EQ(run(*rt, answer_of(*rt, []() -> std::string { throw std::runtime_error("boom"); })),
            "error: blocking job failed: boom");
  EXPECT_EQ(run(*rt, answer_of(*rt, []() -> std::string { throw 7; })),
            "error: blocking job failed: unknown exception");
}

TEST(Runtime, AJobQueuedAtExitIsCancelled) {
  auto rt = Runtime::start({1, 1}).value();
  std::latch started(1);
  std::atomic<bool> release{false};
  std::promise<std::string> first, second;
  auto waiter = [](Runtime& r, std::function<std::string()> job,
                   std::promise<std::string>& out) -> Task<void> {
    out.set_value(co_await answer_of(r, std::move(job)));
  };
  spawn(*rt, waiter(
                 *rt,
                 [&] {
                   started.count_down();
                   while (!release) std::this_thread::sleep_for(1ms);
                   return std::string("ran");
                 },
                 first));
  // Without this wait the first job might still be queued at stop() and be cancelled, instead of
  // holding the pool's one thread.
  started.wait();
  spawn(*rt, waiter(
                 *rt, [] { return std::string("never"); }, second));
  std::thread releaser([&] {
    std::this_thread::sleep_for(50ms);
    release = true;
  });
  auto second_answer = second.get_future();
  auto first_answer = first.get_future();
  // The one pool thread is busy: the second job waits in the queue until stop cancels it
  // (or, submitted after the stop, is cancelled at once); the running one finishes.
  rt->stop();
  releaser.join();
  EXPECT_EQ(first_answer.get(), "ran on varnell-work");
  EXPECT_EQ(second_answer.get(), "error: blocking job cancelled");
}

TEST(Runtime, AwaitingTaskHoldsNoWorker) {
  // One worker: a task waits for a job that waits for a second task. Holding the worker
  // while awaiting would never let the second task run.
  auto rt = Runtime::start({1, 4}).value();
  std::atomic<bool> second_ran{false};
  std::promise<std::string> out;
  auto first = [](Runtime& r, std::atomic<bool>& flag, std::promise<std::string>& o) -> Task<void> {
    auto done = co_await blocking_job<std::string>(r, [&flag] {
      // The bound of 5000 waits of 1 ms makes a failure end as "starved" after some five seconds
      // instead of hanging.
      for (int i = 0; i < 5000 && !flag; ++i) std::this_thread::sleep_for(1ms);
      return std::string(flag ? "second ran meanwhile" : "starved");
    });
    o.set_value(done ? *done : done.error());
  };
  auto second = [](std::atomic<bool>& flag) -> Task<void> {
    flag = true;
    co_return;
  };
  spawn(*rt, first(*rt, second_ran, out));
  // Gives the first task time to reach its co_await; if the second ran before it, the flag would
  // already be set and the test would prove nothing.
  std::this_thread::sleep_for(10ms);
  spawn(*rt, second(second_ran));
  EXPECT_EQ(out.get_future().get(), "second ran meanwhile");
}

TEST(Runtime, PoolGrowsSoLongWaitsDoNotStarveEachOther) {
  constexpr int kJobs = 20;
  auto rt = Runtime::start({2, 64}).value();
  // No job returns until 20 run at once, so a pool that stopped growing at 19 threads would leave
  // them blocked and the wait below would time out.
  std::latch all_running(kJobs);
  std::atomic<int> done{0};
  std::promise<void> finished;
  auto one = [](Runtime& r, std::latch& l, std::atomic<int>& d,
                std::promise<void>& f) -> Task<void> {
    auto ok = co_await blocking_job<bool>(r, [&l] {
      l.arrive_and_wait();  // every job waits for all the others
      return true;
    });
    // `ok` tests that the job gave an answer, not the bool inside it. The atomic increment gives
    // the value 20 to one task alone, so the promise is set once.
    if (ok && ++d == kJobs) f.set_value();
  };
  for (int i = 0; i < kJobs; ++i) spawn(*rt, one(*rt, all_running, done, finished));
  EXPECT_EQ(finished.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_GE(rt->blocking().threads(), static_cast<std::size_t>(kJobs));
  EXPECT_LE(rt->blocking().threads(), 64u);
}

TEST(BlockingPool, NeverMoreThreadsThanItsLimit) {
  BlockingPool pool(3);
  struct Item final : BlockingItem {
    std::atomic<int>& ran;
    explicit Item(std::atomic<int>& r) : ran(r) {}
    void run() noexcept override {
      std::this_thread::sleep_for(2ms);
      ++ran;
    }
    void cancel() noexcept override {}
  };
  std::atomic<int> ran{0};
  for (int i = 0; i < 30; ++i) pool.submit(std::make_unique<Item>(ran));
  EXPECT_LE(pool.threads(), 3u);
  while (ran < 30) std::this_thread::sleep_for(1ms);
  // Stopping comes after the count reaches 30, because a cancelled item would not be counted.
  // `ran` is declared after the pool and so destroyed before it; by now no item still has to touch
  // it.
  pool.stop();
  EXPECT_EQ(ran, 30);
}

}  // namespace
}  // namespace varnell_app::lib::runtime
