/*
 * Serves the link's request methods by looking at the current mode under `mode_mutex`: the driver
 * state needs a sharing session, the sync source and the session copy need a follow. Both follow
 * methods apply the same test of a live follow, namely no raised cancel flag and a sender present.
 * The generation and id given out by the sync source are what a copy must send back to be
 * accepted.
 */
#include "remote/entry/remote_methods.h"

#include <mutex>
#include <string>
#include <utility>

#include "bridge/bridge.h"
#include "json/json.h"
#include "remote/remote_link.h"

namespace varnell_core::remote::entry {

namespace {

// The result points into `params` and is valid only as long as that value is unchanged.
const json::Value* member(const json::Value& params, std::string_view key) {
  if (!params.is_object()) return nullptr;
  auto it = params.find(key);
  return it == params.end() ? nullptr : &*it;
}

// The text under `key`, or empty when it is missing or no text.
std::string_view text_param(const json::Value& params, std::string_view key) {
  const json::Value* value = member(params, key);
  if (value == nullptr || !value->is_string()) return {};
  return value->get_ref<const std::string&>();
}

}  // namespace

// Params {"game":"x"} give {"d":{"game":"x","screen":null},"t":"driverState"}.
std::string driver_state_text(const json::Value& params) {
  json::Writer w;
  w.begin_object().key("d").begin_object();
  for (std::string_view key : {std::string_view("game"), std::string_view("screen")}) {
    w.key(key);
    const json::Value* value = member(params, key);
    value ? w.value(*value) : w.null();
  }
  return w.end_object().key("t").string("driverState").end_object().take();
}

json::Value remote_driver_state(RemoteLink& link, const json::Value& params) {
  const std::string text = driver_state_text(params);
  {
    // This block ends before the broadcast, which locks `mode_mutex` itself. If sharing stops in
    // between, the broadcast finds no session and sends nothing.
    std::lock_guard mode_lock(link.mode_mutex);
    SharingSession* sharing = link.mode.get_if<SharingSession>();
    if (sharing == nullptr) return nullptr;
    std::lock_guard state_lock(sharing->last_driver_state->mutex);
    sharing->last_driver_state->text = text;
  }
  broadcast_to_engineers(link, text);
  return nullptr;
}

json::Value remote_sync_source(RemoteLink& link) {
  std::lock_guard mode_lock(link.mode_mutex);
  FollowState* follow = link.mode.get_if<FollowState>();
  // A follow without a cancel flag counts as not cancelled.
  if (follow == nullptr || (follow->cancel_flag && follow->cancel_flag->load())) return nullptr;
  {
    std::lock_guard sender_lock(follow->request_sender->mutex);
    if (!follow->request_sender->sender) return nullptr;
  }
  return json::Value{{"generation", follow->generation}, {"id", follow->driver_id}};
}

Result<json::Value> copy_synced_session(RemoteLink& link, const json::Value& params) {
  std::lock_guard mode_lock(link.mode_mutex);
  FollowState* follow = link.mode.get_if<FollowState>();
  // A follow replaced since the caller asked for its source differs in id or generation, so its
  // copy is turned down here. A missing or non-text param compares as empty text.
  if (follow == nullptr || text_param(params, "sourceId") != follow->driver_id ||
      text_param(params, "generation") != follow->generation ||
      (follow->cancel_flag && follow->cancel_flag->load()))
    return fail(std::string(kCopyCancelled));
  {
    // Held for this check alone, while the mode lock stays until the import returns.
    std::lock_guard sender_lock(follow->request_sender->mutex);
    if (!follow->request_sender->sender) return fail(std::string(kCopyCancelled));
  }
  const bridge::CommandSink discard;  // empty: a copy commands no engine
  bridge::BridgeOutcome outcome =
      bridge::bridge_call("copy_session", params, link.data_dir, discard);
  switch (outcome.kind) {
    case bridge::BridgeOutcome::Kind::Value: return std::move(outcome.value);
    case bridge::BridgeOutcome::Kind::Error: return fail(std::move(outcome.error));
    // Leaves the switch for the "copy unavailable" error below.
    case bridge::BridgeOutcome::Kind::NotHandled: break;
  }
  return fail(std::string(kCopyUnavailable));
}

}  // namespace varnell_core::remote::entry
