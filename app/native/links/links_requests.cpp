/*
 * Offers the link and notification methods as a table of rows, each pairing a method name with the
 * function that answers it. A handler takes a NativeCall, which carries the shell and the params,
 * and returns its outcome directly. The link handlers differ only in their check and refusal text
 * and share open_checked for the rest; notify_row passes its call's parts to notify. Nothing here
 * compares method names: that is left to whoever reads the rows.
 */
#include "app/native/links/links_requests.h"

#include <string>

#include "app/lib/requests/native_row.h"
#include "app/lib/state/shell.h"
#include "app/native/links/link_checks.h"
#include "app/native/params/params.h"
#include "json/json.h"

namespace varnell_app::native::links {

namespace json = varnell_core::json;
using varnell_app::lib::requests::NativeCall;
using varnell_app::lib::requests::NativeRow;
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
  // `allowed` was worked out by the caller from the same `address`, so a new handler must check
  // the very text it passes here.
  if (!allowed) return BridgeOutcome::failure(std::string(refusal));
  if (!shell.opener) return BridgeOutcome::failure(std::string(kNoOpener));
  // A text from the opener is its failure and becomes the request's error as it stands.
  if (auto failed = shell.opener->open_address(address))
    return BridgeOutcome::failure(std::move(*failed));
  return BridgeOutcome::answer(nullptr);
}

BridgeOutcome notify(varnell_app::lib::state::Shell& shell, const json::Value& params) {
  // Both texts are cut to their limits before the notifier sees them: a title of 100 plain
  // characters is shown as its first 80.
  const std::string title = clean_notify_text(param_str(params, "title"), kMaxNotifyTitleChars);
  const std::string body = clean_notify_text(param_str(params, "body"), kMaxNotifyBodyChars);
  // An empty title is reported ahead of a missing notifier, and only the cleaned title counts.
  if (title.empty()) return BridgeOutcome::failure("empty notification");
  if (!shell.notifier) return BridgeOutcome::failure(std::string(kNoNotifier));
  if (auto failed = shell.notifier->show(title, body))
    return BridgeOutcome::failure(std::move(*failed));
  return BridgeOutcome::answer(nullptr);
}

BridgeOutcome open_online(const NativeCall& call) {
  const std::string url = param_str(call.params, "url");
  return open_checked(call.shell, url, check_online_url(url, call.shell.link_hosts.maker_host),
                      "invalid online URL");
}

BridgeOutcome open_bug_report(const NativeCall& call) {
  const std::string url = param_str(call.params, "url");
  return open_checked(call.shell, url, check_bug_report_url(url, call.shell.link_hosts.maker_host),
                      "invalid bug report URL");
}

BridgeOutcome open_support(const NativeCall& call) {
  const std::string url = param_str(call.params, "url");
  return open_checked(call.shell, url, check_support_url(url), "not a support link");
}

BridgeOutcome open_mic_settings(const NativeCall&) {
  return BridgeOutcome::failure(std::string(kNoMicSettings));
}

BridgeOutcome notify_row(const NativeCall& call) { return notify(call.shell, call.params); }

BridgeOutcome notify_permission(const NativeCall&) { return BridgeOutcome::answer(true); }

// A new method needs a handler of the same signature and a row here. The designated initialisers
// must keep the order in which NativeRow declares its members.
constexpr NativeRow kLinkRows[] = {
    {.name = "open_online", .marks = {}, .sync = open_online},
    {.name = "open_bug_report", .marks = {}, .sync = open_bug_report},
    {.name = "open_support", .marks = {}, .sync = open_support},
    {.name = "open_mic_settings", .marks = {}, .sync = open_mic_settings},
    {.name = "notify", .marks = {}, .sync = notify_row},
    {.name = "notify_permission", .marks = {}, .sync = notify_permission},
};

}  // namespace

// The span points into the constant table above, which lives as long as the program, so callers
// may keep it.
std::span<const NativeRow> links_requests() { return kLinkRows; }

}  // namespace varnell_app::native::links
