/*
 * Moves one engineer's outgoing traffic onto its stream from a dedicated thread. A single loop
 * waits on the message queue, the telemetry tick and the abort, and handles one of them per round,
 * so a queued message and a telemetry frame cannot mix inside a write. EngineerSender starts that
 * loop and ends it by dropping the sending half of the abort.
 */
#include "remote/share/engineer_sender.h"

#include <pthread.h>

#include <utility>

#include "async/blocking_select.h"
#include "async/tick_schedule.h"
#include "remote/wire/link_message.h"
#include "remote/wire/telemetry_codec.h"

namespace varnell_core::remote::share {

namespace {
// The values follow the argument order of select_blocking in the loop, whose result is compared
// with them; change both together.
enum Branch : std::size_t { kQueue = 0, kTick = 1, kAbort = 2 };
}  // namespace

void engineer_send_loop(wire::LinkSendStream& stream, async::QueueReceiver<LinkBuffer>& events,
                        async::WatchReceiver<SharedFrame>& newest_frame,
                        async::OneshotReceiver<bool>& abort, std::chrono::milliseconds period) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point next_tick = Clock::now();  // the first tick at once
  wire::TelemetryEncoder encoder;
  for (;;) {
    async::Deadline tick(next_tick);
    const std::size_t ready = async::select_blocking(events, tick, abort);
    if (ready == kAbort) break;
    if (ready == kQueue) {
      std::optional<LinkBuffer> message = events.try_receive();
      // Ready without a message means either the end of the queue or nothing to take yet; only the
      // former ends the loop.
      if (!message) {
        if (events.finished()) break;
        continue;
      }
      if (!wire::write_link_message(stream, *message)) break;
      continue;
    }
    // Missed ticks are skipped: the next one is the first step of the schedule after now.
    next_tick = async::next_tick_after(next_tick, period, Clock::now());
    // A closed frame cell does not end the loop, since queued replies and events must still go
    // out.
    if (newest_frame.closed() || !newest_frame.changed()) continue;  // nothing new this tick
    const SharedFrame frame = newest_frame.take();
    if (!frame) continue;
    const auto payload = wire::encode_telemetry_frame(encoder, *frame);
    if (!wire::write_link_message(stream,
                                  wire::encode_link_message(wire::LinkKind::Telemetry, payload)))
      break;
  }
  events.close();  // later sends find the queue closed
}

EngineerSender::EngineerSender(std::shared_ptr<wire::LinkSendStream> stream, EngineerEnds ends,
                               std::chrono::milliseconds period) {
  auto [abort, aborted] = async::make_oneshot<bool>();
  abort_.emplace(std::move(abort));
  // The thread takes over the ends and the abort receiver and shares the stream, so all of them
  // outlive the loop's use of them.
  thread_ = std::thread([stream = std::move(stream), ends = std::move(ends),
                         aborted = std::move(aborted), period]() mutable {
    engineer_send_loop(*stream, ends.events, ends.newest_frame, aborted, period);
  });
  pthread_setname_np(thread_.native_handle(), kLinkThreadName);
}

// The abort has to be dropped before the join, which would otherwise wait for a loop that nothing
// has told to stop.
EngineerSender::~EngineerSender() {
  abort_.reset();  // the sender dropped: the loop's abort branch is ready
  if (thread_.joinable()) thread_.join();
}

}  // namespace varnell_core::remote::share
