/*
 * Decides what one request head deserves and builds the head of the answer. overlay_route leads:
 * it parses the head, has check_overlay_access judge the peer, and only then picks a refusal, the
 * WebSocket, an error or a file. The connection code then passes the route's status, type and body
 * size to overlay_http_response. Parsed names and values are views into the caller's bytes, which
 * must stay in place until the route is made; the route itself holds copies, except for its
 * status, which views a string literal.
 */
#include "overlay/overlay_http.h"

#include <sodium.h>

#include "codec/utf8.h"

namespace varnell_core::overlay {
namespace {

constexpr std::string_view kCrLf = "\r\n";

// Spelled out so that the result does not depend on the C locale; bytes of multi-byte UTF-8
// characters never match.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only `text` is folded, so `lower` must already be lower case: "Host" equals "host", but nothing
// equals "Host".
bool equals_folded(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (fold(text[i]) != lower[i]) return false;
  return true;
}

// Splits `text` at the first `separator`: (before, after); after is none without one.
std::pair<std::string_view, std::optional<std::string_view>> split_first(std::string_view text,
                                                                         char separator) {
  const auto at = text.find(separator);
  // None differs from empty here: "a" gives none, "a=" gives an empty text. first_named and
  // next_header_field tell pieces without a separator apart by it.
  if (at == std::string_view::npos) return {text, std::nullopt};
  return {text.substr(0, at), text.substr(at + 1)};
}

// The value of the first piece named `name` (pieces split at `separator`, each at its first
// "="); none when no piece has that name. Later pieces of that name are not looked at.
std::optional<std::string_view> first_named(std::string_view text, char separator,
                                            std::string_view name, bool trim_pieces) {
  // Each round drops one piece and its separator, so the loop ends. With "a=1; vn=x=y" and ";",
  // the first piece fails on its name and the second, trimmed, gives "x=y", since only the first
  // "=" splits.
  while (true) {
    const auto [piece, rest] = split_first(text, separator);
    const auto [piece_name, value] = split_first(trim_pieces ? trim(piece) : piece, '=');
    if (value && piece_name == name) return value;
    if (!rest) return std::nullopt;
    text = *rest;
  }
}

// The digit bound is what prevents overflow: callers pass 3 and 5, and 99999 fits 32 bits easily.
// Empty text, signs and blanks give none.
std::optional<std::uint32_t> decimal(std::string_view digits, std::size_t max_digits) {
  if (digits.empty() || digits.size() > max_digits) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

// "a.b.c.d:port" only (no host name, no IPv6, no leading zero in an octet); its port.
std::optional<std::uint16_t> ipv4_socket_port(std::string_view host) {
  // Splitting at the last colon leaves an IPv6 address's other colons in the address part, where
  // decimal refuses them.
  const auto colon = host.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view address = host.substr(0, colon);
  for (int octet = 0; octet < 4; ++octet) {
    const auto [part, rest] = split_first(address, '.');
    // Octets 0 to 2 need a dot after them and octet 3 must have none: "1.2.3" fails at octet 2,
    // "1.2.3.4.5" at octet 3.
    if ((octet < 3) != rest.has_value()) return std::nullopt;
    const auto value = decimal(part, 3);
    if (!value || *value > 255 || (part.size() > 1 && part.front() == '0')) return std::nullopt;
    if (rest) address = *rest;
  }
  const auto port = decimal(host.substr(colon + 1), 5);
  // Checked before the cast, which would otherwise turn 65536 into port 0.
  if (!port || *port > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(*port);
}

// For "/?key=abc#top" the query is "key=abc#top", cut at "#" to give "abc". Nothing is
// percent-decoded, so the key must stand in the target as it is.
bool query_proof(std::string_view target, std::string_view key) {
  const auto query = split_first(target, '?').second;
  if (!query) return false;
  const auto given = first_named(query->substr(0, query->find('#')), '&', "key", false);
  return given && same_key(*given, key);
}

// Browsers put a blank after each ";", hence the trimming. The first cookie of that name decides,
// even if a later one holds the right key.
bool cookie_proof(const RequestHead& head, std::string_view key) {
  const auto cookie = header_value(head, "cookie");
  if (!cookie) return false;
  const auto given = first_named(*cookie, ';', kAccessCookie, true);
  return given && same_key(*given, key);
}

// The body is filled in even when it will not be sent, because Content-Length is taken from its
// size.
OverlayRoute answer(std::string_view status, std::string_view body, bool with_body,
                    std::optional<OverlayAccess> access) {
  OverlayRoute route;
  route.kind = RouteKind::Answer;
  route.status = status;
  route.content_type = "text/plain";
  route.body.assign(body.begin(), body.end());
  route.with_body = with_body;
  route.access = std::move(access);
  return route;
}

}  // namespace

HeadScan scan_head(std::string_view received) {
  // Cut before searching, so a blank line ending at byte 16384 is accepted and one ending at 16385
  // is too large. Each call searches from the start and so finds a blank line split between two
  // reads.
  const std::string_view looked = received.substr(0, kHeadLimit);
  const auto end = looked.find("\r\n\r\n");
  if (end != std::string_view::npos) return {HeadState::Complete, end + 4};
  if (looked.size() >= kHeadLimit) return {HeadState::TooLarge, 0};
  return {HeadState::Incomplete, 0};
}

std::string_view request_path(std::string_view target) {
  return target.substr(0, target.find_first_of("?#"));
}

// Moves `lines` past each line it looks at. The last piece, with no CR LF after it, is still
// examined once before `done` ends the loop.
std::optional<HeaderField> next_header_field(HeadLines& lines) {
  while (!lines.done) {
    std::string_view line = lines.rest;
    const auto end = lines.rest.find(kCrLf);
    if (end == std::string_view::npos) {
      lines.done = true;
    } else {
      line = lines.rest.substr(0, end);
      lines.rest.remove_prefix(end + kCrLf.size());
    }
    const auto [name, value] = split_first(line, ':');
    if (value) return HeaderField{trim(name), trim(*value)};
  }
  return std::nullopt;
}

std::optional<RequestHead> parse_request_head(std::string_view head) {
  if (!codec::is_valid_utf8(head)) return std::nullopt;
  const auto line_end = head.find(kCrLf);
  const std::string_view request_line = head.substr(0, line_end);
  const auto [method, after_method] = split_first(request_line, ' ');
  if (!after_method) return std::nullopt;
  RequestHead parsed;
  parsed.method = method;
  // Whatever follows the second space, normally the version, is dropped unread.
  parsed.target = split_first(*after_method, ' ').first;
  HeadLines lines{.rest = line_end == std::string_view::npos ? std::string_view()
                                                             : head.substr(line_end + kCrLf.size()),
                  .done = line_end == std::string_view::npos};
  while (auto field = next_header_field(lines)) parsed.fields.push_back(*field);
  return parsed;
}

std::optional<std::string_view> header_value(const RequestHead& head, std::string_view lower_name) {
  for (const HeaderField& field : head.fields)
    if (equals_folded(field.name, lower_name)) return field.value;
  return std::nullopt;
}

bool peer_on_this_computer(std::span<const std::uint8_t> address) {
  if (address.size() == 4) return address[0] == 127;
  if (address.size() != 16) return false;
  for (std::size_t i = 0; i < 15; ++i)
    if (address[i] != 0) return false;
  return address[15] == 1;
}

bool same_key(std::string_view given, std::string_view key) {
  // sodium_memcmp reads the same number of bytes from both sides, so unequal lengths must be
  // turned away first.
  if (given.size() != key.size()) return false;
  return sodium_memcmp(given.data(), key.data(), key.size()) == 0;
}

AccessCheck check_overlay_access(const RequestHead& head, bool on_this_computer,
                                 const std::shared_ptr<const std::string>& key,
                                 std::uint16_t port) {
  const auto host = header_value(head, "host");
  if (on_this_computer) {
    // Exact and case-sensitive: a page of another site whose name resolves to us (DNS
    // rebinding) sends its own name here.
    const std::string port_text = std::to_string(port);
    const bool ours =
        host && (*host == "127.0.0.1:" + port_text || *host == "localhost:" + port_text);
    // With no access context, the answer gets neither an extra policy host nor a cookie.
    return {.refused = !ours, .access = std::nullopt};
  }
  // An empty result means refused, because AccessCheck starts with `refused` true; each early
  // return below relies on that.
  if (!key || head.fields.empty() || !host) return {};
  const auto host_port = ipv4_socket_port(*host);
  if (!host_port || *host_port != port) return {};
  // The query is tried first, and a wrong key there still leaves the cookie to decide. Only a
  // query proof passes the key on, so a request proved by its cookie does not set it again.
  const bool by_query = query_proof(head.target, *key);
  if (!by_query && !cookie_proof(head, *key)) return {};
  return {
      .refused = false,
      .access = OverlayAccess{.host = std::string(*host), .cookie_key = by_query ? key : nullptr}};
}

OverlayRoute overlay_route(std::string_view head, bool on_this_computer,
                           const std::shared_ptr<const std::string>& key, std::uint16_t port,
                           const AssetLink& assets) {
  const auto parsed = parse_request_head(head);
  // A default route is RouteKind::Close, so a head that does not parse gets no answer.
  if (!parsed) return {};
  const bool with_body = parsed->method != "HEAD";
  AccessCheck check = check_overlay_access(*parsed, on_this_computer, key, port);
  OverlayRoute route;
  // Refusal comes before any path is looked at, so a refused peer cannot learn which files exist.
  if (check.refused) {
    route = answer("403 Forbidden", "forbidden", with_body, std::nullopt);
  } else if (const auto upgrade = header_value(*parsed, "upgrade");
             upgrade && equals_folded(*upgrade, "websocket")) {
    // The query is left out of the comparison, so "/ws?key=abc" still reaches the session.
    if (request_path(parsed->target) == "/ws") {
      route.kind = RouteKind::WebSocket;
      route.access = std::move(check.access);
    } else {
      route = answer("404 Not Found", "not found", with_body, std::move(check.access));
    }
  } else if (parsed->method != "GET" && parsed->method != "HEAD") {
    route =
        answer("405 Method Not Allowed", "method not allowed", with_body, std::move(check.access));
  } else {
    std::string_view path = request_path(parsed->target);
    // Both "/?key=abc" and "?key=abc" lead to the index page.
    if (path.empty() || path == "/") path = "index.html";
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    std::optional<OverlayAsset> file;
    // Any ".." rules out the lookup, even inside a name such as "a..b"; the request then ends as a
    // 404, as it does with no asset link.
    if (path.find("..") == std::string_view::npos && assets) file = assets(path);
    if (!file) {
      route = answer("404 Not Found", "not found", with_body, std::move(check.access));
    } else {
      route.kind = RouteKind::Answer;
      route.status = "200 OK";
      route.content_type = std::move(file->mime);
      route.body = std::move(file->bytes);
      route.with_body = with_body;
      route.access = std::move(check.access);
    }
  }
  route.head_length = head.size();
  return route;
}

std::string overlay_http_response(std::string_view status, std::string_view content_type,
                                  std::size_t body_length, std::uint16_t port,
                                  const OverlayAccess* access) {
  const std::string port_text = std::to_string(port);
  std::string out;
  out.reserve(640);
  out.append("HTTP/1.1 ").append(status).append(kCrLf);
  out.append("Content-Type: ").append(content_type).append(kCrLf);
  out.append("Content-Length: ").append(std::to_string(body_length)).append(kCrLf);
  out.append("Cache-Control: no-cache\r\n");
  out.append("X-Content-Type-Options: nosniff\r\n");
  // The WebSocket origins are listed with their port because not every browser lets 'self' cover
  // ws: addresses.
  out.append(
      "Content-Security-Policy: default-src 'self'; script-src 'self'; img-src 'self' data: "
      "blob:; style-src 'self' 'unsafe-inline'; font-src 'self' data:; connect-src 'self' "
      "ws://127.0.0.1:");
  out.append(port_text).append(" ws://localhost:").append(port_text);
  // ipv4_socket_port has let only digits, dots and one colon into this host, so it cannot end the
  // directive or the header line.
  if (access) out.append(" ws://").append(access->host);
  out.append("; object-src 'none'; base-uri 'none'; frame-src 'none'; form-action 'none'\r\n");
  // HttpOnly keeps the key from page scripts, and 31536000 seconds is 365 days.
  if (access && access->cookie_key) {
    out.append("Set-Cookie: ").append(kAccessCookie).append("=").append(*access->cookie_key);
    out.append("; Path=/; HttpOnly; SameSite=Strict; Max-Age=31536000\r\n");
  }
  out.append("Connection: close\r\n\r\n");
  return out;
}

}  // namespace varnell_core::overlay
