#include "remote/latest_frame_slot.h"

#include <utility>

namespace varnell_core::remote {

void post_latest_frame(LatestFrameSlot& slot, normalized::Frame frame) noexcept {
  std::lock_guard lock(slot.mutex_);
  slot.frame_ = std::move(frame);  // a frame is plain values: the move cannot fail
  slot.changed_.notify_one();
}

std::optional<normalized::Frame> wait_latest_frame(LatestFrameSlot& slot,
                                                   std::chrono::nanoseconds timeout,
                                                   const std::atomic<bool>* stop) {
  using std::chrono::milliseconds;
  const auto limit = std::chrono::ceil<milliseconds>(timeout);
  std::unique_lock lock(slot.mutex_);
  const bool ready = slot.changed_.wait_for(
      lock, limit, [&] { return slot.frame_.has_value() || (stop && stop->load()); });
  if (!ready || !slot.frame_ || (stop && stop->load())) return std::nullopt;
  std::optional<normalized::Frame> taken = std::move(slot.frame_);
  slot.frame_.reset();
  return taken;
}

void wake_latest_frame_waiters(LatestFrameSlot& slot) noexcept {
  // Taking the lock orders the wake after a waiter's look at its stop flag.
  std::lock_guard lock(slot.mutex_);
  slot.changed_.notify_all();
}

}  // namespace varnell_core::remote
