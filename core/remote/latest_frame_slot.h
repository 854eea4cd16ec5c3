#pragma once

// The one place where the newest telemetry frame waits for the windows. The engine thread
// (through the shell's host) and, while the app follows a driver, the peer link post into it
// and never wait; the one consumer, the shell's frame emitter, waits for a frame with a
// limit and takes it. A frame nobody took before the next post is dropped: a slow consumer
// never builds a backlog and always gets the newest frame.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "normalized/frame.h"

namespace varnell_core::remote {

// Shared (reference-counted) by its producers and its consumer; the lock guards `frame_`
// only and is held for one swap or one take, never while another lock is taken, and nothing
// inside it can fail, so it is never left behind by a failing holder.
class LatestFrameSlot {
 public:
  LatestFrameSlot() = default;
  LatestFrameSlot(const LatestFrameSlot&) = delete;
  LatestFrameSlot& operator=(const LatestFrameSlot&) = delete;

 private:
  friend void post_latest_frame(LatestFrameSlot& slot, normalized::Frame frame) noexcept;
  friend std::optional<normalized::Frame> wait_latest_frame(LatestFrameSlot& slot,
                                                            std::chrono::nanoseconds timeout,
                                                            const std::atomic<bool>* stop);
  friend void wake_latest_frame_waiters(LatestFrameSlot& slot) noexcept;

  std::mutex mutex_;
  std::optional<normalized::Frame> frame_;
  std::condition_variable changed_;
};

// Replaces the held frame (an untaken one is dropped) and wakes one waiter.
void post_latest_frame(LatestFrameSlot& slot, normalized::Frame frame) noexcept;

// Takes the held frame; when the slot is empty, waits for a post up to `timeout` (rounded up
// to whole milliseconds) on the monotonic clock. None on time-out, or as soon as `*stop` is
// found set at a wake (the emitter's stop: set it, then `wake_latest_frame_waiters`).
std::optional<normalized::Frame> wait_latest_frame(LatestFrameSlot& slot,
                                                   std::chrono::nanoseconds timeout,
                                                   const std::atomic<bool>* stop = nullptr);

// Wakes every waiter without a frame, so that one whose stop flag is set returns.
void wake_latest_frame_waiters(LatestFrameSlot& slot) noexcept;

}  // namespace varnell_core::remote
