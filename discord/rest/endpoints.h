#pragma once

// Where the bot finds Discord. The program uses only the defaults; tests and the developer
// tools point the bot at a fake on loopback, with the certificate authority that signed it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnell_discord::rest {

struct DiscordEndpoints {
  std::string rest = "https://discord.com/api/v10";
  std::string gateway = "wss://gateway.discord.gg/?v=10&encoding=json";
  std::string web = "discord.com";  // pages are opened in the browser, never fetched
  std::string extra_ca;             // PEM text of a CA trusted besides the system's; empty: none
};

// An https (or wss) address taken apart: host as written (an IPv6 literal without its
// brackets), port (443 when none), and the path with its query ("/" when none).
struct HttpsUrl {
  std::string host;
  std::uint16_t port = 443;
  std::string path;
  bool ip_literal = false;  // the host is an IPv4 or IPv6 address, no name
};

// None for anything but "https://" (or "wss://" when `scheme` says so), a host, an optional
// port 1..65535 and an optional path; no user part.
std::optional<HttpsUrl> parse_https_url(std::string_view url, std::string_view scheme = "https");

// Whether `url` is an https or wss address whose host is a literal loopback address
// (127.0.0.0/8 or ::1): such an address is connected without looking up any name.
bool on_loopback(std::string_view url);

// Whether the REST and gateway addresses are both on loopback (the web host is never
// fetched, so it may be anything).
bool endpoints_on_loopback(const DiscordEndpoints& endpoints);

}  // namespace varnell_discord::rest
