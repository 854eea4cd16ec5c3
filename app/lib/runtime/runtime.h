#pragma once

// The shell's async runtime. Request tasks are C++20 coroutines run by a few worker threads
// "varnell-work"; work that waits (a 12 s save wait, a dialog, a peer-link call) runs as a
// job on the blocking pool "varnell-block", which grows on demand up to 64 threads, so long
// waits never starve each other and a task awaiting a job holds no worker meanwhile.
//
// This header stays light; coroutine code includes task.h, the one header that brings the
// asynchronous I/O library in.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"

namespace boost::asio {
class io_context;
}  // namespace boost::asio

namespace varnell_app::lib::runtime {

namespace core = varnell_core;

// One job of the blocking pool: run on a pool thread, or cancelled (at exit, before it ran).
// Either ends the job; exactly one of them is called.
class BlockingItem {
 public:
  virtual ~BlockingItem() = default;
  virtual void run() noexcept = 0;
  virtual void cancel() noexcept = 0;
};

struct RuntimeLimits {
  unsigned workers = 4;        // request tasks at once
  unsigned max_blocking = 64;  // pool threads at most; more jobs queue
};

// Blocking jobs on threads made on demand: a job that finds no idle thread gets a new one
// until the limit, then waits in the queue. Any thread submits.
class BlockingPool {
 public:
  explicit BlockingPool(unsigned max_threads) : max_threads_(max_threads) {}
  ~BlockingPool() { stop(); }
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  // Queues the job; after stop() it is cancelled at once.
  void submit(std::unique_ptr<BlockingItem> job);
  // Cancels the queued jobs, lets the running ones finish and joins every thread.
  void stop();
  std::size_t threads();

 private:
  void work();
  const unsigned max_threads_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::unique_ptr<BlockingItem>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

class Runtime {
 public:
  // Starts the workers; fails when a thread cannot be made.
  static core::Result<std::unique_ptr<Runtime>> start(RuntimeLimits limits = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  boost::asio::io_context& context() { return *context_; }
  BlockingPool& blocking() { return pool_; }

  // At exit: the queued blocking jobs end with "blocking job cancelled", the running ones
  // finish, the tasks they wake run to their end, then the workers are joined. Idempotent.
  void stop();

 private:
  explicit Runtime(RuntimeLimits limits);
  struct Guard;
  std::unique_ptr<boost::asio::io_context> context_;
  std::unique_ptr<Guard> guard_;  // keeps the workers running while nothing is queued
  BlockingPool pool_;
  std::vector<std::thread> workers_;
  std::mutex stop_mutex_;
  bool stopped_ = false;
};

// The texts of a job that did not give its answer.
inline constexpr std::string_view kJobFailed = "blocking job failed: ";
inline constexpr std::string_view kJobCancelled = "blocking job cancelled";

}  // namespace varnell_app::lib::runtime
