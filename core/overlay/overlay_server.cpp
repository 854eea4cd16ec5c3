#include "overlay/overlay_server.h"

#include <utility>

#include "gt7/udp/lan_addresses.h"

namespace varnell_core::overlay {

SharedOverlayServer new_overlay_server(AssetLink assets, RequestLink requests,
                                       ClientConnectedHandler handler) {
  return std::make_shared<OverlayServer>(std::move(assets), std::move(requests),
                                         std::move(handler));
}

void overlay_server_set_handler(OverlayServer& server, ClientConnectedHandler handler) {
  auto replacement = std::make_shared<const ClientConnectedHandler>(std::move(handler));
  std::lock_guard lock(server.handler_mutex);
  server.client_connected_handler.swap(replacement);
}

std::shared_ptr<const ClientConnectedHandler> overlay_client_connected_handler(
    OverlayServer& server) {
  std::lock_guard lock(server.handler_mutex);
  return server.client_connected_handler;
}

void overlay_publish(OverlayServer& server, std::string_view text, bool is_frame) {
  OverlayHub& hub = server.hub;
  // The copy is made before the hub's lock (nothing that can fail runs inside it), and only
  // when a client may want it.
  if (!overlay_has_clients(hub)) return;
  const SharedText shared = std::make_shared<const std::string>(text);
  std::lock_guard lock(hub.mutex);
  std::erase_if(hub.clients, [&](const std::shared_ptr<OverlayClient>& client) {
    return !overlay_client_push(*client, shared, is_frame);
  });
}

void stop_overlay_server(OverlayServer& server) {
  std::optional<RunningOverlayServer> running;
  {
    std::lock_guard lock(server.server_mutex);
    running.swap(server.server);
  }
  if (running) running->stop->store(true);
  overlay_hub_close_all(server.hub);
}

std::optional<std::string> start_overlay_server(OverlayServer& server, std::uint16_t /*port*/,
                                                std::optional<std::string> /*key*/) {
  stop_overlay_server(server);
  return std::string(kOverlayServerUnavailable);
}

std::optional<std::uint16_t> overlay_port(OverlayServer& server) {
  std::lock_guard lock(server.server_mutex);
  if (!server.server) return std::nullopt;
  return server.server->port;
}

bool overlay_lan_enabled(OverlayServer& server) {
  std::lock_guard lock(server.server_mutex);
  return server.server && server.server->key != nullptr;
}

std::optional<std::string> lan_address() {
  const auto ranked = gt7::udp::list_lan_addresses();
  if (ranked.empty()) return std::nullopt;
  return platform::ip_text(ranked.front().address);
}

}  // namespace varnell_core::overlay
