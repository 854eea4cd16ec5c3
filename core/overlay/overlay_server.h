#pragma once

// The overlay server's shared state: one per process, created at start-up and kept until
// the process ends by the shell, the accept thread and every connection thread. Starting and
// stopping the listener fill and empty the server slot; this state only holds it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "json/json_fwd.h"
#include "overlay/overlay_hub.h"

namespace varnell_core::overlay {

// One embedded file of the web interface.
struct OverlayAsset {
  std::vector<std::uint8_t> bytes;
  std::string mime;
};

// Path of an embedded asset to the asset, or none.
using AssetLink = std::function<std::optional<OverlayAsset>(std::string_view path)>;
// Method and params to what the core request entry answers.
using RequestLink =
    std::function<bridge::BridgeOutcome(std::string_view method, const json::Value& params)>;
// Run once per client right after it joined the hub (the shell's asks the engine for a
// snapshot).
using ClientConnectedHandler = std::function<void()>;

// The record in the server slot while a server runs.
struct RunningOverlayServer {
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<const std::string> key;  // present exactly when it serves the local network
  std::uint16_t port = 0;
};

struct OverlayServer {
  OverlayServer(AssetLink assets, RequestLink requests, ClientConnectedHandler handler)
      : asset_link(std::move(assets)),
        request_link(std::move(requests)),
        client_connected_handler(std::make_shared<ClientConnectedHandler>(std::move(handler))) {}

  OverlayHub hub;
  const AssetLink asset_link;
  const RequestLink request_link;
  std::mutex server_mutex;                     // before the hub's lock when both are taken
  std::optional<RunningOverlayServer> server;  // empty: stopped
  std::mutex handler_mutex;  // held to take a reference or to replace, never to run
  std::shared_ptr<const ClientConnectedHandler> client_connected_handler;
};

using SharedOverlayServer = std::shared_ptr<OverlayServer>;

// An empty hub, an empty server slot and the given handler (the shell's does nothing until
// the engine runs).
SharedOverlayServer new_overlay_server(AssetLink assets, RequestLink requests,
                                       ClientConnectedHandler handler);

// Puts `handler` in place of the current one.
void overlay_server_set_handler(OverlayServer& server, ClientConnectedHandler handler);

// The handler to run now (a reference taken under its lock; run it after).
std::shared_ptr<const ClientConnectedHandler> overlay_client_connected_handler(
    OverlayServer& server);

// Offers one event text to every client: one shared copy of it, none when no client is
// connected. A frame replaces each client's pending frame; an event is queued, and a client
// whose queue is full is closed and leaves the hub.
void overlay_publish(OverlayServer& server, std::string_view text, bool is_frame);

// Stops the running server, if any: its stop flag set, the slot emptied, every client
// closed. Nothing accepts connections yet, so this is all there is to stop.
void stop_overlay_server(OverlayServer& server);

inline constexpr std::string_view kOverlayServerUnavailable = "overlay server unavailable";

// Starts the listener on `port` (0: the default start port), on the local network when a key
// is given. No listener is built yet: it fails with kOverlayServerUnavailable and nothing runs.
std::optional<std::string> start_overlay_server(OverlayServer& server, std::uint16_t port,
                                                std::optional<std::string> key);

// The running server's port; none while stopped.
std::optional<std::uint16_t> overlay_port(OverlayServer& server);

// Whether a server runs and serves the local network.
bool overlay_lan_enabled(OverlayServer& server);

// This computer's local-network address as text: the first of the ranked addresses the
// `local_addresses` request lists; none when there is none. Sends nothing.
std::optional<std::string> lan_address();

}  // namespace varnell_core::overlay
