#include "overlay/overlay_server.h"

#include <utility>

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

}  // namespace varnell_core::overlay
