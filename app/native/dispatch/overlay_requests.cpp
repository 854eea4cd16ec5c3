/*
 * Connects the game overlay's methods to the request table. Each row points at an instance of
 * with_overlay, which checks that the shell has an overlay and then calls the small handler named
 * in its template argument with the overlay and the params.
 */
#include "app/native/dispatch/overlay_requests.h"

#include "app/lib/requests/native_row.h"
#include "app/lib/state/shell.h"
#include "app/native/params/params.h"
#include "app/overlay/game_overlay.h"
#include "json/json.h"

namespace varnell_app::native::dispatch {

namespace json = varnell_core::json;
using varnell_app::lib::requests::NativeCall;
using varnell_app::lib::requests::NativeRow;
using varnell_app::overlay::GameOverlay;
using varnell_core::bridge::BridgeOutcome;

namespace {

// The handler is a template argument, so each instance is a plain function whose address fits a
// constexpr row, and the null check is written once. Handlers can rely on the overlay being there.
template <BridgeOutcome (*kHandler)(GameOverlay&, const json::Value&)>
BridgeOutcome with_overlay(const NativeCall& call) {
  if (!call.shell.game_overlay) return BridgeOutcome::not_handled();
  return kHandler(*call.shell.game_overlay, call.params);
}

BridgeOutcome show(GameOverlay& overlay, const json::Value& params) {
  overlay.set_overlay_shown(params::param_flag(params, "shown"));
  // Read after the change, so the caller gets the state that now holds and not the one it asked
  // for.
  return BridgeOutcome::answer(overlay.overlay_state_json());
}

BridgeOutcome edit(GameOverlay& overlay, const json::Value& params) {
  overlay.set_overlay_editing(params::param_flag(params, "editing"));
  return BridgeOutcome::answer(overlay.overlay_state_json());
}

BridgeOutcome state(GameOverlay& overlay, const json::Value&) {
  return BridgeOutcome::answer(overlay.overlay_state_json());
}

BridgeOutcome shortcuts(GameOverlay& overlay, const json::Value& params) {
  // Created as an array from the start, so that when no action failed the answer is {"failed": []}
  // and not a null member.
  json::Value failed = json::Value::array();
  for (std::string& action : overlay.overlay_shortcuts(params::param_str(params, "toggle"),
                                                       params::param_str(params, "edit")))
    failed.push_back(std::move(action));
  json::Value answer = json::Value::object();
  answer["failed"] = std::move(failed);
  return BridgeOutcome::answer(std::move(answer));
}

constexpr NativeRow kOverlayRows[] = {
    {.name = "overlay_show", .marks = {}, .sync = with_overlay<show>},
    {.name = "overlay_edit", .marks = {}, .sync = with_overlay<edit>},
    {.name = "overlay_state", .marks = {}, .sync = with_overlay<state>},
    {.name = "overlay_shortcuts", .marks = {}, .sync = with_overlay<shortcuts>},
};

}  // namespace

std::span<const NativeRow> overlay_requests() { return kOverlayRows; }

}  // namespace varnell_app::native::dispatch
