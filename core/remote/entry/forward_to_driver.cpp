/*
 * Sends one request of this app to the followed driver and returns a pending answer without
 * waiting for the reply. The reply slot is entered in the pending table under a new id, the framed
 * request is sent, and `call_driver` then takes over the reply's receiving end. Locks are taken in
 * the order mode, sender, calls, and all are released before that handover.
 */
#include <string>
#include <utility>

#include "async/oneshot.h"
#include "json/json.h"
#include "remote/entry/route_while_following.h"
#include "remote/follow/call_driver.h"
#include "remote/remote_link.h"
#include "remote/wire/link_message.h"

namespace varnell_core::remote::entry {

namespace {

// Takes the entry under `id` out of the table; its slot closes as it goes.
void drop_call(PendingCalls& calls, std::uint64_t id) {
  // Declared ahead of the lock, so it is destroyed after the unlock and the slot closes outside
  // the table's mutex.
  std::optional<async::OneshotSender<ForwardedAnswer>> dropped;
  std::lock_guard lock(calls.mutex);
  if (auto it = calls.calls.find(id); it != calls.calls.end()) {
    dropped.emplace(std::move(it->second));
    calls.calls.erase(it);
  }
}

}  // namespace

RemoteAnswer forward_to_driver(RemoteLink& link, std::string_view method,
                               const json::Value& params) {
  const std::uint64_t id = next_remote_id(link);
  auto [reply_end, reply] = async::make_oneshot<ForwardedAnswer>();
  std::shared_ptr<PendingCalls> calls;
  {
    std::lock_guard mode_lock(link.mode_mutex);
    FollowState* follow = link.mode.get_if<FollowState>();
    if (follow == nullptr) return RemoteAnswer::failure(std::string(kNotConnected));
    std::lock_guard sender_lock(follow->request_sender->mutex);
    if (!follow->request_sender->sender)
      return RemoteAnswer::failure(std::string(kDriverNotReachable));
    {
      // A reply that comes before the call waits finds its slot: it is entered first.
      std::lock_guard calls_lock(follow->pending_calls->mutex);
      auto& calls_map = follow->pending_calls->calls;
      // emplace leaves an existing entry in place, so one under the same id has to go first.
      calls_map.erase(id);
      calls_map.emplace(id, std::move(reply_end));
    }
    const std::string text = engineer_request_text(id, method, params);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    LinkBuffer frame = wire::encode_link_message(wire::LinkKind::Request, {bytes, text.size()});
    // The calls lock was given back above, since drop_call takes it again. Without the removal,
    // the entry of an unsent request would stay in the table.
    if (!follow->request_sender->sender->send(std::move(frame))) {
      drop_call(*follow->pending_calls, id);
      return RemoteAnswer::failure(std::string(kDriverNotReachable));
    }
    // Shared ownership keeps the table alive for `call_driver` once the mode lock no longer holds
    // the follow in place.
    calls = follow->pending_calls;
  }
  auto [answer_end, answer] = async::make_oneshot<ForwardedAnswer>();
  follow::call_driver(std::move(reply), id, std::move(answer_end), std::move(calls),
                      remote_runtime(link));
  return RemoteAnswer::waiting(std::move(answer));
}

}  // namespace varnell_core::remote::entry
