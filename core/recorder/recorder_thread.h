#pragma once

// The recorder thread "gt7-recorder" and the engine's handle on it.

#include <pthread.h>

#include <filesystem>
#include <optional>

#include "base/result.h"
#include "recorder/recorder_loop.h"
#include "recorder/recorder_msg.h"

namespace varnell_core::recorder {

// The engine's end, owned by the engine thread: the sending end of the recorder's channel
// and the path of the active recording. Dropping it closes the channel and waits for the
// thread, which first finishes an open file, so the file keeps its gzip trailer when the
// engine ends.
class RecorderHandle {
 public:
  // About a second of GT7 packets; far below the 600 samples between the writer's flushes.
  static constexpr std::size_t kSampleBatch = 64;

  RecorderHandle(RecorderHandle&& other) noexcept;
  RecorderHandle& operator=(RecorderHandle&& other) noexcept;
  ~RecorderHandle();

  // Queues `message` without waiting; false when the recorder thread has ended. Samples
  // (Packet, Frame) wake the recorder only once kSampleBatch of them wait, every other
  // message at once, so the engine's cost per sample stays a copy and a queue push.
  bool send(RecorderMsg message) {
    const bool sample = std::holds_alternative<RecorderMsg::Packet>(message.body) ||
                        std::holds_alternative<RecorderMsg::Frame>(message.body);
    return sender_.send_waking_at(std::move(message), sample ? kSampleBatch : 1);
  }

  // The recording the engine is sending to; none when none runs. The engine sets it with
  // Start and clears it with Stop and Finish.
  const std::optional<std::filesystem::path>& active_path() const { return active_path_; }
  void set_active_path(std::optional<std::filesystem::path> path) {
    active_path_ = std::move(path);
  }

 private:
  friend Result<RecorderHandle> spawn_recorder_thread();
  friend Result<RecorderHandle> spawn_recorder_thread_with(
      int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*), MessageProbe);
  RecorderHandle(RecorderSender sender, pthread_t thread);
  void close_and_join();

  RecorderSender sender_;
  pthread_t thread_{};
  bool joinable_ = false;
  std::optional<std::filesystem::path> active_path_;
};

// Starts the recorder thread (named "gt7-recorder", 2 MiB of stack) on a new channel and
// returns the handle with no active path. When the system makes no thread: "spawn recorder
// thread: " and the system's text; the engine cannot start without it.
Result<RecorderHandle> spawn_recorder_thread();

// The same with the thread creation replaced, so that tests can make it fail, and with a
// probe that sees each message before the loop handles it (see recorder_loop).
Result<RecorderHandle> spawn_recorder_thread_with(int (*create)(pthread_t*, const pthread_attr_t*,
                                                                void* (*)(void*), void*),
                                                  MessageProbe probe = nullptr);

}  // namespace varnell_core::recorder
