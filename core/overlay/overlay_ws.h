#pragma once

// The overlay WebSocket session's decisions as pure functions: whether a page's Origin may
// open "/ws", how a refusal is logged, and the answer to one request from a page. The
// session (overlay_ws_session.cpp) does the reading and writing around them. No state, no
// lock; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/request_marks.h"
#include "overlay/overlay_http.h"
#include "overlay/overlay_server.h"

namespace varnell_core::overlay {

// The whole answer to an upgrade whose Origin is refused: status line, no header field, the
// empty line and the body.
inline constexpr std::string_view kOriginRefusal =
    "HTTP/1.1 403 Forbidden\r\n\r\norigin not allowed";
inline constexpr std::string_view kOriginRefusedLog = "overlay: refused a page from ";

// A write to a page not done within this long ends its session as a failed write does (a
// page that stops reading while its connection stays open would otherwise hold it).
inline constexpr std::uint32_t kPageWriteTimeoutMs = 10000;

// The origin a value counts as: itself when every byte is visible ASCII (32 to 126) or a
// tab, none otherwise and without the header.
std::optional<std::string_view> visible_origin(std::optional<std::string_view> header_value);

// For a page on this computer (no access) "http://127.0.0.1:P" or "http://localhost:P"; for
// one on the local network "http://" and the Host it reached us at. Byte for byte, nothing
// trimmed or folded; no origin is never allowed.
bool overlay_origin_allowed(std::optional<std::string_view> origin, std::uint16_t port,
                            const OverlayAccess* access);

// The refusal's log line: kOriginRefusedLog and None, or Some("...") with '"' and '\' escaped
// by a backslash and a tab written \t.
std::string origin_refusal_line(std::optional<std::string_view> origin);

// How the overlay answers a method name (compared byte for byte): the mark of the core's row,
// or of one of the names the overlay's list holds without a core row ("frame_ack", the
// shell's own, answered without effect; "channels", which the core does not serve).
bridge::Overlay overlay_method_use(std::string_view method);

// The reply text to one text message from a page: compact JSON with its keys in byte order,
// "t" "reply", the request's "id" echoed in its own type (null without one), and "ok" with
// "result" or "error". A message that is not JSON counts as null; "method" counts only as a
// string, "params" defaults to {}. A forwarded method's answer comes from `requests`
// ("unavailable" when it is not handled there); runs it on the caller's thread.
std::string answer_overlay_request(std::string_view message, const RequestLink& requests);

}  // namespace varnell_core::overlay
