#pragma once

// The engineer's side of a follow, after its first connection stands: one session serves the
// connection to the driver, and when it is lost connects again after the policy's waits until
// it is back, the driver refuses ("badCode", "version"), stops sharing (close code 2,
// "sharingStopped"), the policy's failures in a row have happened ("gaveUp") or the follow is
// cancelled. It runs on a thread of its own ("gt7-follow"), as every wait in it (the reads,
// the connects, the pauses) blocks; it writes nothing to the log but one warning per
// connection that dropped events.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "remote/driver_connect.h"
#include "remote/follow/driver_event_filter.h"
#include "remote/follow/follow_policy.h"
#include "remote/link_mode.h"
#include "remote/remote_link.h"

namespace varnell_core::remote::follow {

// One connect attempt to the same driver; the program's calls connect_to_driver with the
// follow's endpoint, address, secret and name.
using ReconnectDriver = std::function<Result<DriverConnection>()>;

struct EngineerSession {
  std::shared_ptr<RemoteLink> link;
  std::shared_ptr<const DriverEventFilter> filter;
  std::shared_ptr<RequestSenderSlot> request_sender;
  std::shared_ptr<PendingCalls> pending_calls;
  std::shared_ptr<std::atomic<bool>> cancel_flag;  // read here, never written
  ReconnectDriver reconnect;
  std::string driver_name;  // from the first accept; in every later "reconnecting"
  std::optional<DriverConnection> current;
  FollowPolicy policy = follow_policy();
};

// Runs the session on the calling thread until it ends.
void engineer_session(EngineerSession session);

// Starts the session on a thread of its own; nobody waits for it. It holds the link, the
// endpoint (through `reconnect`) and the tables until it ends.
void start_engineer_session(EngineerSession session);

// The final status of a session that ended by itself: "reconnecting" with the first driver
// name and `reason` as the error.
void stop_engineer_session(std::string_view driver_name, RemoteLink& link, std::string_view reason);

}  // namespace varnell_core::remote::follow
