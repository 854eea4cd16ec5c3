#include "remote/follow/driver_messages.h"

#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "remote/follow/engineer_reply.h"
#include "remote/follow/follow_policy.h"

namespace varnell_core::remote::follow {

void DriverMessages::handle(const wire::LinkMessage& message) {
  const std::span<const std::uint8_t> payload(message.payload);
  switch (static_cast<wire::LinkKind>(message.kind)) {
    case wire::LinkKind::Event:
      handle_event({reinterpret_cast<const char*>(payload.data()), payload.size()});
      return;
    case wire::LinkKind::Telemetry: handle_telemetry(payload); return;
    case wire::LinkKind::Reply: handle_reply(payload); return;
    default: return;  // the hello's kinds, requests and unknown kinds mean nothing here
  }
}

void DriverMessages::handle_event(std::string_view bytes) {
  std::string text = driver_event_text(bytes);
  if (!filter_->passes(text)) {
    ++dropped_;
    return;
  }
  if (is_compact_driver_state(text)) {
    std::lock_guard lock(link_.driver_state_mutex);
    link_.followed_driver_state = text;
  }
  link_.sink(std::move(text));
}

void DriverMessages::handle_telemetry(std::span<const std::uint8_t> payload) {
  std::optional<normalized::Frame> frame = wire::decode_telemetry_frame(decoder_, payload);
  if (!frame) return;
  // The windows' contract: no channel holds an infinity (a 32-bit value too large for its
  // channel arrives as one).
  for (double& value : frame->v)
    if (std::isinf(value)) value = normalized::kAbsent;
  link_.frames->post(std::move(*frame));
}

void DriverMessages::handle_reply(std::span<const std::uint8_t> payload) {
  EngineerReplyRead reply = read_engineer_reply(payload);
  if (reply.id == 0) return;
  std::lock_guard lock(calls_->mutex);
  const auto it = calls_->calls.find(reply.id);
  if (it == calls_->calls.end()) return;  // nobody waits, or the call gave up
  auto sender = std::move(it->second);
  calls_->calls.erase(it);
  sender.send(std::move(reply.outcome));  // a caller already gone drops it
}

void fail_waiting_calls(PendingCalls& calls) {
  std::map<std::uint64_t, async::OneshotSender<Result<std::string>>> waiting;
  std::lock_guard lock(calls.mutex);
  waiting.swap(calls.calls);
  for (auto& [id, sender] : waiting) sender.send(fail(std::string(kConnectionLost)));
}

}  // namespace varnell_core::remote::follow
