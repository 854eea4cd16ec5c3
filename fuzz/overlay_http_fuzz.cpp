// One connection's head bytes through the overlay server's HTTP front: the head scan, the
// parse, the access check and the routing, from this computer or the local network, with and
// without a key. Every outcome is a close, an upgrade or one of the four answers, and an
// answer's head is well formed (no line break from the request in it).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "overlay/overlay_http.h"

namespace overlay = varnell_core::overlay;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool this_computer = (data[0] & 1) != 0;
  const auto key = (data[0] & 2) != 0
                       ? std::make_shared<const std::string>("abcdefghijklmnopqrstuvwx")
                       : nullptr;
  const std::uint16_t port = (data[0] & 4) != 0 ? 37850 : 65535;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const overlay::HeadScan scan = overlay::scan_head(bytes);
  if (scan.state != overlay::HeadState::Complete) return 0;
  if (scan.length > overlay::kHeadLimit || scan.length > bytes.size()) __builtin_trap();
  const std::string_view head = bytes.substr(0, scan.length);
  if (!head.ends_with("\r\n\r\n")) __builtin_trap();

  const overlay::AssetLink assets =
      [](std::string_view path) -> std::optional<overlay::OverlayAsset> {
    // The front strips the slashes and refuses dot-dot itself ("//" leaves "", which the
    // shell's resolver answers with the index).
    if (path.find("..") != std::string_view::npos || path.starts_with('/')) __builtin_trap();
    if (path.starts_with("g")) return std::nullopt;
    return overlay::OverlayAsset{{'<', 'p', '>'}, "text/html"};
  };
  const overlay::OverlayRoute route =
      overlay::overlay_route(head, this_computer, key, port, assets);
  if (route.access && (this_computer || !key)) __builtin_trap();
  if (route.kind == overlay::RouteKind::Close) return 0;
  if (route.kind == overlay::RouteKind::WebSocket) return 0;
  if (route.head_length != head.size()) __builtin_trap();
  const std::string_view status = route.status;
  if (status != "200 OK" && status != "403 Forbidden" && status != "404 Not Found" &&
      status != "405 Method Not Allowed")
    __builtin_trap();
  if (status == "403 Forbidden" && route.access) __builtin_trap();
  if (route.access && route.access->host.find_first_of("\r\n") != std::string::npos)
    __builtin_trap();
  const std::string answer =
      overlay::overlay_http_response(route.status, route.content_type, route.body.size(), port,
                                     route.access ? &*route.access : nullptr);
  if (!answer.ends_with("\r\nConnection: close\r\n\r\n")) __builtin_trap();
  if (answer.find("\r\n\r\n") != answer.size() - 4) __builtin_trap();
  const bool cookie = answer.find("Set-Cookie:") != std::string::npos;
  if (cookie != (route.access && route.access->cookie_key)) __builtin_trap();
  return 0;
}
