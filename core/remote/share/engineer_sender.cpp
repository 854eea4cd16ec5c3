#include "remote/share/engineer_sender.h"

#include <utility>

#include "async/await.h"
#include "remote/wire/link_message.h"
#include "remote/wire/telemetry_codec.h"

namespace varnell_core::remote::share {

namespace {
enum Branch : std::size_t { kQueue = 0, kTick = 1, kAbort = 2 };
}  // namespace

void engineer_send_loop(async::Runtime& runtime, wire::LinkSendStream& stream,
                        async::QueueReceiver<LinkBuffer>& events,
                        async::WatchReceiver<SharedFrame>& newest_frame,
                        async::OneshotReceiver<bool>& abort, std::chrono::milliseconds period) {
  async::Ticker ticker(runtime.context().get_executor(), period);
  wire::TelemetryEncoder encoder;
  for (;;) {
    // The select parks on the runtime; this thread waits for its answer and then writes.
    const std::size_t ready = async::block_on(runtime, async::select(events, ticker, abort));
    if (ready == kAbort) break;
    if (ready == kQueue) {
      std::optional<LinkBuffer> message = events.try_receive();
      if (!message) {
        if (events.finished()) break;
        continue;
      }
      if (!wire::write_link_message(stream, *message)) break;
      continue;
    }
    ticker.take();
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

EngineerSender::EngineerSender(async::Runtime& runtime,
                               std::shared_ptr<wire::LinkSendStream> stream, EngineerEnds ends,
                               std::chrono::milliseconds period) {
  auto [abort, aborted] = async::make_oneshot<bool>();
  abort_.emplace(std::move(abort));
  thread_ = std::thread([&runtime, stream = std::move(stream), ends = std::move(ends),
                         aborted = std::move(aborted), period]() mutable {
    engineer_send_loop(runtime, *stream, ends.events, ends.newest_frame, aborted, period);
  });
}

EngineerSender::~EngineerSender() {
  abort_.reset();  // the sender dropped: the loop's abort branch is ready
  if (thread_.joinable()) thread_.join();
}

}  // namespace varnell_core::remote::share
