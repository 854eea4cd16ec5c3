/*
 * Creates the link, passes commands to the engine, and stores and publishes the link's status.
 * emit_remote_status() stores each status and hands changes to the sink, while
 * remote_status_answer() reads the stored copy for a request. The sink is called here with at most
 * the ordering mutex held, so it may itself read the status.
 */
#include "remote/remote_link.h"

#include <utility>

#include "json/json.h"

namespace varnell_core::remote {

// Out of line: the runtime (if built) stops here, its queued work dropped.
RemoteLink::~RemoteLink() = default;

std::shared_ptr<RemoteLink> new_remote_link(std::filesystem::path data_dir, EventSink sink,
                                            std::shared_ptr<normalized::LatestFrameSlot> frames,
                                            bool relay_enabled) {
  return std::make_shared<RemoteLink>(std::move(data_dir), std::move(sink), std::move(frames),
                                      relay_enabled);
}

void set_remote_engine_sender(RemoteLink& link, EngineSender sender) {
  std::optional<EngineSender> old;
  {
    std::lock_guard lock(link.engine_mutex);
    old.swap(link.engine);
    link.engine.emplace(std::move(sender));
  }
  // The replaced sender closes here, outside the lock.
}

std::uint64_t next_remote_id(RemoteLink& link) { return link.next_id.fetch_add(1); }

void send_engine_command(RemoteLink& link, engine::Command command) {
  std::lock_guard lock(link.engine_mutex);
  if (link.engine) (void)link.engine->send(std::move(command));  // a closed engine drops it
}

void emit_remote_status(RemoteLink& link, RemoteStatus status) {
  // Spans both the store and the sink call. With status_mutex alone, a thread that stored later
  // could still deliver first.
  std::lock_guard order(link.sink_order_mutex);
  bool same = false;
  {
    std::lock_guard lock(link.status_mutex);
    same = link.status == status;
    link.status = status;  // stored also when equal
  }
  if (same || !link.sink) return;
  link.sink(remote_event_text(status));
}

RemoteStatus remote_status_snapshot(RemoteLink& link) {
  std::lock_guard lock(link.status_mutex);
  return link.status;
}

json::Value remote_status_answer(RemoteLink& link) {
  const RemoteStatus status = remote_status_snapshot(link);
  if (status.role == RemoteRole::Engineer && link.sink) {
    std::optional<std::string> driver_state;
    {
      std::lock_guard lock(link.driver_state_mutex);
      // Copied rather than moved out, so later answers can send it again; the sink is called once
      // the lock is released.
      driver_state = link.followed_driver_state;
    }
    if (driver_state) link.sink(std::move(*driver_state));
  }
  return remote_status_json(status);
}

}  // namespace varnell_core::remote
