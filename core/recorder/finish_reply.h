#pragma once

// The one synchronous exchange with the recorder: the answer to `Finish`, sent once by the
// recorder thread and awaited by the engine thread with a time limit.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "util/result.h"

namespace varnell_core::recorder {

// The recorder's last error text, or none.
using FinishAnswer = std::optional<std::string>;

namespace detail {
struct FinishReplyState {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<FinishAnswer> answer;
  bool sender_gone = false;
};
}  // namespace detail

class FinishReplyReceiver;

// The recorder's end, moved into the `Finish` message. Dropping it unanswered (the recorder
// has ended) wakes the waiter with that reason.
class FinishReplySender {
 public:
  FinishReplySender(FinishReplySender&&) noexcept = default;
  FinishReplySender& operator=(FinishReplySender&&) = delete;
  ~FinishReplySender() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->sender_gone = true;
    }
    state_->ready.notify_all();
  }

  // The first answer counts; later ones are ignored.
  void send(FinishAnswer answer) {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->answer) state_->answer = std::move(answer);
    }
    state_->ready.notify_all();
  }

 private:
  friend std::pair<FinishReplySender, FinishReplyReceiver> finish_reply();
  explicit FinishReplySender(std::shared_ptr<detail::FinishReplyState> state)
      : state_(std::move(state)) {}
  std::shared_ptr<detail::FinishReplyState> state_;
};

// The engine's end of one `Finish`.
class FinishReplyReceiver {
 public:
  FinishReplyReceiver(FinishReplyReceiver&&) noexcept = default;
  FinishReplyReceiver& operator=(FinishReplyReceiver&&) = delete;

  // The answer, waiting at most `limit`; otherwise why none came: "timed out waiting for the
  // recorder" or "the recorder has ended".
  Result<FinishAnswer> wait_for(std::chrono::steady_clock::duration limit) {
    std::unique_lock lock(state_->mutex);
    const bool came = state_->ready.wait_for(
        lock, limit, [&] { return state_->answer.has_value() || state_->sender_gone; });
    if (state_->answer) return *state_->answer;
    if (!came) return fail("timed out waiting for the recorder");
    return fail("the recorder has ended");
  }

 private:
  friend std::pair<FinishReplySender, FinishReplyReceiver> finish_reply();
  explicit FinishReplyReceiver(std::shared_ptr<detail::FinishReplyState> state)
      : state_(std::move(state)) {}
  std::shared_ptr<detail::FinishReplyState> state_;
};

inline std::pair<FinishReplySender, FinishReplyReceiver> finish_reply() {
  auto state = std::make_shared<detail::FinishReplyState>();
  return {FinishReplySender(state), FinishReplyReceiver(state)};
}

}  // namespace varnell_core::recorder
