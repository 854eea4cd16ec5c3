/*
 * Decides which addresses may be opened by comparing the parts read_url_view gives with fixed
 * lists, so an address the reader refuses fails here too. Hosts and paths are compared whole,
 * never by prefix or suffix. Cleaning notification texts is left to the unicode helper.
 */
#include "app/native/links/link_checks.h"

#include <algorithm>
#include <array>

#include "app/native/links/url_reader.h"
#include "util/unicode.h"

namespace varnell_app::native::links {

namespace {

constexpr std::array<std::string_view, 4> kOnlinePaths = {"/en/login", "/en/dashboard",
                                                          "/pt/entrar", "/pt/painel"};
constexpr std::array<std::string_view, 3> kBugReportPaths = {"/report-bug", "/en/report-bug",
                                                             "/pt/reportar-bug"};
// Each subdomain needs an entry of its own, because a listed host does not cover the names below
// it.
constexpr std::array<std::string_view, 4> kSupportHosts = {"wa.me", "whatsapp.com",
                                                           "www.whatsapp.com", "chat.whatsapp.com"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Credentials never pass the reader, so an accepted address has none.
template <std::size_t N>
bool maker_page(std::string_view address, std::string_view maker_host,
                const std::array<std::string_view, N>& paths) {
  if (maker_host.empty()) return false;
  const auto url = read_url_view(address);
  // The reader lower-cases the host, so `maker_host` must be lower case to match. It also drops
  // the default port: ":443" before "/en/login" passes, ":8443" does not, and neither does the
  // path "/en/login/".
  return url && url->scheme == "https" && url->host == maker_host && !url->port &&
         one_of(paths, url->path);
}

}  // namespace

bool check_online_url(std::string_view address, std::string_view maker_host) {
  return maker_page(address, maker_host, kOnlinePaths);
}

bool check_bug_report_url(std::string_view address, std::string_view maker_host) {
  // The length is tested first, so an overlong address is refused without being walked.
  return address.size() <= kMaxBugReportBytes && maker_page(address, maker_host, kBugReportPaths);
}

bool check_support_url(std::string_view address) {
  const auto url = read_url_view(address);
  return url && url->scheme == "https" && one_of(kSupportHosts, url->host);
}

std::string clean_notify_text(std::string_view text, std::size_t max_chars) {
  return varnell_core::util::drop_controls_and_cut(text, max_chars);
}

}  // namespace varnell_app::native::links
