#pragma once

// A strict reader of web addresses: it takes only plain "http" and "https" addresses whose
// every part it can read without doubt, and gives for those the parts a WHATWG URL parser
// gives (scheme and host lower-cased, the scheme's default port dropped, an empty path as
// "/"). It refuses the rest, so a refused address passes no check: characters outside
// 0x21-0x7E, a backslash, anything but "//" after the scheme, user names and passwords (an
// "@" before the host), a host that is empty, percent-encoded, an IP address, made of empty
// labels or of punycode labels, a port that is empty or above 65535, dot segments, and the
// characters a WHATWG parser would percent-encode (" < > ` { } ^ '). Any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnell_app::native::links {

struct ReadUrl {
  std::string scheme;                   // "http" or "https"
  std::string host;                     // lower case
  std::optional<std::uint16_t> port;    // none when absent or the scheme's default
  std::string path;                     // begins with "/"
  std::optional<std::string> query;     // without its "?"
  std::optional<std::string> fragment;  // without its "#"

  bool operator==(const ReadUrl&) const = default;
};

std::optional<ReadUrl> read_url(std::string_view text);

// The same reading with the path, query and fragment left in `text` (which must outlive it):
// the checks read long problem-report addresses without copying them.
struct ReadUrlView {
  std::string scheme, host;
  std::optional<std::uint16_t> port;
  std::string_view path;
  std::optional<std::string_view> query, fragment;
};
std::optional<ReadUrlView> read_url_view(std::string_view text);

// The address written back: scheme "://" host [":" port] path ["?" query] ["#" fragment].
std::string written_url(const ReadUrl& url);

}  // namespace varnell_app::native::links
