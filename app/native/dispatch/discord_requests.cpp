/*
 * Answers the Discord methods through one handler: the named rows and the catch-all row both point
 * at discord_request, which passes the method name and params on to discord_dispatch. The request
 * table joins the named rows, and find_request hands out the catch-all when its lookup finds no
 * row.
 */
#include "app/native/dispatch/discord_requests.h"

#include <string>
#include <utility>

#include "app/discord/discord_methods.h"
#include "app/lib/requests/native_row.h"
#include "app/lib/state/shell.h"
#include "app/native/dispatch/request_table.h"
#include "json/json.h"

namespace varnell_app::native::dispatch {

using varnell_app::lib::requests::NativeCall;
using varnell_app::lib::requests::NativeRow;
using varnell_core::bridge::BridgeOutcome;
using varnell_core::bridge::Marks;
using varnell_core::bridge::Pool;

namespace {

constexpr std::string_view kNoOpener = "no opener on this system";

BridgeOutcome discord_request(const NativeCall& call) {
  if (!call.shell.discord) return BridgeOutcome::not_handled();
  const auto opener = call.shell.opener;
  // The callback holds its own copy of the opener pointer. A text it returns is the reason an
  // address could not be opened, so a missing opener is reported only when a method tries to open
  // something.
  const varnell_app::discord::OpenInBrowser open_in_browser =
      [opener](const std::string& url) -> std::optional<std::string> {
    if (!opener) return std::string(kNoOpener);
    return opener->open_address(url);
  };
  auto answer = varnell_app::discord::discord_dispatch(*call.shell.discord, open_in_browser,
                                                       call.method, call.params);
  if (!answer) return BridgeOutcome::failure(std::move(answer).error());
  return BridgeOutcome::answer(std::move(answer).value());
}

// The write permit (a method may save "discord.json"); the windows' list alone.
constexpr Marks kDiscord{.pool = Pool::Blocking};

constexpr NativeRow kDiscordRows[] = {
    {.name = "discord_status", .marks = kDiscord, .sync = discord_request},
    {.name = "discord_enable", .marks = kDiscord, .sync = discord_request},
    {.name = "discord_volume", .marks = kDiscord, .sync = discord_request},
    {.name = "discord_save", .marks = kDiscord, .sync = discord_request},
    {.name = "discord_test", .marks = kDiscord, .sync = discord_request},
    {.name = "discord_forget", .marks = kDiscord, .sync = discord_request},
    {.name = "discord_open", .marks = kDiscord, .sync = discord_request},
};

// The name is a bare prefix, so the row stays out of kDiscordRows; in there it would be joined and
// listed as a method.
constexpr NativeRow kDiscordCatchAll{
    .name = "discord_", .marks = kDiscord, .sync = discord_request};

}  // namespace

std::span<const NativeRow> discord_requests() { return kDiscordRows; }

// Built at the first call and kept until the program ends, because find_request returns its
// address. The null is the core slot, since this row is a native one.
const RequestRow& discord_catch_all() {
  static const RequestRow kRow{kDiscordCatchAll.name, "discord", kDiscordCatchAll.marks, nullptr,
                               &kDiscordCatchAll};
  return kRow;
}

}  // namespace varnell_app::native::dispatch
