/*
 * Runs request tasks on a fixed set of worker threads and blocking jobs on a pool that grows as
 * they arrive. A submitted job waits in a queue until a pool thread takes it; one mutex guards the
 * queue, the thread list and the idle count. Shutdown ends the pool first, then drops the work
 * guard, then joins the workers.
 */
#include "app/lib/runtime/runtime.h"

#include <pthread.h>

// clang-format off
#include <utility>  // before Asio 1.74, which uses std::exchange without it
// clang-format on
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <system_error>

#include "log/log.h"

namespace varnell_app::lib::runtime {

namespace asio = boost::asio;

namespace {

constexpr std::string_view kLogTarget = "varnell_app_lib::runtime";

void name_this_thread(const char* name) { pthread_setname_np(pthread_self(), name); }

}  // namespace

void BlockingPool::submit(std::unique_ptr<BlockingItem> job) {
  {
    std::unique_lock lock(mutex_);
    if (!stopping_) {
      // The job is counted before the comparison below: with one thread idle, a first job gives 1
      // > 1 and starts nothing, while a second one queued before that thread wakes gives 2 > 1 and
      // starts another.
      queue_.push_back(std::move(job));
      // More jobs waiting than idle threads to take them: one thread more.
      if (queue_.size() > idle_ && threads_.size() < max_threads_) {
        try {
          threads_.emplace_back([this] { work(); });
        } catch (const std::system_error& e) {
          // The threads there take the job in turn.
          core::log::warn(kLogTarget, std::string("no new blocking thread: ") + e.what());
        }
      }
      lock.unlock();
      ready_.notify_one();
      return;
    }
  }
  job->cancel();
}

void BlockingPool::work() {
  name_this_thread("varnell-block");
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (queue_.empty()) return;  // stopping
    std::unique_ptr<BlockingItem> job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    job->run();
    // Destroyed before the lock is taken again, so destructors of what the job holds don't run
    // under the pool's mutex.
    job.reset();
    lock.lock();
  }
}

void BlockingPool::stop() {
  std::deque<std::unique_ptr<BlockingItem>> cancelled;
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Swapped out under the lock but joined outside it: a pool thread needs the mutex to leave
    // work(), so joining while holding it would deadlock.
    cancelled.swap(queue_);
    threads.swap(threads_);
  }
  ready_.notify_all();
  for (auto& job : cancelled) job->cancel();
  for (auto& thread : threads) thread.join();
}

std::size_t BlockingPool::threads() {
  std::lock_guard lock(mutex_);
  return threads_.size();
}

struct Runtime::Guard {
  asio::executor_work_guard<asio::io_context::executor_type> work;
};

Runtime::Runtime(RuntimeLimits limits)
    : context_(std::make_unique<asio::io_context>(static_cast<int>(limits.workers))),
      guard_(std::make_unique<Guard>(Guard{asio::make_work_guard(*context_)})),
      pool_(limits.max_blocking) {}

core::Result<std::unique_ptr<Runtime>> Runtime::start(RuntimeLimits limits) {
  // Without a worker no task would run, and with a limit of zero submit() would queue jobs that no
  // thread takes.
  if (limits.workers == 0) limits.workers = 1;
  if (limits.max_blocking == 0) limits.max_blocking = 1;
  std::unique_ptr<Runtime> runtime(new Runtime(limits));
  try {
    for (unsigned i = 0; i < limits.workers; ++i) {
      runtime->workers_.emplace_back([context = runtime->context_.get()] {
        name_this_thread("varnell-work");
        context->run();
      });
    }
  } catch (const std::system_error& e) {
    // Workers already started sit in run() while the guard exists; stop() drops it and joins them,
    // and the destructor's call then returns at once.
    runtime->stop();
    return core::fail(std::string("async runtime: ") + e.what());
  }
  return runtime;
}

Runtime::~Runtime() { stop(); }

void Runtime::stop() {
  {
    std::lock_guard lock(stop_mutex_);
    if (stopped_) return;
    stopped_ = true;
  }
  pool_.stop();    // every job answered: cancelled, or run to its end
  guard_.reset();  // the workers end once the tasks those answers woke are done
  for (auto& worker : workers_) worker.join();
  workers_.clear();
}

}  // namespace varnell_app::lib::runtime
