#include "app/lib/state/frame_ack.h"

namespace varnell_app_lib::state {

void acknowledge_frame(FrameAck& ack) noexcept {
  std::lock_guard lock(ack.ack_mutex);
  ack.acknowledged = true;
  ack.acked.notify_one();
}

}  // namespace varnell_app_lib::state
