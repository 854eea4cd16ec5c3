#pragma once

// Coroutine tasks on the shell's runtime: `Task<T>` is what a request's code co_awaits,
// `blocking_job` moves a blocking call to the pool without holding the worker, `spawn`
// starts a task. The one header that brings the asynchronous I/O library in: include it
// from source files only.

// clang-format off
#include <utility>  // before Asio 1.74, which uses std::exchange without it
// clang-format on
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "app/lib/runtime/runtime.h"
#include "base/result.h"

namespace varnell_app::lib::runtime {

template <class T>
using Task = boost::asio::awaitable<T>;

namespace detail {

// A job's own exception as its answer.
template <class T, class F>
core::Result<T> run_catching(F& job) noexcept {
  try {
    return core::Result<T>(job());
  } catch (const std::exception& e) {
    return core::fail(std::string(kJobFailed) + e.what());
  } catch (...) {
    return core::fail(std::string(kJobFailed) + "unknown exception");
  }
}

template <class T, class F, class Handler>
class JobItem final : public BlockingItem {
 public:
  JobItem(F job, Handler handler) : job_(std::move(job)), handler_(std::move(handler)) {}
  void run() noexcept override { finish(run_catching<T>(job_)); }
  void cancel() noexcept override { finish(core::fail(std::string(kJobCancelled))); }

 private:
  // The awaiting task resumes on its own executor, never on the pool's thread.
  void finish(core::Result<T> answer) noexcept {
    auto executor = boost::asio::get_associated_executor(handler_);
    boost::asio::post(executor,
                      [handler = std::move(handler_), answer = std::move(answer)]() mutable {
                        std::move(handler)(std::move(answer));
                      });
  }
  F job_;
  Handler handler_;
};

}  // namespace detail

// Runs `job` (returning T) on the blocking pool; its answer, "blocking job failed: " and the
// exception's what() when it throws, or "blocking job cancelled" when the runtime stopped
// before it ran.
template <class T, class F>
Task<core::Result<T>> blocking_job(Runtime& runtime, F job) {
  auto start = [&runtime](auto handler, F work) {
    using Item = detail::JobItem<T, F, decltype(handler)>;
    runtime.blocking().submit(std::make_unique<Item>(std::move(work), std::move(handler)));
  };
  co_return co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&,
                                                 void(core::Result<T>)>(
      std::move(start), boost::asio::use_awaitable, std::move(job));
}

// Starts `task` on the workers; `done` is called with its exception (null when it ended
// normally) on the worker that finished it.
inline void spawn(Runtime& runtime, Task<void> task,
                  std::function<void(std::exception_ptr)> done = nullptr) {
  boost::asio::co_spawn(runtime.context(), std::move(task),
                        [done = std::move(done)](std::exception_ptr error) {
                          if (done) done(error);
                        });
}

}  // namespace varnell_app::lib::runtime
