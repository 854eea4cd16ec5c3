#include "remote/remote_link.h"

#include <utility>

namespace varnell_core::remote {

std::shared_ptr<RemoteLink> new_remote_link(std::filesystem::path data_dir, EventSink sink,
                                            std::shared_ptr<LatestFrameSlot> frames,
                                            bool /*windows_mode*/) {
  return std::make_shared<RemoteLink>(std::move(data_dir), std::move(sink), std::move(frames));
}

void set_remote_engine_sender(RemoteLink& link, EngineSender sender) {
  std::optional<EngineSender> old;
  {
    std::lock_guard lock(link.mutex_);
    old.swap(link.engine_);
    link.engine_.emplace(std::move(sender));
  }
  // The replaced sender closes here, outside the lock.
}

RemoteStatus remote_status_snapshot(RemoteLink& link) {
  std::lock_guard lock(link.mutex_);
  return link.status_;
}

}  // namespace varnell_core::remote
