// Broadcasting messages from ACC through one client's handler, in order, on a manual
// clock that moves 100 ms per message (so car updates go stale and fresh again), then the
// merge into a frame.
//
// Input: messages, each a 2-byte little-endian length and its bytes (datagram_stream.h).
// Besides no crash and no read past a message: the client queues at most two requests a
// message, every queued request is 5 bytes, and the merge's standings are at most the
// client's cars and the frame's car count is their number.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <span>

#include "datagram_stream.h"
#include "games/acc_broadcast/acc_broadcast_client.h"
#include "normalized/channel_ids.h"
#include "platform/monotonic_clock.h"

namespace acc_broadcast = varnell_core::games::acc_broadcast;

namespace {

class StepClock final : public varnell_core::platform::MonotonicClock {
 public:
  time_point now() override { return now_; }
  void sleep_for(duration length) override { now_ += length; }

 private:
  time_point now_{};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StepClock clock;
  acc_broadcast::AccBroadcastClient client{acc_broadcast::AccBroadcastOptions{.clock = &clock}};
  for (const auto message : varnell_fuzz::split_datagrams({data, size})) {
    const std::size_t queued = client.outbox.size();
    acc_broadcast::handle_acc_broadcast_message(client, message);
    if (client.outbox.size() > queued + 2) __builtin_trap();
    for (const auto& request : client.outbox)
      if (request.size() != 5) __builtin_trap();
    clock.sleep_for(std::chrono::milliseconds(100));
  }
  varnell_core::games::GameFrame frame;
  acc_broadcast::apply_acc_broadcast(client, frame);
  if (frame.meta.size() != 1 || frame.meta[0].first != "acc.broadcasting") __builtin_trap();
  if (frame.standings) {
    if (frame.standings->size() > client.state.cars.size()) __builtin_trap();
    const double count = frame.values[varnell_core::normalized::channel_index("race.carCount")];
    if (count != static_cast<double>(frame.standings->size())) __builtin_trap();
  }
  return 0;
}
