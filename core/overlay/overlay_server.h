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
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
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

// The listening socket and its accept loop on the overlay's threads; opaque outside the
// module's own sources.
struct OverlayListener;

// The record in the server slot while a server runs.
struct RunningOverlayServer {
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<const std::string> key;  // present exactly when it serves the local network
  std::uint16_t port = 0;
  std::shared_ptr<OverlayListener> listener;
};

// Where the listener binds and how a peer's address is judged. Empty: "127.0.0.1" without a
// key and "0.0.0.0" with one; peer_on_this_computer. Tests set them before the first start to
// stay on loopback and to play a local-network peer.
struct OverlayNetSeams {
  std::function<std::string(bool lan)> listen_address;
  std::function<bool(std::span<const std::uint8_t> peer)> on_this_computer;
};

struct OverlayServer : std::enable_shared_from_this<OverlayServer> {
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
  OverlayNetSeams net;  // set before the first start, read by it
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

inline constexpr std::uint16_t kOverlayDefaultPort = 37850;
inline constexpr int kMaxOverlayConnections = 64;  // served at once; the next is closed at once
inline constexpr std::string_view kOverlayLogTarget = "varnell_core::overlay";

// Stops the running server, if any: its stop flag set, its listener closed at once (an accept
// in flight ends), the slot emptied, every client closed. Does not wait for connections being
// answered: they end on their own within their time-outs.
void stop_overlay_server(OverlayServer& server);

// 16 to 64 ASCII letters and digits.
bool valid_lan_key(std::string_view key);

// Listens on 127.0.0.1, or with a key on every interface, from `port` (0: 37850) or the next
// nine ports, and answers the port. The same key (or none twice) answers the running port;
// another key restarts on the running port. Errors: "invalid key" (nothing touched), "no free
// port from P" (a replaced server is already stopped). Logs the port and the mode, never the
// key.
Result<std::uint16_t> start_overlay_server(OverlayServer& server, std::uint16_t port,
                                           std::optional<std::string> key);

// The running server's port; none while stopped.
std::optional<std::uint16_t> overlay_port(OverlayServer& server);

// Whether a server runs and serves the local network.
bool overlay_lan_enabled(OverlayServer& server);

// This computer's local-network IPv4 address as text: the local address a UDP socket gets when
// connected toward a documentation address (a connect only picks the route; nothing is sent).
// None without a route, or when it is 0.0.0.0 or a 127 address.
std::optional<std::string> lan_address();
// The same probe toward `ip`:`port` (tests aim it at loopback).
std::optional<std::string> lan_address_through(std::string_view ip, std::uint16_t port);

}  // namespace varnell_core::overlay
