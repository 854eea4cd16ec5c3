#pragma once

// The way other tasks speak on the gateway connection: a cloneable, thread-safe handle that
// queues commands (the voice library's op 4) and the close frame. The connection sends what
// is queued in order, at most 120 commands a minute (Discord's limit), across reconnects;
// once the connection has ended for good every send fails.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace varnell_discord::gateway {

inline constexpr std::string_view kClosedChannel = "tried sending over a closed channel";
inline constexpr std::size_t kCommandsPerMinute = 120;
// Commands waiting beyond this are refused: a stuck connection must not grow without end.
inline constexpr std::size_t kMaxQueuedCommands = 1024;

struct CloseRequest {
  std::uint16_t code = 1000;
  std::string reason;
};

// The queue between the senders and the connection. The connection alone takes from it.
class CommandQueue {
 public:
  // Queues a command's frame text; fails with kClosedChannel once the connection has ended.
  varnell_core::Status<> push(std::string text);
  varnell_core::Status<> push_close(CloseRequest close);

  // For the connection: the next command, or none.
  std::optional<std::string> take();
  // The close asked for, taken once.
  std::optional<CloseRequest> take_close();
  bool close_pending() const;
  bool empty() const;
  // The connection has ended: later pushes fail, what is queued is dropped.
  void shut();
  bool is_shut() const;
  // Called (outside the lock) after each push; the connection sets it to wake its writer.
  void set_wake(std::function<void()> wake);

 private:
  mutable std::mutex mutex_;
  std::deque<std::string> commands_;
  std::optional<CloseRequest> close_;
  bool shut_ = false;
  std::function<void()> wake_;
};

class CommandSender {
 public:
  CommandSender() = default;
  explicit CommandSender(std::shared_ptr<CommandQueue> queue) : queue_(std::move(queue)) {}

  CommandSender clone() const { return *this; }

  // The frame text of a command (`voice_state_text`, …).
  varnell_core::Status<> send(std::string text) const;
  // Queues the close frame with `code` and `reason`; the connection ends after it.
  varnell_core::Status<> close(std::uint16_t code, std::string reason) const;
  bool closed() const;

 private:
  std::shared_ptr<CommandQueue> queue_;
};

}  // namespace varnell_discord::gateway
