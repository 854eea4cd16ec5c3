#pragma once

// The overlay server's HTTP front as pure functions over the bytes of one connection's
// request head: whether the head is complete, what it says, whether the peer may use the
// server, and what answers it. The listener does the reading and writing around them. No
// state, no lock, no log line (a log line could carry the key, a target or a cookie); any
// thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "overlay/overlay_server.h"

namespace varnell_core::overlay {

// The head with its blank line must fit in this many bytes, and be complete this long after
// the accept; otherwise the connection is closed without an answer.
inline constexpr std::size_t kHeadLimit = 16384;
inline constexpr std::uint32_t kHeadTimeoutMs = 5000;
inline constexpr std::string_view kAccessCookie = "vn";

enum class HeadState { Incomplete, Complete, TooLarge };

struct HeadScan {
  HeadState state = HeadState::Incomplete;
  std::size_t length = 0;  // Complete: the head's bytes, its CR LF CR LF included
};

// Looks at the bytes received so far (the first kHeadLimit of them matter).
HeadScan scan_head(std::string_view received);

// The part of a target before the first "?" or "#".
std::string_view request_path(std::string_view target);

struct HeaderField {
  std::string_view name;
  std::string_view value;
};

// The head's lines after the request line, split at CR LF.
struct HeadLines {
  std::string_view rest;
  bool done = false;
};

// The next line holding a ":", split at its first ":" with both halves trimmed of blanks;
// lines without one are skipped. None when the lines run out.
std::optional<HeaderField> next_header_field(HeadLines& lines);

// Views into the head it was parsed from.
struct RequestHead {
  std::string_view method;
  std::string_view target;
  std::vector<HeaderField> fields;  // in the head's order; lookups take the first match
};

// None when the head is not UTF-8 or its request line has no target (closed unanswered).
std::optional<RequestHead> parse_request_head(std::string_view head);

// The first field whose name, ASCII letters folded, is `lower_name`.
std::optional<std::string_view> header_value(const RequestHead& head, std::string_view lower_name);

// The access context of a request from the local network that passed the check.
struct OverlayAccess {
  std::string host;                               // its Host value: the page's view of us
  std::shared_ptr<const std::string> cookie_key;  // set only after the query proof
};

// An IPv4 address with first byte 127, or the IPv6 ::1 (4 or 16 bytes in network order; a
// mapped IPv4 address counts as the local network).
bool peer_on_this_computer(std::span<const std::uint8_t> address);

struct AccessCheck {
  bool refused = true;
  std::optional<OverlayAccess> access;  // none for this computer
};

// Host exact and case-sensitive for this computer; the key's query or cookie proof with an
// IPv4 Host on our port for the local network. `key` null: no local-network use.
AccessCheck check_overlay_access(const RequestHead& head, bool on_this_computer,
                                 const std::shared_ptr<const std::string>& key, std::uint16_t port);

// Byte for byte in time independent of where they differ (lengths compared first).
bool same_key(std::string_view given, std::string_view key);

enum class RouteKind {
  Close,      // no answer at all
  WebSocket,  // the head stays unread for the WebSocket session
  Answer,     // take `head_length` bytes off, write the answer, close
};

struct OverlayRoute {
  RouteKind kind = RouteKind::Close;
  std::size_t head_length = 0;
  std::string_view status;
  std::string content_type;
  std::vector<std::uint8_t> body;
  bool with_body = true;
  std::optional<OverlayAccess> access;
};

// The whole decision for one complete head: parse, access check, route, the file.
OverlayRoute overlay_route(std::string_view head, bool on_this_computer,
                           const std::shared_ptr<const std::string>& key, std::uint16_t port,
                           const AssetLink& assets);

// The answer's head: status line, the fixed headers, the policy, the cookie when the access
// context holds a key, "Connection: close" and the blank line. It describes a body of
// `body_length` bytes whether or not the body is sent.
std::string overlay_http_response(std::string_view status, std::string_view content_type,
                                  std::size_t body_length, std::uint16_t port,
                                  const OverlayAccess* access);

}  // namespace varnell_core::overlay
