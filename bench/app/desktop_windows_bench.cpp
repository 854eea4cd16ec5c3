// The window methods on real windows under openbox (one 1920×1080 screen): `open_window` to
// the pane's first paint, and the main window's borderless full screen switched on and off,
// each until the window manager has given the window its new size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <future>
#include <memory>

#include "app/desktop/desktop.h"
#include "app/desktop/desktop_seam.h"
#include "app/desktop/scheme.h"
#include "app/native/windows/fullscreen.h"
#include "app/native/windows/pane_windows.h"
#include "bridge/scratch_dir.h"
#include "json/json.h"
#include "log/log.h"
#include "managed_display.h"

namespace {

namespace desktop = varnell_app::desktop;
namespace windows = varnell_app::native::windows;
namespace json = varnell_core::json;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The application, its main window and the seams that both benchmarks below share. An empty
// `error` means the constructor reached its end; otherwise it returned early, the members after
// that point are still null, and a benchmark has to check `error` before it touches them.
struct WindowRig {
  varnell_bench::ScratchDir dir;
  std::unique_ptr<desktop::Application> app;
  std::unique_ptr<desktop::DesktopWindowsSeam> seam;
  std::unique_ptr<desktop::DesktopMonitorSource> monitors;
  // Points at the window opened in the constructor; the rig never deletes it.
  desktop::WebWindow* main = nullptr;
  std::string error;

  WindowRig() {
    if (!varnell_bench::managed_display().error().empty()) {
      error = varnell_bench::managed_display().error();
      return;
    }
    // Log records are dropped, so writing them out adds nothing to the measured times.
    varnell_core::log::set_sink([](const varnell_core::log::Record&) {});
    desktop::ApplicationOptions options;
    options.web_data_dir = dir.path / "webview";
    auto made = desktop::Application::create(std::move(options));
    if (!made) {
      error = made.error();
      return;
    }
    app = std::move(made).value();
    seam = std::make_unique<desktop::DesktopWindowsSeam>(*app);
    seam->bridge = false;
    monitors = std::make_unique<desktop::DesktopMonitorSource>(*app);
    desktop::WindowOptions o;
    o.label = "main";
    o.width = 1440;
    o.height = 900;
    auto window = app->open_window(o);
    if (!window) {
      error = window.error();
      return;
    }
    main = *window;
    bool painted = false;
    main->on_first_paint([&painted] { painted = true; });
    // Waiting here keeps the main window's own first drawing out of the benchmarks' times.
    if (!app->run_until([&] { return painted; }, 30s)) error = "the main window never drew";
  }

  // `job` on a thread of its own while the GUI loop runs.
  template <class F>
  void off_gui(F job) {
    // The calling thread stays in `run_until` and polls the future with a zero wait, so GUI work
    // that the job depends on can still run. `get` then rethrows whatever the job threw.
    auto done = std::async(std::launch::async, std::move(job));
    app->run_until([&] { return done.wait_for(0s) == std::future_status::ready; }, 20s);
    done.get();
  }

  // Runs the GUI loop until both dimensions match exactly; false when 5 s pass first.
  bool sized(int width, int height) {
    return app->run_until([&] { return main->inner_size() == std::make_pair(width, height); }, 5s);
  }

  // `params` has to be valid JSON, since the parse result is unwrapped unchecked. Callers follow
  // with `sized` to wait for the new size.
  void fullscreen(const char* params) {
    off_gui([&] {
      windows::main_fullscreen_request("set_fullscreen", json::parse(params).value(),
                                       {seam.get(), monitors.get()});
    });
  }
};

WindowRig& window_rig() {
  // Built on the first call and never deleted, so the benchmarks reuse one application and no
  // destructor runs at exit.
  static auto* shared = new WindowRig;
  return *shared;
}

void BM_OpenWindowToFirstPaint(benchmark::State& state) {
  WindowRig& r = window_rig();
  if (!r.error.empty()) return state.SkipWithError(r.error.c_str());
  for (auto _ : state) {
    const auto start = Clock::now();
    // The pane opened as "tools" is looked up under the label "pane-tools".
    r.off_gui([&] { windows::open_pane_window(r.seam.get(), "tools", "Tools"); });
    if (!r.app->run_until([&] { return r.app->window("pane-tools") != nullptr; }, 10s))
      return state.SkipWithError("no pane");
    bool painted = false;
    r.app->window("pane-tools")->on_first_paint([&painted] { painted = true; });
    if (!r.app->run_until([&] { return painted; }, 10s)) return state.SkipWithError("no paint");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    // Closing falls outside the reported time. The wait for the label to vanish matters: with the
    // old pane still listed, the next iteration's look-up would succeed at once and time the wrong
    // window.
    r.app->window("pane-tools")->destroy();
    r.app->run_until([&] { return !r.app->exists("pane-tools"); }, 10s);
  }
}
BENCHMARK(BM_OpenWindowToFirstPaint)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// Arg 0 times the switch on, 1 the switch off; each iteration does both.
void BM_SetFullscreenBorderless(benchmark::State& state) {
  WindowRig& r = window_rig();
  if (!r.error.empty()) return state.SkipWithError(r.error.c_str());
  const bool time_off = state.range(0) == 1;
  for (auto _ : state) {
    auto start = Clock::now();
    r.fullscreen(R"({"fullscreen":true,"borderless":true,"monitor":0})");
    if (!r.sized(1920, 1080)) {
      // Read again after the timeout, so a window that never changed gives "not full screen:
      // 1440x900".
      const auto [w, h] = r.main->inner_size();
      const std::string why = "not full screen: " + std::to_string(w) + "x" + std::to_string(h);
      return state.SkipWithError(why.c_str());
    }
    const double on = std::chrono::duration<double>(Clock::now() - start).count();
    start = Clock::now();
    r.fullscreen(R"({"fullscreen":false})");
    // Must equal the width and height the rig's constructor gave the main window.
    if (!r.sized(1440, 900)) return state.SkipWithError("not restored");
    const double off = std::chrono::duration<double>(Clock::now() - start).count();
    // Only the chosen half is reported: with arg 1, 40 ms on and 25 ms off count as 25 ms.
    state.SetIterationTime(time_off ? off : on);
  }
}
BENCHMARK(BM_SetFullscreenBorderless)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
