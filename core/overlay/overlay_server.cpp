/*
 * Holds the overlay's shared state for the other sources: it creates the state, swaps the handler,
 * publishes texts to the hub's clients and reads the server slot. The slot, the handler and the
 * hub each have their own mutex.
 */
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
  // The old handler ends up in `replacement`, declared before the lock and so released after it:
  // its destructor doesn't run under handler_mutex.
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
  // One hold covers all the pushes, so concurrent publishers reach every outbox in the same order.
  std::lock_guard lock(hub.mutex);
  std::erase_if(hub.clients, [&](const std::shared_ptr<OverlayClient>& client) {
    return !overlay_client_push(*client, shared, is_frame);
  });
}

std::optional<std::uint16_t> overlay_port(OverlayServer& server) {
  std::lock_guard lock(server.server_mutex);
  if (!server.server) return std::nullopt;
  return server.server->port;
}

bool overlay_lan_enabled(OverlayServer& server) {
  std::lock_guard lock(server.server_mutex);
  // A key is stored only for a server started with one, so its presence tells the mode.
  return server.server && server.server->key != nullptr;
}

bool valid_lan_key(std::string_view key) {
  if (key.size() < 16 || key.size() > 64) return false;
  for (const char c : key) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && (c < '0' || c > '9')) return false;
  }
  return true;
}

}  // namespace varnell_core::overlay
