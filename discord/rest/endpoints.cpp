/*
 * Splits an https or wss address into host, port and path, and tells from the result whether it
 * leads to loopback. Parsing is strict: whatever does not fit gives none. The loopback check tries
 * both schemes and then looks at the host's numeric address, so a name is not resolved and does
 * not count as loopback.
 */
#include "discord/rest/endpoints.h"

#include <arpa/inet.h>

#include <charconv>

namespace varnell_discord::rest {

namespace {

bool ipv4_literal(const std::string& host, in_addr* out) {
  return inet_pton(AF_INET, host.c_str(), out) == 1;
}

bool ipv6_literal(const std::string& host, in6_addr* out) {
  return inet_pton(AF_INET6, host.c_str(), out) == 1;
}

}  // namespace

std::optional<HttpsUrl> parse_https_url(std::string_view url, std::string_view scheme) {
  const std::string prefix = std::string(scheme) + "://";
  if (!url.starts_with(prefix)) return std::nullopt;
  url.remove_prefix(prefix.size());
  const std::size_t path_at = url.find_first_of("/?");
  std::string_view authority = url.substr(0, path_at);
  HttpsUrl out;
  out.path = path_at == std::string_view::npos ? "/" : std::string(url.substr(path_at));
  if (out.path.front() == '?') out.path.insert(out.path.begin(), '/');
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
  std::string_view port_text;
  if (authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    out.host = std::string(authority.substr(1, close - 1));
    std::string_view rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port_text = rest.substr(1);
    }
    in6_addr address{};
    if (!ipv6_literal(out.host, &address)) return std::nullopt;
    out.ip_literal = true;
  } else {
    // Only a bracketed IPv6 host may hold colons. A bare "fe80::1" splits into host "fe80" and
    // port text ":1", which the number check refuses.
    const std::size_t colon = authority.find(':');
    out.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) port_text = authority.substr(colon + 1);
    if (out.host.empty()) return std::nullopt;
    for (char c : out.host)
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.'))
        return std::nullopt;
    in_addr address{};
    out.ip_literal = ipv4_literal(out.host, &address);
  }
  // An empty port text means either no colon, which keeps 443, or a trailing one as in "host:",
  // which must reach the number check and fail there.
  if (!port_text.empty() || (authority.back() == ':')) {
    unsigned port = 0;
    const auto [end, error] =
        std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    // "80x" stops at the x, short of the text's end. 70000 fits in an unsigned, so the range is
    // checked before the narrowing to 16 bits.
    if (error != std::errc() || end != port_text.data() + port_text.size() || port == 0 ||
        port > 65535)
      return std::nullopt;
    out.port = static_cast<std::uint16_t>(port);
  }
  return out;
}

bool on_loopback(std::string_view url) {
  auto parsed = parse_https_url(url, "https");
  if (!parsed) parsed = parse_https_url(url, "wss");
  if (!parsed || !parsed->ip_literal) return false;
  in_addr v4{};
  if (ipv4_literal(parsed->host, &v4)) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return ipv6_literal(parsed->host, &v6) && IN6_IS_ADDR_LOOPBACK(&v6);
}

bool endpoints_on_loopback(const DiscordEndpoints& endpoints) {
  return on_loopback(endpoints.rest) && on_loopback(endpoints.gateway);
}

}  // namespace varnell_discord::rest
