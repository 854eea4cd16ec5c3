/*
 * Decides whether a text has the shape of a relay address, without resolving or changing it. The
 * text is cut into scheme, authority and tail; the authority is split again into host and port,
 * and each part must pass its own character check. The first part that fails ends the check with
 * false.
 */
#include "remote/wire/relay_url.h"

#include <cstddef>

#include "codec/percent.h"
#include "util/unicode.h"

namespace varnell_core::remote::wire {
namespace {

// The longest relay address taken; a code holding a longer one is no code of ours.
constexpr std::size_t kMaxRelayUrl = 2048;

// Compares ASCII ranges directly, so neither the locale nor the signedness of char matters.
bool is_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// RFC 3986's unreserved and sub-delims, ":" and "@" (pchar), and "/" and "?", without "%".
bool is_path_char(char c) {
  if (is_alnum(c)) return true;
  switch (c) {
    case '-':
    case '.':
    case '_':
    case '~':
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
    case ':':
    case '@':
    case '/':
    case '?': return true;
    default: return false;
  }
}

bool valid_host(std::string_view host) {
  if (host.empty()) return false;
  if (host.front() == '[') {
    // Four characters is the shortest bracketed form, "[::]".
    if (host.size() < 4 || host.back() != ']') return false;
    bool colon = false;
    for (const char c : host.substr(1, host.size() - 2)) {
      if (c == ':')
        colon = true;
      else if (!(codec::hex_digit(c) >= 0 || c == '.'))
        return false;
    }
    // Requires a colon, so "[1.2]" is refused although each of its characters is allowed.
    return colon;
  }
  for (const char c : host)
    if (!(is_alnum(c) || c == '-' || c == '.')) return false;
  return host.front() != '.' && host.front() != '-';
}

// The limit of five digits keeps the sum at 99999 or less, so it cannot overflow before the range
// check. Leading zeros count as digits: "00080" passes as 80.
bool valid_port(std::string_view port) {
  if (port.empty() || port.size() > 5) return false;
  unsigned value = 0;
  for (const char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value >= 1 && value <= 65535;
}

}  // namespace

bool is_relay_url(std::string_view text) {
  if (text.empty() || text.size() > kMaxRelayUrl) return false;
  const std::size_t colon = text.find("://");
  if (colon == std::string_view::npos) return false;
  const std::string_view scheme = text.substr(0, colon);
  if (!util::equal_ignoring_ascii_case(scheme, "https") &&
      !util::equal_ignoring_ascii_case(scheme, "http"))
    return false;
  const std::string_view rest = text.substr(colon + 3);
  // The authority runs to the first "/", "?" or "#", or to the end of the text when there is none.
  const std::size_t authority_end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, authority_end);
  std::string_view host = authority;
  // The last colon starts a port unless a "]" follows it. In "[::1]:443" it gives port 443; in
  // "[::1]" it lies inside the brackets, so the whole authority is the host. A user part fails
  // either way, since "@" is allowed in neither a host nor a port.
  const std::size_t port_colon = authority.rfind(':');
  if (port_colon != std::string_view::npos &&
      authority.find(']', port_colon) == std::string_view::npos) {
    // A colon with nothing after it is refused too, as an empty port is not valid.
    if (!valid_port(authority.substr(port_colon + 1))) return false;
    host = authority.substr(0, port_colon);
  }
  if (!valid_host(host)) return false;
  if (authority_end == std::string_view::npos) return true;

  bool fragment = false;
  // The tail keeps its first delimiter, so a leading "#" is counted as the fragment mark below.
  const std::string_view tail = rest.substr(authority_end);
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const char c = tail[i];
    if (c == '%') {
      // Both digits must lie inside the text, so the bounds test comes first: a tail ending in
      // "%4" is refused without reading past it.
      if (i + 2 >= tail.size() || codec::hex_digit(tail[i + 1]) < 0 ||
          codec::hex_digit(tail[i + 2]) < 0)
        return false;
      i += 2;
    } else if (c == '#') {
      // One "#" opens the fragment; a second is not a legal character inside it.
      if (fragment) return false;
      fragment = true;
    } else if (!is_path_char(c)) {
      return false;
    }
  }
  return true;
}

}  // namespace varnell_core::remote::wire
