#pragma once

// Runs one of a family's request rows as the router does on its worker, without the gate or
// the hop to the blocking pool: the family tests call their rows through it. Source files
// only (app/lib/runtime/task.h).

#include <span>
#include <string>
#include <utility>

#include "app/lib/requests/native_row.h"
#include "app/lib/state/shell.h"
#include "json/json.h"

namespace varnell_test {

// Not handled for a name none of `rows` holds; a Max row is not handled without a speech
// state, as in the router.
inline varnell_app::lib::runtime::Task<varnell_core::bridge::BridgeOutcome> call_native_row(
    std::span<const varnell_app::lib::requests::NativeRow> rows,
    varnell_app::lib::runtime::Runtime& runtime, varnell_app::lib::state::Shell& shell,
    std::string method, varnell_core::json::Value params, std::string label = "main") {
  namespace requests = varnell_app::lib::requests;
  using varnell_core::bridge::BridgeOutcome;
  for (const requests::NativeRow& row : rows) {
    if (row.name != method) continue;
    const requests::NativeCall call{runtime, shell, method, params, label};
    if (row.task) co_return co_await row.task(call);
    if (row.sync) co_return row.sync(call);
    if (!shell.ears) co_return BridgeOutcome::not_handled();
    requests::MaxServices services{*shell.ears, [&shell](varnell_core::engine::Command command) {
                                     varnell_app::lib::state::send_engine_command(
                                         shell, std::move(command));
                                   }};
    auto answer = row.max(services, params);
    if (!answer) co_return BridgeOutcome::failure(std::move(answer).error());
    co_return BridgeOutcome::answer(std::move(answer).value());
  }
  co_return BridgeOutcome::not_handled();
}

// A row that answers on the worker without suspending, called straight (the link family's).
inline varnell_core::bridge::BridgeOutcome call_sync_row(
    std::span<const varnell_app::lib::requests::NativeRow> rows,
    varnell_app::lib::runtime::Runtime& runtime, varnell_app::lib::state::Shell& shell,
    const std::string& method, const varnell_core::json::Value& params,
    const std::string& label = "main") {
  for (const varnell_app::lib::requests::NativeRow& row : rows)
    if (row.name == method && row.sync) return row.sync({runtime, shell, method, params, label});
  return varnell_core::bridge::BridgeOutcome::not_handled();
}

}  // namespace varnell_test
