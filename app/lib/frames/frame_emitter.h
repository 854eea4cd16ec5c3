#pragma once

// The frame emitter decouples the rate at which frames are made from the rate at which the
// windows draw them. It takes the newest frame from the slot (waiting up to 250 ms), renders
// it once, gives it to every overlay client, and gives it to the windows only after a
// `frame_ack` from any window or after 250 ms: a slow window lowers its own frame rate and
// never builds a backlog. While overlay clients are connected it does not wait for the
// windows (the clients get every frame; the windows the acknowledged ones or one per 250 ms).

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "app/lib/state/frame_ack.h"
#include "app/lib/state/subscribers.h"
#include "base/result.h"
#include "normalized/latest_frame_slot.h"
#include "overlay/overlay_server.h"
#include "util/named_thread.h"

namespace varnell_app::lib::frames {

namespace core = varnell_core;

// How long the emitter waits for a frame, and for the windows' acknowledgement.
inline constexpr std::chrono::milliseconds kFramePace{250};

// What the emitter thread holds.
struct EmitterParts {
  std::shared_ptr<core::normalized::LatestFrameSlot> frames;
  core::overlay::SharedOverlayServer overlay;
  std::shared_ptr<state::FrameAck> ack;
  state::SharedSubscribers subscribers;
};

// The loop of "varnell-frames"; returns once `stop` is found set (checked at every wake).
void frame_emitter_loop(const EmitterParts& parts, const std::atomic<bool>& stop);

// The running thread. Owned by whoever started it (the shell's setup, devtools, tests);
// stopping (or dropping it) sets the stop flag, wakes both of the emitter's waits and joins
// the thread, so no frame is sent into a window after its owner has stopped it.
class FrameEmitter {
 public:
  FrameEmitter(const FrameEmitter&) = delete;
  FrameEmitter& operator=(const FrameEmitter&) = delete;
  ~FrameEmitter() { stop(); }

  // Starts "varnell-frames"; fails with "spawn frame emitter: " and the system's text.
  static core::Result<std::unique_ptr<FrameEmitter>> start(
      EmitterParts parts, core::util::ThreadCreate create = pthread_create);

  void stop() noexcept;

 private:
  explicit FrameEmitter(EmitterParts parts) : parts_(std::move(parts)) {}

  EmitterParts parts_;
  std::atomic<bool> stop_{false};
  std::optional<pthread_t> thread_;
};

}  // namespace varnell_app::lib::frames
