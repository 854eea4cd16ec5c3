#pragma once

// A runtime of its own for a part of the program that waits on the network: one io_context
// run by a few worker threads, and a blocking pool of a fixed number of threads with a
// bounded queue for work that blocks (a request against the database, a graceful close).
// Every thread it starts carries the runtime's name. Tasks and their helpers are in await.h;
// this header stays free of the asynchronous I/O library.
//
// Any thread may spawn work on it. Destroying it stops the io_context (tasks not yet run are
// dropped), drops the queued blocking jobs, lets a running one finish and joins the threads;
// destroyed from one of its own threads, that thread is let go instead of joined.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "base/result.h"

namespace boost::asio {
class io_context;
}  // namespace boost::asio

namespace varnell_core::async {

struct RuntimeOptions {
  std::string thread_name;            // at most 15 bytes (the system's limit)
  unsigned workers = 2;               // threads running the io_context
  unsigned blocking_threads = 4;      // started as jobs need them, never more
  std::size_t blocking_queue = 1024;  // jobs waiting for a thread, at most
};

class Runtime {
 public:
  // Starts the workers; fails with the system's reason when a thread cannot be made.
  static Result<std::unique_ptr<Runtime>> start(RuntimeOptions options);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  boost::asio::io_context& context();

  // Queues `job` for the blocking pool, starting a thread when none is idle and fewer than
  // `blocking_threads` run; false (the job dropped, unrun) when the queue is full.
  bool spawn_blocking(std::function<void()> job);

  // Whether the calling thread is one of this runtime's.
  bool on_own_thread() const;

  // Blocking-pool threads started so far.
  std::size_t blocking_threads() const;

  struct State;

 private:
  explicit Runtime(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace varnell_core::async
