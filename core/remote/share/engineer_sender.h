#pragma once

// The driver's sender toward one admitted engineer: the only writer of that engineer's
// stream after the accept. Queued messages (events, replies) are written as they come; the
// newest telemetry frame goes out on a 50 ms tick that skips missed ticks, encoded only when
// the engineer's frame cell changed since the last tick, so a fast engine or a slow engineer
// never builds up frames.
//
// Runs on a thread of its own, not on the link's workers: a write waits while the engineer's
// flow-control window is full, and the workers must stay free to read the socket. Each wait
// is a fair select of the queue, the ticker's next tick and the abort on that thread
// (async/blocking_select.h): a select on the runtime, handed back to the thread by block_on,
// cost about 110 us of CPU a tick under load, against a few here.

#include <chrono>
#include <memory>
#include <thread>

#include "async/oneshot.h"
#include "async/queue.h"
#include "async/watch.h"
#include "remote/link_mode.h"
#include "remote/remote_link.h"
#include "remote/wire/link_stream.h"

namespace varnell_core::remote::share {

inline constexpr std::chrono::milliseconds kTelemetryPeriod{50};
// Every thread of the link's work carries the runtime's name.
inline constexpr const char* kLinkThreadName = "gt7-remote";

// Until a write fails, the queue is closed and empty, or `abort` is dropped or fired (the
// engineer's session ends); then every end it was given is let go. Nothing is logged.
void engineer_send_loop(wire::LinkSendStream& stream, async::QueueReceiver<LinkBuffer>& events,
                        async::WatchReceiver<SharedFrame>& newest_frame,
                        async::OneshotReceiver<bool>& abort,
                        std::chrono::milliseconds period = kTelemetryPeriod);

// engineer_send_loop on its own thread. Owned by the engineer's session; destroying it
// aborts the loop (at its next wait) and joins the thread.
class EngineerSender {
 public:
  EngineerSender(std::shared_ptr<wire::LinkSendStream> stream, EngineerEnds ends,
                 std::chrono::milliseconds period = kTelemetryPeriod);
  ~EngineerSender();
  EngineerSender(const EngineerSender&) = delete;
  EngineerSender& operator=(const EngineerSender&) = delete;

 private:
  std::optional<async::OneshotSender<bool>> abort_;
  std::thread thread_;
};

}  // namespace varnell_core::remote::share
