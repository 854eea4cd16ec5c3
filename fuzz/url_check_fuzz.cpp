// Any bytes as an address through the shell's strict address reader and the three link
// checks, and as a notification text through its cleaning. An accepted address holds only
// 0x21-0x7E, no backslash, no "@" before its host, no IP-address host and no dot segment,
// and its written form reads back to the same parts; an address a check allows is one the
// reader accepts over https. A cleaned text is UTF-8 without control characters and no longer
// than its limit.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/native/links/link_checks.h"
#include "app/native/links/url_reader.h"
#include "codec/utf8.h"
#include "util/unicode.h"

namespace links = varnell_app::native::links;

namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

// What a WHATWG parser reads as an IPv4 address: a last label of digits, or "0x" and hex
// digits (the host is lower case already).
bool numeric_last_label(std::string_view host) {
  const std::string_view last = host.substr(host.rfind('.') + 1);
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (std::all_of(last.begin(), last.end(), digit)) return true;
  return last.starts_with("0x") && std::all_of(last.begin() + 2, last.end(), [&](char c) {
           return digit(c) || (c >= 'a' && c <= 'f');
         });
}

bool dot_segment(std::string_view path) {
  std::string lowered(path);
  for (char& c : lowered) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (std::size_t at; (at = lowered.find("%2e")) != std::string::npos;)
    lowered.replace(at, 3, ".");
  lowered += "/";
  return lowered.find("/./") != std::string::npos || lowered.find("/../") != std::string::npos;
}

void check_accepted(std::string_view text, const links::ReadUrl& url) {
  require(std::all_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x21 && static_cast<unsigned char>(c) <= 0x7E;
  }));
  require(text.find('\\') == std::string_view::npos);
  const std::size_t start = text.find("//") + 2;
  const std::string_view authority = text.substr(start, text.find_first_of("/?#", start) - start);
  require(authority.find('@') == std::string_view::npos);
  require(!url.host.empty() && url.host.find_first_of("[]:%") == std::string::npos);
  require(!numeric_last_label(url.host));
  require(url.path.starts_with('/') && !dot_segment(url.path));
  const auto again = links::read_url(links::written_url(url));
  require(again && *again == url);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto url = links::read_url(text);
  if (url) check_accepted(text, *url);
  const bool https = url && url->scheme == "https";
  if (links::check_online_url(text, "varnell.example"))
    require(https && url->host == "varnell.example" && !url->port);
  if (links::check_bug_report_url(text, "varnell.example"))
    require(https && url->host == "varnell.example" && size <= links::kMaxBugReportBytes);
  if (links::check_support_url(text)) require(https);
  require(!links::check_online_url(text, "") && !links::check_bug_report_url(text, ""));

  const std::string cleaned = links::clean_notify_text(text, links::kMaxNotifyTitleChars);
  require(varnell_core::codec::is_valid_utf8(cleaned));
  const std::u32string chars = varnell_core::util::decode_utf8(cleaned);
  require(chars.size() <= links::kMaxNotifyTitleChars);
  require(std::none_of(chars.begin(), chars.end(),
                       [](char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }));
  return 0;
}
