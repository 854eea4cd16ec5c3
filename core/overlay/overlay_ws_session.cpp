// The WebSocket session at "/ws". Until the session itself is built, an upgrade that passed
// the access check is closed without an answer.

#include "overlay/overlay_asio_private.h"

namespace varnell_core::overlay {

void overlay_ws_session(ConnectionContext /*context*/, tcp::socket socket, std::string /*received*/,
                        std::optional<OverlayAccess> /*access*/) {
  boost::system::error_code ignored;
  socket.close(ignored);
}

}  // namespace varnell_core::overlay
