#include "app/lib/state/frame_ack.h"

namespace varnell_app::lib::state {

void acknowledge_frame(FrameAck& ack) noexcept {
  // Seen set: it is as if this acknowledgement came just before the emitter cleared it.
  if (ack.acknowledged.load(std::memory_order_acquire)) return;
  std::lock_guard lock(ack.ack_mutex);
  ack.acknowledged.store(true, std::memory_order_release);
  ack.acked.notify_one();
}

}  // namespace varnell_app::lib::state
