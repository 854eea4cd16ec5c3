/*
 * Runs a thread that turns the newest frame into one event text and hands it to overlay clients
 * and windows. Each turn chooses between two ways of pacing the windows: a check that never waits
 * while overlay clients are connected, and a wait after the broadcast otherwise. Both share the
 * acknowledged flag in FrameAck. The thread borrows its FrameEmitter, so stop() must join it
 * before that object goes away.
 */
#include "app/lib/frames/frame_emitter.h"

#include <exception>
#include <string>
#include <utility>

#include "engine/events/engine_event_json.h"
#include "log/log.h"

namespace varnell_app::lib::frames {

namespace {

using Clock = std::chrono::steady_clock;

// With overlay clients: whether this frame also goes to the windows, noting the send.
bool windows_due(state::FrameAck& ack, Clock::time_point now) noexcept {
  std::lock_guard ack_lock(ack.ack_mutex);
  std::lock_guard send_lock(ack.send_mutex);
  // The first frame is due at once. After a send at 0 ms with no acknowledgement, a frame at 100
  // ms is held back and one at 250 ms goes out.
  const bool due =
      ack.acknowledged.load() || !ack.last_window_send || now - *ack.last_window_send >= kFramePace;
  if (due) {
    ack.acknowledged.store(false);
    ack.last_window_send = now;
  }
  return due;
}

// Without overlay clients: waits up to 250 ms for an acknowledgement, then clears it.
void wait_for_windows(state::FrameAck& ack, const std::atomic<bool>& stop) {
  std::unique_lock lock(ack.ack_mutex);
  // The predicate also tests stop, so a shut-down does not sit out the full wait.
  ack.acked.wait_for(lock, kFramePace, [&] { return ack.acknowledged.load() || stop.load(); });
  ack.acknowledged.store(false);
}

}  // namespace

void frame_emitter_loop(const EmitterParts& parts, const std::atomic<bool>& stop) {
  while (!stop.load()) {
    std::optional<core::normalized::Frame> frame = parts.frames->wait(kFramePace, &stop);
    // Nothing arrived in time or the wait was woken: go round again, which rereads stop.
    if (!frame) continue;
    const std::string text =
        core::engine::events::engine_event_json(core::engine::events::frame_event(*frame));
    if (core::overlay::overlay_has_clients(parts.overlay->hub)) {
      core::overlay::overlay_publish(*parts.overlay, text, true);
      if (windows_due(*parts.ack, Clock::now())) state::shell_broadcast(*parts.subscribers, text);
    } else {
      state::shell_broadcast(*parts.subscribers, text);
      wait_for_windows(*parts.ack, stop);
    }
  }
}

core::Result<std::unique_ptr<FrameEmitter>> FrameEmitter::start(EmitterParts parts,
                                                                core::util::ThreadCreate create) {
  std::unique_ptr<FrameEmitter> emitter(new FrameEmitter(std::move(parts)));
  // The thread keeps this raw pointer; it stays valid when the unique_ptr moves to the caller, as
  // the object itself does not move.
  FrameEmitter* self = emitter.get();
  auto thread = core::util::spawn_named_thread(
      "varnell-frames", std::size_t{8} << 20,
      [self] {
        try {
          frame_emitter_loop(self->parts_, self->stop_);
        } catch (const std::exception& e) {
          // Only running out of memory gets here; the windows then get no more frames.
          core::log::error("varnell_app_lib::frames",
                           std::string("frame emitter ended: ") + e.what());
        }
      },
      "spawn frame emitter", create);
  if (!thread) return core::fail(std::move(thread).error());
  emitter->thread_ = *thread;
  return emitter;
}

void FrameEmitter::stop() noexcept {
  if (!thread_) return;
  stop_.store(true);
  parts_.frames->wake_waiters();
  {
    // Taking the mutex after setting the flag means the emitter either sees the flag in its
    // predicate or is already waiting and gets the notify; no wake-up is lost.
    std::lock_guard lock(parts_.ack->ack_mutex);
    parts_.ack->acked.notify_all();
  }
  pthread_join(*thread_, nullptr);
  // Makes a later stop(), such as the destructor's, return without a second join.
  thread_.reset();
}

}  // namespace varnell_app::lib::frames
