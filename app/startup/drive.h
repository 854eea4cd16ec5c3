#pragma once

// `varnell --drive FILE` (check builds): scripted steps on the real windows, one JSON object
// a line, each started in file order ("at_ms": not before that many ms after start; a
// window's steps not before its page has loaded and drawn):
//   {"window":L,"subscribe":true,"ack":"each"|"none"}  the driver's channel in place of the
//       window's (its later `subscribe`s get it too); frames counted, acknowledged or not
//   {"window":L,"request":M,"params":P}  the page's `request`, printed with its answer or
//       error and "ms", the page's round trip
//   {"window":L,"js":EXPR}  EXPR awaited in the page: {"window":L,"value":V}
//   {"window":L,"screenshot":F}  a PNG of the view: {"window":L,"screenshot":F,"width":W,
//       "height":H}
//   {"dialog":PATH|null}  the next file dialog's answer (null: cancelled); with --drive no
//       dialog is shown, each takes the oldest answer queued, none queued is cancelled
//   {"window":L,"close":true}  the delete event the window manager's close button sends to
//       the window (the close handshake decides): {"window":L,"close":"sent"}; after the last
//       step the program then waits up to 30 s for the handshake to end it
//   {"quit":true}  the exit path once every step before it has answered
// A web view's process that ends during the run is printed at once,
// {"window":L,"webProcess":REASON,"reloaded":B}, and the program then ends with exit code 1.
// After the last step (and its answers, at most 60 s: then {"error":…,"unanswered":N}) the
// program ends the same way, printing
// {"drive":"end","ms":T,"windows":{L:{"frames":N,"framesPerSecond":F,"events":{KIND:N}}},
// "webProcessEnds":N,
// "threads":[NAMES]}.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/desktop/desktop.h"
#include "app/lib/runtime/runtime.h"
#include "app/lib/state/shell.h"
#include "base/result.h"

namespace varnell_app::startup {

struct DriveStep {
  std::size_t line = 0;
  std::optional<std::uint64_t> at_ms;
  std::string window;
  enum class Kind : std::uint8_t {
    Subscribe,
    Request,
    Js,
    Screenshot,
    Dialog,
    Close,
    Quit
  } kind = Kind::Quit;
  bool ack = true;                    // Subscribe
  std::string text;                   // Request: method; Js: expression; Screenshot: file
  std::string params = "{}";          // Request: the params' JSON text
  std::optional<std::string> answer;  // Dialog: the chosen path, none for cancelled
};

using DriveScript = std::vector<DriveStep>;

// "drive line L: ..." for the first bad line; at most 16 MiB.
varnell_core::Result<DriveScript> parse_drive_script(std::string_view text);
varnell_core::Result<DriveScript> read_drive_script(const std::filesystem::path& file);

class DriverChannel;

class Driver {
 public:
  using Print = std::function<void(const std::string& line)>;
  Driver(varnell_app::desktop::Application& app, lib::runtime::Runtime& runtime,
         lib::state::Shell& shell, DriveScript script, std::chrono::steady_clock::time_point start,
         Print print);
  ~Driver();

  void start();
  // The driver's channel for the window, once a step subscribed it; none otherwise.
  std::shared_ptr<lib::state::EventChannel> channel_for(const std::string& label);
  // After the loop: the end line; false when a web view's process ended during the run.
  bool finish();

 private:
  void run_steps();
  void run_step(const DriveStep& step);
  void run_page_step(varnell_app::desktop::WebWindow& target, const DriveStep& step);
  void step_failed(const std::string& window, std::string_view why);
  void begin_answer();
  void end_answer();

  varnell_app::desktop::Application& app_;
  lib::runtime::Runtime& runtime_;
  lib::state::Shell& shell_;
  const DriveScript script_;
  const std::chrono::steady_clock::time_point start_;
  Print print_;
  std::mutex mutex_;
  std::condition_variable answered_;
  std::size_t outstanding_ = 0;
  std::map<std::string, std::shared_ptr<DriverChannel>> channels_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> close_sent_{false};
  std::atomic<int> web_process_ends_{0};
  std::thread thread_;
};

// The names of the process's threads, in the kernel's order.
std::vector<std::string> thread_names();

}  // namespace varnell_app::startup
