#pragma once

// The allow-lists of the addresses the shell opens for the web interface, and the cleaning
// of the texts it shows in notifications. Any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace varnell_app::native::links {

// The longest problem-report address, in bytes.
inline constexpr std::size_t kMaxBugReportBytes = 8192;
inline constexpr std::size_t kMaxNotifyTitleChars = 80;
inline constexpr std::size_t kMaxNotifyBodyChars = 240;

// An https address of `maker_host` (never an empty one), no port, one of the sign-in and
// dashboard paths ("/en/login", "/en/dashboard", "/pt/entrar", "/pt/painel"); any query and
// fragment.
bool check_online_url(std::string_view address, std::string_view maker_host);
// The same for the problem-report paths ("/report-bug", "/en/report-bug",
// "/pt/reportar-bug"), the whole address at most 8192 bytes.
bool check_bug_report_url(std::string_view address, std::string_view maker_host);
// An https address of one of WhatsApp's four link hosts, any port, path, query and fragment.
bool check_support_url(std::string_view address);

// A notification's title or body: control characters (U+0000-U+001F, U+007F-U+009F)
// removed, then cut after `max_chars` characters.
std::string clean_notify_text(std::string_view text, std::size_t max_chars);

}  // namespace varnell_app::native::links
