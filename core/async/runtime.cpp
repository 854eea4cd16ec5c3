#include "async/runtime.h"

#include <pthread.h>

// clang-format off
#include <utility>  // before Asio 1.74, which uses std::exchange without it
// clang-format on
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "log/log.h"

namespace varnell_core::async {

namespace asio = boost::asio;

struct Runtime::State {
  explicit State(RuntimeOptions opts) : options(std::move(opts)), work(context.get_executor()) {}
  const RuntimeOptions options;
  asio::io_context context;
  asio::executor_work_guard<asio::io_context::executor_type> work;

  mutable std::mutex mutex;  // guards what follows
  std::condition_variable ready;
  std::deque<std::function<void()>> jobs;
  std::vector<std::thread> threads;  // workers first, then the pool's
  std::vector<std::thread::id> ids;
  std::size_t pool_threads = 0;
  std::size_t idle = 0;
  bool stopping = false;
};

namespace {

constexpr std::string_view kLogTarget = "varnell_core::async";

// A worker: runs the context until it is stopped; what a handler throws is logged and the
// worker goes on.
void run_worker(std::shared_ptr<Runtime::State> state) {
  for (;;) {
    try {
      state->context.run();
      return;
    } catch (const std::exception& e) {
      log::error(kLogTarget, std::string("a task threw: ") + e.what());
    } catch (...) {
      log::error(kLogTarget, "a task threw");
    }
  }
}

void run_pool_thread(std::shared_ptr<Runtime::State> state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    ++state->idle;
    state->ready.wait(lock, [&] { return state->stopping || !state->jobs.empty(); });
    --state->idle;
    if (state->stopping) return;
    std::function<void()> job = std::move(state->jobs.front());
    state->jobs.pop_front();
    lock.unlock();
    try {
      job();
    } catch (const std::exception& e) {
      log::error(kLogTarget, std::string("a blocking job threw: ") + e.what());
    } catch (...) {
      log::error(kLogTarget, "a blocking job threw");
    }
    job = nullptr;  // its captures go before the next wait
    lock.lock();
  }
}

// Under the state's lock. Named here, so the thread carries its name before anyone can
// count it.
Status<> start_thread(Runtime::State& state, std::shared_ptr<Runtime::State> shared,
                      void (*body)(std::shared_ptr<Runtime::State>)) {
  try {
    state.threads.emplace_back(body, std::move(shared));
    pthread_setname_np(state.threads.back().native_handle(),
                       state.options.thread_name.substr(0, 15).c_str());
    state.ids.push_back(state.threads.back().get_id());
    return Unit{};
  } catch (const std::system_error& e) {
    return fail(std::string("cannot start a thread: ") + e.what());
  }
}

}  // namespace

Result<std::unique_ptr<Runtime>> Runtime::start(RuntimeOptions options) {
  auto state = std::make_shared<State>(std::move(options));
  std::unique_ptr<Runtime> runtime(new Runtime(state));
  std::lock_guard lock(state->mutex);
  for (unsigned i = 0; i < state->options.workers; ++i) {
    // A failure here destroys the runtime on return, which joins what started.
    if (auto started = start_thread(*state, state, run_worker); !started)
      return fail(std::move(started).error());
  }
  return runtime;
}

Runtime::~Runtime() {
  std::vector<std::thread> threads;
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    threads.swap(state_->threads);
    dropped.swap(state_->jobs);
  }
  state_->work.reset();
  state_->context.stop();
  state_->ready.notify_all();
  dropped.clear();  // a job's captures (a one-shot sender) learn that it never ran
  for (std::thread& thread : threads) {
    if (thread.get_id() == std::this_thread::get_id())
      thread.detach();  // it holds the state and ends on its own after this returns
    else
      thread.join();
  }
}

asio::io_context& Runtime::context() { return state_->context; }

bool Runtime::spawn_blocking(std::function<void()> job) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping || state_->jobs.size() >= state_->options.blocking_queue) return false;
    state_->jobs.push_back(std::move(job));
    if (state_->idle == 0 && state_->pool_threads < state_->options.blocking_threads) {
      // A refused thread leaves the job queued for the threads there are, if any.
      if (start_thread(*state_, state_, run_pool_thread))
        ++state_->pool_threads;
      else if (state_->pool_threads == 0) {
        state_->jobs.pop_back();
        return false;
      }
    }
  }
  state_->ready.notify_one();
  return true;
}

bool Runtime::on_own_thread() const {
  std::lock_guard lock(state_->mutex);
  for (const std::thread::id& id : state_->ids)
    if (id == std::this_thread::get_id()) return true;
  return false;
}

std::size_t Runtime::blocking_threads() const {
  std::lock_guard lock(state_->mutex);
  return state_->pool_threads;
}

}  // namespace varnell_core::async
