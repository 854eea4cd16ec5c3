/*
 * Reads an address from left to right (scheme, authority, path, query, fragment) and gives up at
 * the first part that breaks a rule. read_url_view does the work and leaves path, query and
 * fragment as views; read_url copies them into a result that stands alone, and written_url joins
 * such a result again. The character check runs over the whole text first, so the later steps meet
 * only printable ASCII without the refused marks.
 */
#include "app/native/links/url_reader.h"

#include <algorithm>
#include <array>

namespace varnell_app::native::links {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), lower);
  return out;
}

// Characters a WHATWG parser percent-encodes somewhere after the host, or reads specially;
// a table, since long problem-report addresses are walked byte by byte.
constexpr std::array<bool, 256> kRefused = [] {
  std::array<bool, 256> refused{};
  for (int c = 0; c < 256; ++c) refused[static_cast<std::size_t>(c)] = c < 0x21 || c > 0x7E;
  for (unsigned char c : std::string_view("\\\"<>`{}^'")) refused[c] = true;
  return refused;
}();

// The cast matters where char is signed: a byte such as 0xC3 would otherwise give a negative
// index.
bool refused_anywhere(char c) { return kRefused[static_cast<unsigned char>(c)]; }

// A label that a WHATWG parser would read as part of an IPv4 address: all digits, or "0x"
// followed by hex digits (or nothing).
bool numeric_label(std::string_view label) {
  // This also holds for an empty label, but read_host refuses those before asking.
  if (std::all_of(label.begin(), label.end(), is_digit)) return true;
  if (label.size() >= 2 && label[0] == '0' && (label[1] == 'x' || label[1] == 'X'))
    return std::all_of(label.begin() + 2, label.end(),
                       [](char c) { return is_digit(c) || (lower(c) >= 'a' && lower(c) <= 'f'); });
  return false;
}

std::optional<std::string> read_host(std::string_view text) {
  if (text.empty() || text.size() > 253) return std::nullopt;
  std::string host = lowered(text);
  std::string_view last;
  std::size_t start = 0;
  // The bound is "<=" so that a trailing dot is seen: in "a." the second round starts at 2, the
  // size, finds an empty label and refuses the host.
  while (start <= host.size()) {
    const std::size_t dot = std::min(host.find('.', start), host.size());
    const std::string_view label = std::string_view(host).substr(start, dot - start);
    if (label.empty() || label.size() > 63 || label.starts_with("xn--")) return std::nullopt;
    for (char c : label)
      if (!is_alpha(c) && !is_digit(c) && c != '-') return std::nullopt;
    last = label;
    start = dot + 1;
  }
  if (numeric_label(last)) return std::nullopt;
  return host;
}

// A path without dot segments ("." or "..", also percent-encoded as "%2e").
bool has_dot_segment(std::string_view path) {
  // Skips the leading "/", which the caller's path always has.
  std::size_t start = 1;
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    std::string segment = lowered(path.substr(start, slash - start));
    // Each round shortens the segment by two characters, so the loop ends: "%2E%2e" is lowered,
    // then becomes ".%2e" and "..". A "%252e" has no "%2e" in it and stays as it is.
    for (std::size_t at; (at = segment.find("%2e")) != std::string::npos;)
      segment.replace(at, 3, ".");
    if (segment == "." || segment == "..") return true;
    start = slash + 1;
  }
  return false;
}

}  // namespace

std::optional<ReadUrlView> read_url_view(std::string_view text) {
  if (std::any_of(text.begin(), text.end(), refused_anywhere)) return std::nullopt;
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  ReadUrlView url;
  url.scheme = lowered(text.substr(0, colon));
  if (url.scheme != "http" && url.scheme != "https") return std::nullopt;
  std::string_view rest = text.substr(colon + 1);
  if (!rest.starts_with("//")) return std::nullopt;
  rest.remove_prefix(2);

  // The authority must be cut off before the "@" and port tests, since a query may hold "@" or ":"
  // freely.
  const std::size_t authority_end = std::min(rest.find_first_of("/?#"), rest.size());
  const std::string_view authority = rest.substr(0, authority_end);
  rest.remove_prefix(authority_end);
  if (authority.find_first_of("@%[]") != std::string_view::npos) return std::nullopt;
  const std::size_t port_colon = authority.find(':');
  auto host = read_host(authority.substr(0, port_colon));
  if (!host) return std::nullopt;
  url.host = std::move(*host);
  if (port_colon != std::string_view::npos) {
    const std::string_view digits = authority.substr(port_colon + 1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_digit)) return std::nullopt;
    std::uint32_t port = 0;
    for (char c : digits) {
      port = port * 10 + static_cast<std::uint32_t>(c - '0');
      // Tested after each digit, so the number cannot overflow however many digits follow: the
      // largest value reached is 655359.
      if (port > 65535) return std::nullopt;
    }
    const std::uint32_t default_port = url.scheme == "https" ? 443 : 80;
    // The default depends on the scheme: 443 is dropped for "https" but kept for "http". Leading
    // zeros do not count, so "0443" is 443.
    if (port != default_port) url.port = static_cast<std::uint16_t>(port);
  }

  const std::size_t path_end = std::min(rest.find_first_of("?#"), rest.size());
  url.path = path_end == 0 ? std::string_view("/") : rest.substr(0, path_end);
  if (has_dot_segment(url.path)) return std::nullopt;
  rest.remove_prefix(path_end);
  if (rest.starts_with('?')) {
    const std::size_t query_end = std::min(rest.find('#'), rest.size());
    // A bare "?" gives a query that is present but empty, which differs from no query at all.
    url.query = rest.substr(1, query_end - 1);
    rest.remove_prefix(query_end);
  }
  if (rest.starts_with('#')) url.fragment = rest.substr(1);
  return url;
}

std::optional<ReadUrl> read_url(std::string_view text) {
  auto view = read_url_view(text);
  if (!view) return std::nullopt;
  // Moving the scheme and host out leaves the path, query and fragment views intact, as none of
  // them points into those strings.
  ReadUrl url{std::move(view->scheme), std::move(view->host), view->port,
              std::string(view->path), std::nullopt,          std::nullopt};
  if (view->query) url.query = std::string(*view->query);
  if (view->fragment) url.fragment = std::string(*view->fragment);
  return url;
}

std::string written_url(const ReadUrl& url) {
  std::string out = url.scheme + "://" + url.host;
  if (url.port) out += ":" + std::to_string(*url.port);
  out += url.path;
  // An empty query still writes its "?", so reading the result gives equal parts again.
  if (url.query) out += "?" + *url.query;
  if (url.fragment) out += "#" + *url.fragment;
  return out;
}

}  // namespace varnell_app::native::links
