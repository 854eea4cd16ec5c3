#include "remote/follow/call_driver.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <mutex>
#include <optional>
#include <utility>

#include "async/await.h"

namespace varnell_core::remote::follow {

namespace {

constexpr std::string_view kCallLogTarget = "gt7::remote";

// Takes the call's entry out of the table if the session has not taken it: a reply that
// comes later finds nothing. The slot's completing end is dropped after the lock.
void forget_call(PendingCalls& calls, std::uint64_t request_id) {
  std::optional<async::OneshotSender<CallOutcome>> dropped;
  std::lock_guard lock(calls.mutex);
  const auto it = calls.calls.find(request_id);
  if (it == calls.calls.end()) return;
  dropped.emplace(std::move(it->second));
  calls.calls.erase(it);
}

async::Task<void> wait_for_driver(async::OneshotReceiver<CallOutcome> reply,
                                  std::uint64_t request_id,
                                  async::OneshotSender<CallOutcome> answer,
                                  std::shared_ptr<PendingCalls> pending_calls,
                                  std::chrono::steady_clock::time_point deadline) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
  std::optional<CallOutcome> outcome;
  for (;;) {
    // The reply is looked at before the clock, so one that is there at the deadline wins.
    if (auto value = reply.try_receive()) {
      outcome = std::move(*value);
      break;
    }
    if (reply.finished()) {  // the session dropped the entry without an answer
      outcome = fail(std::string(kConnectionLost));
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      forget_call(*pending_calls, request_id);
      outcome = fail(std::string(kDriverDidNotAnswer));
      break;
    }
    auto signal = std::make_shared<async::Signal>();
    reply.arm(signal);
    timer.expires_at(deadline);
    timer.async_wait([signal](const auto& /*error*/) { signal->fire(); });
    async::Task<void> woken = async::wait_for(signal);
    co_await std::move(woken);
    reply.disarm();
    timer.cancel();
  }
  answer.send(std::move(*outcome));  // a request already gone drops it
  pending_calls.reset();
}

}  // namespace

void call_driver(async::OneshotReceiver<CallOutcome> reply, std::uint64_t request_id,
                 async::OneshotSender<CallOutcome> answer,
                 std::shared_ptr<PendingCalls> pending_calls, async::Runtime& runtime,
                 std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  async::spawn(runtime,
               wait_for_driver(std::move(reply), request_id, std::move(answer),
                               std::move(pending_calls), deadline),
               std::string(kCallLogTarget));
}

}  // namespace varnell_core::remote::follow
