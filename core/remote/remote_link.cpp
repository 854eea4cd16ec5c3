#include "remote/remote_link.h"

#include <utility>

#include "json/json.h"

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

Status<> data_operation_guard(RemoteLink& link, bool begin, std::chrono::nanoseconds wait) {
  if (!begin) {
    gate::unlock_app_data_exclusive(*link.app_data_gate);
    return ok_status();
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(wait - seconds);
  VARNELL_TRY(gate::lock_app_data_exclusive(*link.app_data_gate,
                                            static_cast<std::uint64_t>(seconds.count()),
                                            static_cast<std::uint32_t>(nanos.count())));
  if (link.following.load()) return fail("backup unavailable while following a driver");
  return ok_status();
}

bridge::BridgeOutcome remote_request(RemoteLink& link, std::string_view method,
                                     const json::Value& /*params*/) {
  // While following, what would change this app's data never reaches its native methods.
  if (link.following.load() && (method == "backup_export" || method == "backup_preview" ||
                                method == "backup_restore" || method == "backup_discard"))
    return bridge::BridgeOutcome::failure(std::string(kNotWhileFollowing));
  if (method == "remote_status") {
    const RemoteStatus status = remote_status_snapshot(link);
    json::Value answer = json::Value::object();
    answer["role"] = status.role == RemoteRole::Off       ? "off"
                     : status.role == RemoteRole::Sharing ? "sharing"
                                                          : "engineer";
    return bridge::BridgeOutcome::answer(std::move(answer));
  }
  if (method == "remote_share_stop") {
    remote_share_stop(link);
    return bridge::BridgeOutcome::answer(nullptr);
  }
  if (method == "remote_disconnect") {
    remote_disconnect(link);
    return bridge::BridgeOutcome::answer(nullptr);
  }
  return bridge::BridgeOutcome::not_handled();
}

void remote_share_stop(RemoteLink& /*link*/) {}

void remote_disconnect(RemoteLink& link) { link.following.store(false); }

}  // namespace varnell_core::remote
