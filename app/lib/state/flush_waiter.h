#pragma once

// The save handshake's waiter: a data operation or a closing window asks a window to save
// (the `flush` event carries the request id), the window answers `flushed` with that id and
// whether it saved, and the asker waits for that answer with a limit.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace varnell_app::lib::state {

enum class FlushState : std::uint8_t { NotSaved = 0, Saved = 1, Pending = 2 };

// The main window has one; every other window shares the second. Any thread: the request
// workers answer, the close threads and data operations ask and wait.
class FlushWaiter {
 public:
  // A new request: the id one higher, pending; returned.
  std::uint64_t new_flush_request();
  // The window's answer: counts only for the newest id while it is pending (saved when `ok`,
  // else not saved) and wakes every waiter; an older id or a second answer changes nothing.
  void answer_flush(std::uint64_t id, bool ok);
  // True when the window saved request `id`; waits while it is the newest and pending, at
  // most `timeout` (rounded up to whole milliseconds). A newer request ends it with false.
  bool wait_flush_ack(std::uint64_t id, std::chrono::nanoseconds timeout);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t request_id_ = 0;
  FlushState state_ = FlushState::Pending;
};

// The limits callers wait: the main window and data operations 12 s, a pane 6 s.
inline constexpr std::chrono::seconds kMainFlushTimeout{12};
inline constexpr std::chrono::seconds kPaneFlushTimeout{6};

}  // namespace varnell_app::lib::state
