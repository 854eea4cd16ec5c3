#include "remote/remote_link.h"

#include <utility>

#include "json/json.h"

namespace varnell_core::remote {

std::shared_ptr<RemoteLink> new_remote_link(std::filesystem::path data_dir, EventSink sink,
                                            std::shared_ptr<normalized::LatestFrameSlot> frames,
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

json::Value remote_status_json(const RemoteStatus& status) {
  json::Value answer = json::Value::object();
  answer["role"] = status.role == RemoteRole::Off       ? "off"
                   : status.role == RemoteRole::Sharing ? "sharing"
                                                        : "engineer";
  return answer;
}

void remote_share_stop(RemoteLink& /*link*/) {}

void remote_disconnect(RemoteLink& link) { link.following.store(false); }

}  // namespace varnell_core::remote
