#pragma once

// What the engineer's app does with each message the followed driver sends on one served
// connection: events through the filter to the windows (a compact driver-state event also
// kept as the link's followed driver state), telemetry decoded into the link's newest-frame
// slot, replies to the call waiting under their id; other kinds are ignored. Owned by the
// engineer session's task for one connection; the link and the call table are shared.

#include <cstdint>
#include <memory>
#include <string_view>

#include "remote/follow/driver_event_filter.h"
#include "remote/link_mode.h"
#include "remote/remote_link.h"
#include "remote/wire/link_message.h"
#include "remote/wire/telemetry_codec.h"

namespace varnell_core::remote::follow {

class DriverMessages {
 public:
  DriverMessages(RemoteLink& link, std::shared_ptr<const DriverEventFilter> filter,
                 std::shared_ptr<PendingCalls> calls)
      : link_(link), filter_(std::move(filter)), calls_(std::move(calls)) {}

  void handle(const wire::LinkMessage& message);

  // Events of this connection that the filter dropped.
  std::uint64_t dropped_events() const { return dropped_; }

 private:
  void handle_event(std::string_view bytes);
  void handle_telemetry(std::span<const std::uint8_t> payload);
  void handle_reply(std::span<const std::uint8_t> payload);

  RemoteLink& link_;
  std::shared_ptr<const DriverEventFilter> filter_;
  std::shared_ptr<PendingCalls> calls_;
  wire::TelemetryDecoder decoder_;  // empty at the start of every connection
  std::uint64_t dropped_ = 0;
};

// Ends every waiting call with "connection lost" and empties the table: the connection it
// waited on has ended, and a request is never sent again on the next one.
void fail_waiting_calls(PendingCalls& calls);

}  // namespace varnell_core::remote::follow
