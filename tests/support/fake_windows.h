/*
 * Keeps windows in a map by label and lets a test drive code written against the window seam, then
 * look at what it did to each record. The calls on one window go through `change` or `read`, which
 * look the label up under the mutex and fail when it is not there. Jobs run with the mutex free,
 * so they may call the same object again. The test steers the outcome through the public flags and
 * reads results from the counters, `restored` or a copy from `window`. The monitor source beside
 * it answers from a list the test fills.
 */
#pragma once

// The shell's window seam and monitor source without a toolkit: windows are records whose
// state every call changes at once (a made window takes its `area` as its geometry) (or, with
// `geometry_lags`, position and size only at `settle_geometry`, as a window manager answers in its
// own time); posted jobs run at once on the caller's thread (or, with `defer_posts`, at
// `run_posted`).

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/lib/state/windows_seam.h"

namespace varnell_test {

struct FakeWindow {
  varnell_app::lib::state::NewWindow made;
  bool fullscreen = false, maximised = false, decorated = true;
  varnell_app::lib::state::Point position{100, 50};
  varnell_app::lib::state::Size size{1440, 900};
  // Requests wait here while `geometry_lags` holds; a second request before settling replaces the
  // first, and empty means nothing is pending.
  std::optional<varnell_app::lib::state::Point> asked_position;
  std::optional<varnell_app::lib::state::Size> asked_size;
  // Counts the focus calls; nothing lowers it when another window is focused, so it does not tell
  // which window has the focus now.
  int focused = 0;
  bool visible = true;
  bool passthrough = false;  // the mouse passes through
  bool keep_above = false;
  int shows = 0, hides = 0;
};

class FakeWindows final : public varnell_app::lib::state::WindowsSeam {
 public:
  // A window labelled "main" exists from the start with the default geometry, so creating another
  // "main" fails until it is closed.
  FakeWindows() { windows["main"] = FakeWindow{}; }

  // The labels come in the map's sorted order, not in the order of creation.
  std::vector<std::string> labels() override {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (const auto& [label, w] : windows) out.push_back(label);
    return out;
  }
  bool exists(std::string_view label) override {
    std::lock_guard lock(mutex);
    return windows.contains(std::string(label));
  }
  // With `defer_posts`, success means only that the job was queued; otherwise the job has finished
  // by the time this returns. Once `ended` is set the job is dropped without being run.
  varnell_core::Status<> post(std::function<void()> job) override {
    if (ended) return varnell_core::fail("the event loop has ended");
    if (defer_posts) {
      std::lock_guard lock(mutex);
      posted.push_back(std::move(job));
      return varnell_core::ok_status();
    }
    job();
    return varnell_core::ok_status();
  }
  // Runs the jobs posted while `defer_posts` held, as the GUI thread would later.
  void run_posted() {
    // The queue is swapped out first so that the jobs run without the mutex, which is not
    // recursive: a job that shows a window or posts again would otherwise lock it twice. A job
    // deferred during this run waits for the next call.
    std::vector<std::function<void()>> jobs;
    {
      std::lock_guard lock(mutex);
      jobs.swap(posted);
    }
    for (auto& job : jobs) job();
  }
  varnell_core::Status<> create(const varnell_app::lib::state::NewWindow& made) override {
    std::lock_guard lock(mutex);
    // Counted before the duplicate check, so refused attempts count too: creating the same new
    // label twice adds 2 and leaves one window.
    ++creates;
    if (windows.contains(made.label))
      return varnell_core::fail("a window labelled " + made.label + " already exists");
    FakeWindow w;
    w.made = made;
    // The plain width and height hold unless an area size is given, which replaces them. Without
    // an area position the window stays at the default 100, 50.
    w.size = {made.width, made.height};
    if (made.area_size) w.size = *made.area_size;
    if (made.area_position) w.position = *made.area_position;
    w.visible = made.visible;
    w.keep_above = made.keep_above;
    windows[made.label] = w;
    return varnell_core::ok_status();
  }
  // Only notes the label, in call order and with repeats; no geometry changes and the window need
  // not exist.
  void restore_state(std::string_view label) override {
    std::lock_guard lock(mutex);
    restored.emplace_back(label);
  }

  varnell_core::Status<> unminimise(std::string_view l) override {
    // No minimised state is kept, so the empty change only reports whether the window exists.
    return change(l, [](FakeWindow&) {});
  }
  varnell_core::Status<> show(std::string_view l) override {
    return change(l, [](FakeWindow& w) {
      w.visible = true;
      ++w.shows;
    });
  }
  varnell_core::Status<> hide(std::string_view l) override {
    return change(l, [](FakeWindow& w) {
      w.visible = false;
      ++w.hides;
    });
  }
  varnell_core::Status<> set_input_passthrough(std::string_view l, bool on) override {
    return change(l, [on](FakeWindow& w) { w.passthrough = on; });
  }
  varnell_core::Status<> set_keep_above(std::string_view l, bool on) override {
    return change(l, [on](FakeWindow& w) { w.keep_above = on; });
  }
  varnell_core::Status<> focus(std::string_view l) override {
    return change(l, [](FakeWindow& w) { ++w.focused; });
  }
  varnell_core::Status<> set_fullscreen(std::string_view l, bool on) override {
    return change(l, [on](FakeWindow& w) { w.fullscreen = on; });
  }
  varnell_core::Result<bool> is_fullscreen(std::string_view l) override {
    return read<bool>(l, [](FakeWindow& w) { return w.fullscreen; });
  }
  varnell_core::Result<bool> is_maximised(std::string_view l) override {
    return read<bool>(l, [](FakeWindow& w) { return w.maximised; });
  }
  varnell_core::Status<> maximise(std::string_view l) override {
    return change(l, [](FakeWindow& w) { w.maximised = true; });
  }
  varnell_core::Status<> unmaximise(std::string_view l) override {
    return change(l, [](FakeWindow& w) { w.maximised = false; });
  }
  varnell_core::Status<> set_decorations(std::string_view l, bool on) override {
    return change(l, [on](FakeWindow& w) { w.decorated = on; });
  }
  varnell_core::Result<varnell_app::lib::state::Point> outer_position(std::string_view l) override {
    return read<varnell_app::lib::state::Point>(l, [](FakeWindow& w) { return w.position; });
  }
  varnell_core::Result<varnell_app::lib::state::Size> inner_size(std::string_view l) override {
    return read<varnell_app::lib::state::Size>(l, [](FakeWindow& w) { return w.size; });
  }
  varnell_core::Status<> set_position(std::string_view l,
                                      varnell_app::lib::state::Point at) override {
    return change(l, [at, this](FakeWindow& w) {
      // The flag is read at the time of the call. Clearing it later does not drop a pending
      // request, which `settle_geometry` still applies over any position set directly in between.
      if (geometry_lags)
        w.asked_position = at;
      else
        w.position = at;
    });
  }
  varnell_core::Status<> set_size(std::string_view l, varnell_app::lib::state::Size s) override {
    return change(l, [s, this](FakeWindow& w) {
      if (geometry_lags)
        w.asked_size = s;
      else
        w.size = s;
    });
  }
  // Carries out every position and size asked for while `geometry_lags` held.
  void settle_geometry() {
    std::lock_guard lock(mutex);
    for (auto& [label, w] : windows) {
      // The exchange empties the request as it is applied, so settling again does not undo a later
      // move.
      if (w.asked_position) w.position = *std::exchange(w.asked_position, std::nullopt);
      if (w.asked_size) w.size = *std::exchange(w.asked_size, std::nullopt);
    }
  }

  // Returns a copy taken under the mutex, which later calls do not alter; an unknown label throws
  // std::out_of_range.
  FakeWindow window(const std::string& label) {
    std::lock_guard lock(mutex);
    return windows.at(label);
  }
  // Later changes and reads of this label fail, and the label is free for `create` again. Closing
  // an unknown label does nothing.
  void close(const std::string& label) {
    std::lock_guard lock(mutex);
    windows.erase(label);
  }

  std::mutex mutex;
  std::map<std::string, FakeWindow> windows;
  std::vector<std::string> restored;
  int creates = 0;
  bool ended = false;
  bool geometry_lags = false;
  bool defer_posts = false;  // posted jobs wait for run_posted, as from a request worker
  std::vector<std::function<void()>> posted;

 private:
  template <class F>
  varnell_core::Status<> change(std::string_view label, F f) {
    // The mutex is held while `f` runs, so `f` must touch only the record it is given and not call
    // another locking method here.
    std::lock_guard lock(mutex);
    auto it = windows.find(std::string(label));
    if (it == windows.end()) return varnell_core::fail("the window is gone");
    f(it->second);
    return varnell_core::ok_status();
  }
  template <class T, class F>
  varnell_core::Result<T> read(std::string_view label, F f) {
    std::lock_guard lock(mutex);
    auto it = windows.find(std::string(label));
    if (it == windows.end()) return varnell_core::fail("the window is gone");
    return f(it->second);
  }
};

// Monitors as the test lists them; the window's current one is `current_index`.
class FakeMonitors final : public varnell_app::lib::state::MonitorSource {
 public:
  std::vector<varnell_app::lib::state::Monitor> monitors;
  std::optional<std::size_t> primary_index;
  std::size_t current_index = 0;

  varnell_core::Result<std::vector<varnell_app::lib::state::Monitor>> available() override {
    return monitors;
  }
  varnell_core::Result<std::optional<varnell_app::lib::state::Monitor>> primary() override {
    // No primary is a successful, empty answer rather than a failure. An index beyond the list
    // throws from `at`.
    if (!primary_index) return std::optional<varnell_app::lib::state::Monitor>();
    return std::optional(monitors.at(*primary_index));
  }
  std::optional<varnell_app::lib::state::Monitor> current(std::string_view) override {
    // An index past the end means no current monitor, as does an empty list with the default index
    // 0. The label plays no part.
    if (current_index >= monitors.size()) return std::nullopt;
    return monitors[current_index];
  }
};

// Two unnamed monitors side by side: 1920×1080 at 0,0 (primary) and 2560×1440 at 1920,0.
inline void two_monitors(FakeMonitors& m) {
  // The second monitor starts at x 1920, where the first one's width ends, so there is no gap.
  // `current_index` is left as the test set it.
  m.monitors = {{"", {0, 0}, {1920, 1080}}, {"", {1920, 0}, {2560, 1440}}};
  m.primary_index = 0;
}

}  // namespace varnell_test
