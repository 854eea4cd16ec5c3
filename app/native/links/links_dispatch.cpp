/*
 * Answers link and notification requests by comparing the method name with one known name after
 * another. The three methods that open a link read `url`, run their own check and pass its verdict
 * to open_checked, which refuses the address or opens it. Notifications go through notify, which
 * cleans both texts before showing them. The opener and the notifier may be absent from the shell,
 * and the request then fails with a fixed text.
 */
#include "app/native/links/links_dispatch.h"

#include "app/native/links/link_checks.h"
#include "app/native/params/params.h"
#include "json/json.h"

namespace varnell_app::native::links {

namespace json = varnell_core::json;
using varnell_app::native::params::param_str;
using varnell_core::bridge::BridgeOutcome;

namespace {

constexpr std::string_view kNoOpener = "no opener on this system";
constexpr std::string_view kNoNotifier = "no notification service on this system";
// This system has no address of a microphone privacy page to open.
constexpr std::string_view kNoMicSettings = "no microphone settings page on this system";

// The address opened unchanged once its check passed; the refusal names the check only.
BridgeOutcome open_checked(varnell_app::lib::state::Shell& shell, const std::string& address,
                           bool allowed, std::string_view refusal) {
  // The verdict comes before the opener test, so a disallowed address gets the same refusal
  // whether or not the system has an opener.
  if (!allowed) return BridgeOutcome::failure(std::string(refusal));
  if (!shell.opener) return BridgeOutcome::failure(std::string(kNoOpener));
  // open_address gives a text on failure and nothing on success; the answer to a successful call
  // is a JSON null.
  if (auto failed = shell.opener->open_address(address))
    return BridgeOutcome::failure(std::move(*failed));
  return BridgeOutcome::answer(nullptr);
}

BridgeOutcome notify(varnell_app::lib::state::Shell& shell, const json::Value& params) {
  const std::string title = clean_notify_text(param_str(params, "title"), kMaxNotifyTitleChars);
  const std::string body = clean_notify_text(param_str(params, "body"), kMaxNotifyBodyChars);
  // Tested after the cleaning, so a title made only of control characters counts as empty. The
  // body may be empty.
  if (title.empty()) return BridgeOutcome::failure("empty notification");
  if (!shell.notifier) return BridgeOutcome::failure(std::string(kNoNotifier));
  if (auto failed = shell.notifier->show(title, body))
    return BridgeOutcome::failure(std::move(*failed));
  return BridgeOutcome::answer(nullptr);
}

}  // namespace

BridgeOutcome links_dispatch(varnell_app::lib::state::Shell& shell, const std::string& method,
                             const json::Value& params) {
  // When this host is empty, the online and bug report checks refuse every address; support links
  // do not depend on it.
  const std::string& maker = shell.link_hosts.maker_host;
  if (method == "open_online") {
    const std::string url = param_str(params, "url");
    return open_checked(shell, url, check_online_url(url, maker), "invalid online URL");
  }
  if (method == "open_bug_report") {
    const std::string url = param_str(params, "url");
    return open_checked(shell, url, check_bug_report_url(url, maker), "invalid bug report URL");
  }
  if (method == "open_support") {
    const std::string url = param_str(params, "url");
    return open_checked(shell, url, check_support_url(url), "not a support link");
  }
  if (method == "open_mic_settings") return BridgeOutcome::failure(std::string(kNoMicSettings));
  if (method == "notify") return notify(shell, params);
  if (method == "notify_permission") return BridgeOutcome::answer(true);
  return BridgeOutcome::not_handled();
}

}  // namespace varnell_app::native::links
