/*
 * Puts the peer link's operations behind request rows. Each handler reads what it needs from the
 * params, calls the remote library on the shell's link and turns the result into an outcome: the
 * value or null on success, the library's error as a failure. The handlers keep no state of their
 * own, and all of them dereference or pass on shell.remote without checking it, so the link must
 * be set before a request is run.
 */
#include "app/native/dispatch/remote_requests.h"

#include "app/lib/requests/native_row.h"
#include "app/lib/state/shell.h"
#include "json/json.h"
#include "remote/entry/remote_methods.h"
#include "remote/follow/remote_connect.h"
#include "remote/remote_link.h"
#include "remote/share/share_start.h"

namespace varnell_app::native::dispatch {

namespace remote = varnell_core::remote;
using varnell_app::lib::requests::NativeCall;
using varnell_app::lib::requests::NativeRow;
using varnell_core::bridge::BridgeOutcome;
using varnell_core::bridge::Marks;
using varnell_core::bridge::Pool;

namespace {

BridgeOutcome remote_status(const NativeCall& call) {
  return BridgeOutcome::answer(remote::remote_status_answer(*call.shell.remote));
}

BridgeOutcome remote_share_start(const NativeCall& call) {
  // Stays null when the params are no object or the name is missing or not a string. Sharing then
  // starts with an empty name instead of failing.
  const varnell_core::json::Value* name = nullptr;
  if (call.params.is_object()) {
    auto it = call.params.find("name");
    if (it != call.params.end() && it->is_string()) name = &*it;
  }
  remote::share::ShareServices services;
  // The share is given the shell's own app data gate, so both work with the same one.
  services.relay.gate = call.shell.app_data_gate;
  auto code = remote::share::remote_share_start(
      call.shell.remote, name ? name->get_ref<const std::string&>() : std::string_view(),
      std::move(services));
  if (!code) return BridgeOutcome::failure(code.error());
  return BridgeOutcome::answer(*code);
}

BridgeOutcome remote_share_stop(const NativeCall& call) {
  remote::remote_share_stop(*call.shell.remote);
  return BridgeOutcome::answer(nullptr);
}

// The member's text, or empty when it is absent or not a text.
std::string_view text_param(const NativeCall& call, std::string_view key) {
  // The result is a view into the params, not a copy, so it may be used only while the call's
  // params are alive. An absent member and an empty text look the same to the caller.
  if (!call.params.is_object()) return {};
  auto it = call.params.find(key);
  if (it == call.params.end() || !it->is_string()) return {};
  return it->get_ref<const std::string&>();
}

BridgeOutcome remote_connect(const NativeCall& call) {
  // A missing code is not refused here: it goes on as an empty text, and remote_connect decides
  // what to answer.
  auto driver = remote::follow::remote_connect(call.shell.remote, text_param(call, "code"),
                                               text_param(call, "name"));
  if (!driver) return BridgeOutcome::failure(driver.error());
  return BridgeOutcome::answer(*driver);
}

BridgeOutcome remote_disconnect(const NativeCall& call) {
  remote::remote_disconnect(*call.shell.remote);
  return BridgeOutcome::answer(nullptr);
}

BridgeOutcome remote_driver_state(const NativeCall& call) {
  return BridgeOutcome::answer(remote::entry::remote_driver_state(*call.shell.remote, call.params));
}

BridgeOutcome remote_sync_source(const NativeCall& call) {
  return BridgeOutcome::answer(remote::entry::remote_sync_source(*call.shell.remote));
}

BridgeOutcome copy_synced_session(const NativeCall& call) {
  auto copied = remote::entry::copy_synced_session(*call.shell.remote, call.params);
  // The copy can fail, unlike the two handlers above, whose results are answered directly. Error
  // and value are moved out of the result, which is not used again.
  if (!copied) return BridgeOutcome::failure(std::move(copied).error());
  return BridgeOutcome::answer(std::move(copied).value());
}

// On the blocking pool: a connect or a share start waits on the network, and a copy holds the
// link's mode lock through an import of up to 64 MiB, which the other link methods then wait
// for.
constexpr Marks kLink{.pool = Pool::Blocking};

// The names must match the requests byte for byte. There is no catch-all for "remote_", so a
// misspelt name finds no row at all.
constexpr NativeRow kRemoteRows[] = {
    {.name = "remote_status", .marks = kLink, .sync = remote_status},
    {.name = "remote_share_start", .marks = kLink, .sync = remote_share_start},
    {.name = "remote_share_stop", .marks = kLink, .sync = remote_share_stop},
    {.name = "remote_connect", .marks = kLink, .sync = remote_connect},
    {.name = "remote_disconnect", .marks = kLink, .sync = remote_disconnect},
    {.name = "remote_driver_state", .marks = kLink, .sync = remote_driver_state},
    {.name = "remote_sync_source", .marks = kLink, .sync = remote_sync_source},
    {.name = "copy_synced_session", .marks = kLink, .sync = copy_synced_session},
};

}  // namespace

std::span<const NativeRow> remote_requests() { return kRemoteRows; }

}  // namespace varnell_app::native::dispatch
