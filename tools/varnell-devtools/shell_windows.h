#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "app/lib/state/event_channel.h"
#include "app/lib/state/frame_ack.h"
#include "overlay/overlay_hub.h"
#include "shell_script.h"

// The in-process windows and overlay clients of `varnell-devtools shell`, and the one writer
// of its output lines.
namespace varnell_devtools {

using ShellClock = std::chrono::steady_clock;

// Whole lines on stdout in the order they were handed over, written by a thread of their
// own so that a window's send never waits for the terminal.
class LineOut {
 public:
  LineOut();
  ~LineOut();  // writes what is left
  void push(std::string line);

 private:
  void run();
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::string> lines_;
  bool stop_ = false;
  std::thread writer_;
};

// What one window label received, over every channel it subscribed with.
struct WindowStats {
  std::atomic<std::uint64_t> frames{0};
  std::atomic<std::uint64_t> acks{0};
  std::mutex mutex;
  std::map<std::string, std::uint64_t> events;  // by kind
  // How the window answers flush requests (the script's "flush" step); by default at once.
  std::atomic<ShellStep::Flush::Answer> flush_answer{ShellStep::Flush::Answer::Ok};
  std::atomic<std::uint64_t> flush_after_ms{0};
};

// The window's `flushed` request: id and whether it saved.
using FlushedRequest = std::function<void(std::uint64_t id, bool ok)>;

// Runs a window's timed work (its frame acknowledgements, its flush answers) on a thread of
// its own, each job at its time.
class WindowJobs {
 public:
  WindowJobs();
  ~WindowJobs();
  void add(ShellClock::time_point at, std::function<void()> job);

 private:
  void run();
  std::mutex mutex_;
  std::condition_variable ready_;
  std::multimap<ShellClock::time_point, std::function<void()>> jobs_;
  bool stop_ = false;
  std::thread thread_;
};

// One window's event channel: frames are counted (and acknowledged as its script says),
// every other event is printed as {"window":L,"ms":T,"event":{…}}.
class ToolWindow final : public varnell_app::lib::state::EventChannel {
 public:
  ToolWindow(std::string label, ShellStep::Ack ack, std::shared_ptr<WindowStats> stats,
             varnell_app::lib::state::FrameAck& frame_ack, LineOut& out,
             ShellClock::time_point start, FlushedRequest flushed);
  bool send(std::string_view text) noexcept override;
  void set_gone() { gone_ = true; }

 private:
  const std::string label_;
  const std::string label_json_;
  std::shared_ptr<WindowStats> stats_;
  LineOut& out_;
  const ShellClock::time_point start_;
  const ShellStep::Ack ack_;
  varnell_app::lib::state::FrameAck& frame_ack_;
  FlushedRequest flushed_;
  std::atomic<bool> gone_{false};
  WindowJobs jobs_;  // last: its thread ends first
};

// An overlay client with the session thread that takes its outbox and counts.
class ToolOverlayClient {
 public:
  ToolOverlayClient();
  ~ToolOverlayClient();
  const std::shared_ptr<varnell_core::overlay::OverlayClient>& client() const { return client_; }
  std::uint64_t frames() const { return frames_; }
  std::uint64_t events() const { return events_; }
  void stop();

 private:
  void run();
  std::shared_ptr<varnell_core::overlay::OverlayClient> client_;
  std::atomic<std::uint64_t> frames_{0};
  std::atomic<std::uint64_t> events_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The event kind of an event text ({"t":"KIND",…}); empty when it is not one.
std::string_view event_kind_of(std::string_view text);

}  // namespace varnell_devtools
