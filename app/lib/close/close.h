#pragma once

// No window closes while its page may hold unsaved work. A close request is refused, the page
// asked to save (the `flush` event, answered by its `flushed` request), and the window closed
// by the shell once the page confirmed; the main window first puts the engine in maintenance.
// When the event loop ends the services stop in a fixed order.
//
// on_run_event runs on the GUI thread and never waits: each close sequence runs on a thread
// "varnell-close" of its own, and those are joined at exit before the services stop.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/lib/close/window_ops.h"
#include "app/lib/frames/frame_emitter.h"
#include "app/lib/state/shell.h"

namespace varnell_app::lib::close {

namespace core = varnell_core;

// The waits of the handshake.
struct CloseLimits {
  std::chrono::nanoseconds engine = std::chrono::seconds(12);  // maintenance reached
  std::chrono::nanoseconds main = state::kMainFlushTimeout;    // the main page's save
  std::chrono::nanoseconds pane = state::kPaneFlushTimeout;    // a pane's save
};

// The close threads; started by on_run_event, joined at exit.
class CloseThreads {
 public:
  ~CloseThreads() { join_all(); }
  void start(std::function<void()> body);
  void join_all();

 private:
  struct Entry {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mutex_;
  std::vector<Entry> threads_;
};

// What the run-event callback works on; one per application.
struct Closer {
  state::Shell* shell = nullptr;  // none until the setup hook registered it
  WindowOps& windows;
  frames::FrameEmitter* emitter = nullptr;  // stopped last at exit
  CloseLimits limits;
  CloseThreads threads;
  std::vector<std::string> stopped;  // the services shut_down stopped, in order
};

struct RunEvent {
  enum class Kind : std::uint8_t { Exit, CloseRequested, Other } kind = Kind::Other;
  std::string label;  // CloseRequested
};

// Exit: both flush waiters advanced (no close thread waits out its time), the close threads
// joined, then shutdown_services. A close request: refused during a data operation, allowed
// once the main window's save was confirmed; "main" starts close_main_window once (a repeated
// click while it runs is ignored), any other label flush_pane_window.
void on_run_event(Closer& closer, const RunEvent& event);

// The main window's sequence with the flush request id taken on `main_flush`: the engine in
// maintenance, every window asked to save, the main page's answer awaited, the log line
// "window closing (UI save wait N ms)"; saved: the panes destroyed and "main" closed; not
// saved: maintenance left and every window told "error.saveBeforeClose".
void close_main_window(Closer& closer, std::string_view label, std::uint64_t id);

// A pane's (or overlay window's) sequence for its own flush request `id` (made by the caller
// before the thread starts): 6 s for the answer; saved: destroyed; not saved: that window
// alone told "error.saveBeforeClose".
void flush_pane_window(Closer& closer, std::string_view label, std::uint64_t id);

// The overlay server, the Discord bot, the peer link's sharing and following, the engine
// (joined), then the frame emitter; returns their names in the order they stopped
// ("overlay", "discord", "share_stop", "disconnect", "engine", "frames"). The engine is left
// running when it has no handle any more.
std::vector<std::string> shutdown_services(state::Shell& shell, frames::FrameEmitter* emitter);

// The save-failed notice: {"t":"notice","d":{"kind":"error","key":"error.saveBeforeClose",
// "detail":""}}.
std::string save_failed_notice_text();

}  // namespace varnell_app::lib::close
