#pragma once

// An engineer's request on the driver's app: the allow-lists, the two driver-facing methods
// as events in the driver's windows, the core's request entry for the rest, and the reply
// queued for that engineer's sender.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "async/queue.h"
#include "base/result.h"
#include "bridge/bridge.h"
#include "json/value.h"
#include "remote/link_endpoints.h"
#include "remote/link_mode.h"

namespace varnell_core::gate {
class AppDataGate;
}  // namespace varnell_core::gate

namespace varnell_core::remote {
struct RemoteLink;
}  // namespace varnell_core::remote

namespace varnell_core::remote::share {

// The core's request entry as the relay calls it: bridge::bridge_call in the program, a
// fake in tests.
using BridgeCall = std::function<bridge::BridgeOutcome(
    std::string_view method, const json::Value& params, const std::filesystem::path& data_dir,
    const bridge::CommandSink& command_sink)>;

// What the relay needs besides the link; shared, never changed, by every request of a share.
struct RelayServices {
  // The app's write gate, shared with the driver's own request path; none: every write
  // permit is given (tools without a router).
  std::shared_ptr<gate::AppDataGate> gate;
  BridgeCall bridge = bridge::bridge_call;
};

// The outcome of one request: "app data is being updated" (the gate's text) for a write while
// a data operation holds the gate, "not allowed: M", for engine_command "the driver's app does
// not accept T from the engineer", "unknown request: M" when the core does not know M, else
// the core's answer or error text unchanged; remote_screen and remote_message answer null
// after their event. On the calling thread, a blocking-pool job's.
Result<json::Value> relay_engineer_request(RemoteLink& link, const RelayServices& services,
                                           std::string_view method, const json::Value& params);

// One kind-6 payload answered: its id, method and params read (a payload that is no JSON
// object reads as an empty method and a null id), the relay's outcome framed as a kind-7
// reply and offered to `queue` without waiting. A full queue means the engineer is 1,024
// messages behind: its connection is closed with code 3 "too far behind" rather than its
// call left to time out; a closed queue drops the reply.
void serve_engineer_request(RemoteLink& link, const RelayServices& services,
                            std::span<const std::uint8_t> payload,
                            async::QueueSender<LinkBuffer>& queue, EngineerConnection* connection);

}  // namespace varnell_core::remote::share
