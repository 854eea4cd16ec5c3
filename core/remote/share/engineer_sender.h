#pragma once

// The driver's sender toward one admitted engineer: the only writer of that engineer's
// stream after the accept. Queued messages (events, replies) are written as they come; the
// newest telemetry frame goes out on a 50 ms tick that skips missed ticks, encoded only when
// the engineer's frame cell changed since the last tick, so a fast engine or a slow engineer
// never builds up frames.
//
// Runs on a thread of its own, not on the link's workers: a write waits while the engineer's
// flow-control window is full, and the workers must stay free to read the socket. Each wait
// is a fair select (async/) of the queue, the ticker and the abort, made on the runtime.

#include <chrono>
#include <memory>
#include <thread>

#include "async/oneshot.h"
#include "async/queue.h"
#include "async/runtime.h"
#include "async/watch.h"
#include "remote/link_mode.h"
#include "remote/remote_link.h"
#include "remote/wire/link_stream.h"

namespace varnell_core::remote::share {

inline constexpr std::chrono::milliseconds kTelemetryPeriod{50};

// Until a write fails, the queue is closed and empty, or `abort` is dropped or fired (the
// engineer's session ends); then every end it was given is let go. Nothing is logged.
void engineer_send_loop(async::Runtime& runtime, wire::LinkSendStream& stream,
                        async::QueueReceiver<LinkBuffer>& events,
                        async::WatchReceiver<SharedFrame>& newest_frame,
                        async::OneshotReceiver<bool>& abort,
                        std::chrono::milliseconds period = kTelemetryPeriod);

// engineer_send_loop on its own thread. Owned by the engineer's session; destroying it
// aborts the loop (at its next wait) and joins the thread.
class EngineerSender {
 public:
  EngineerSender(async::Runtime& runtime, std::shared_ptr<wire::LinkSendStream> stream,
                 EngineerEnds ends, std::chrono::milliseconds period = kTelemetryPeriod);
  ~EngineerSender();
  EngineerSender(const EngineerSender&) = delete;
  EngineerSender& operator=(const EngineerSender&) = delete;

 private:
  std::optional<async::OneshotSender<bool>> abort_;
  std::thread thread_;
};

}  // namespace varnell_core::remote::share
