/*
 * Hands the updater's requests to the shell's updater and turns its result into a bridge outcome.
 * Four known names are rows of a table, and one further row stands for the other names with the
 * same prefix. All five run the same function with the same marks, so the updater itself tells the
 * operations apart by the method name it is given.
 */
#include "app/native/dispatch/updater_requests.h"

#include <utility>

#include "app/lib/requests/native_row.h"
#include "app/lib/state/shell.h"
#include "app/native/dispatch/request_table.h"
#include "json/json.h"

namespace varnell_app::native::dispatch {

using varnell_app::lib::requests::NativeCall;
using varnell_app::lib::requests::NativeRow;
using varnell_core::bridge::BridgeOutcome;
using varnell_core::bridge::Gate;
using varnell_core::bridge::Marks;
using varnell_core::bridge::Pool;

namespace {

BridgeOutcome updater_request(const NativeCall& call) {
  if (!call.shell.updater) return BridgeOutcome::not_handled();
  auto answer = call.shell.updater->updater_request(call.method, call.params, call.label);
  if (!answer) return BridgeOutcome::failure(std::move(answer).error());
  return BridgeOutcome::answer(std::move(answer).value());
}

constexpr Marks kUpdater{.pool = Pool::Blocking, .gate = Gate::None};

constexpr NativeRow kUpdaterRows[] = {
    {.name = "updater_status", .marks = kUpdater, .sync = updater_request},
    {.name = "updater_check", .marks = kUpdater, .sync = updater_request},
    {.name = "updater_apply", .marks = kUpdater, .sync = updater_request},
    {.name = "updater_restart", .marks = kUpdater, .sync = updater_request},
};

constexpr NativeRow kUpdaterCatchAll{
    .name = "updater_", .marks = kUpdater, .sync = updater_request};

}  // namespace

std::span<const NativeRow> updater_requests() { return kUpdaterRows; }

const RequestRow& updater_catch_all() {
  // A local static is built once, even when several threads call at the same time, and the
  // returned reference stays valid afterwards.
  static const RequestRow kRow{kUpdaterCatchAll.name, "updater", kUpdaterCatchAll.marks, nullptr,
                               &kUpdaterCatchAll};
  return kRow;
}

}  // namespace varnell_app::native::dispatch
