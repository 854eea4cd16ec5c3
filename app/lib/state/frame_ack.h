#pragma once

// The windows' frame acknowledgement, shared by the shell (`frame_ack` requests, every
// `subscribe`) and the frame emitter, which paces the windows by it. One flag for all
// windows: the first acknowledgement from any window releases the next frame, and one that
// comes while no frame waits stays set and lets the next frame go at once.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace varnell_app::lib::state {

struct FrameAck {
  std::mutex ack_mutex;  // before `send_mutex` when both are taken
  // Written under `ack_mutex`; read without it only by `acknowledge_frame`'s shortcut.
  std::atomic<bool> acknowledged{false};
  std::condition_variable acked;  // signalled once per acknowledgement (one waiter)
  std::mutex send_mutex;
  // When the emitter last sent a frame to the windows while overlay clients were connected.
  std::optional<std::chrono::steady_clock::time_point> last_window_send;
};

// Sets the flag and wakes the emitter. Any thread. A flag already set is left alone without
// the lock: its setter has woken the emitter, so every window acking the same frame after the
// first costs one read of a shared line, not a turn at the mutex.
void acknowledge_frame(FrameAck& ack) noexcept;

}  // namespace varnell_app::lib::state
