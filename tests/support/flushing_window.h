#pragma once

// A window's event channel for the save handshake: keeps every text it was sent and answers
// each flush request as told (saved, not saved, never), at once or after a delay, the way its
// page's `flushed` request would reach the waiter.

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/lib/state/event_channel.h"
#include "app/lib/state/flush_waiter.h"

namespace varnell_test {

class FlushingWindow final : public varnell_app::lib::state::EventChannel {
 public:
  enum class Answer { Ok, Fail, Never };
  FlushingWindow(varnell_app::lib::state::FlushWaiter& waiter, Answer answer,
                 std::chrono::milliseconds delay = std::chrono::milliseconds(0))
      : waiter_(waiter), answer_(answer), delay_(delay) {}
  ~FlushingWindow() override { join_answers(); }
  // Waits for the delayed answers under way; call it before the waiter goes.
  void join_answers() {
    std::vector<std::thread> answering;
    {
      std::lock_guard lock(mutex_);
      answering.swap(answering_);
    }
    for (auto& t : answering) t.join();
  }
  bool send(std::string_view text) noexcept override {
    std::lock_guard lock(mutex_);
    texts_.emplace_back(text);
    constexpr std::string_view kFlush = R"({"t":"flush","d":{"requestId":)";
    const Answer answer = answer_.load();
    if (text.starts_with(kFlush) && answer != Answer::Never) {
      const std::uint64_t id = std::stoull(std::string(text.substr(kFlush.size())));
      const bool ok = answer == Answer::Ok;
      if (delay_.count() == 0) {
        waiter_.answer_flush(id, ok);
      } else {
        answering_.emplace_back([this, id, ok] {
          std::this_thread::sleep_for(delay_);
          waiter_.answer_flush(id, ok);
        });
      }
    }
    return true;
  }
  void set_answer(Answer answer) { answer_ = answer; }
  std::vector<std::string> texts() {
    std::lock_guard lock(mutex_);
    return texts_;
  }
  std::size_t count(std::string_view prefix) {
    std::size_t n = 0;
    for (const auto& t : texts()) n += t.starts_with(prefix) ? 1 : 0;
    return n;
  }
  std::size_t flushes() { return count(R"({"t":"flush")"); }

 private:
  varnell_app::lib::state::FlushWaiter& waiter_;
  std::atomic<Answer> answer_;
  const std::chrono::milliseconds delay_;
  std::mutex mutex_;
  std::vector<std::string> texts_;
  std::vector<std::thread> answering_;
};

}  // namespace varnell_test
