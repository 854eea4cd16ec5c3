// The game overlay's window on a real display under openbox (one 1920×1080 screen), the
// embedded web interface in it: `overlay_show` true on a request worker until the X server
// reports the built window viewable, beside a plain hidden window shown through the same seam;
// the first build (a shown overlay without its window) until its page's first paint; a
// Ctrl+Shift+O press through XTest until the "overlay" event is handed to the subscribed
// windows, beside the same press until the shortcut layer's handler alone is called.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "app/desktop/desktop.h"
#include "app/desktop/desktop_seam.h"
#include "app/desktop/global_shortcuts.h"
#include "app/desktop/overlay_seams.h"
#include "app/overlay/game_overlay.h"
#include "bridge/scratch_dir.h"
#include "log/log.h"
#include "managed_display.h"

// Last: the X headers define macros (Status, None) that the headers above use as names.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "support/x_window_query.h"

namespace {

namespace desktop = varnell_app::desktop;
namespace overlay = varnell_app::overlay;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using varnell_test::find_named_window;
using varnell_test::window_viewable;

struct OverlayRig {
  varnell_bench::ScratchDir dir;
  std::unique_ptr<desktop::Application> app;
  std::shared_ptr<desktop::DesktopWindowsSeam> seam;
  std::unique_ptr<desktop::GlobalShortcuts> shortcuts;
  std::shared_ptr<overlay::GameOverlay> game;
  Display* x = nullptr;
  std::atomic<int> handled{0};
  std::atomic<int> events{0};
  std::string error;

  OverlayRig() {
    if (!varnell_bench::managed_display().error().empty()) {
      error = varnell_bench::managed_display().error();
      return;
    }
    varnell_core::log::set_sink([](const varnell_core::log::Record&) {});
    desktop::ApplicationOptions options;
    options.web_data_dir = dir.path / "webview";
    auto made = desktop::Application::create(std::move(options));
    if (!made) {
      error = made.error();
      return;
    }
    app = std::move(made).value();
    x = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    seam = std::make_shared<desktop::DesktopWindowsSeam>(*app);
    seam->bridge = false;
    shortcuts = std::make_unique<desktop::GlobalShortcuts>(
        [this](const overlay::Shortcut& s, overlay::ShortcutState state) {
          ++handled;
          if (game) game->overlay_shortcut_handler(s, state);
        });
    game = std::make_shared<overlay::GameOverlay>(overlay::OverlaySeams{
        seam, std::make_shared<desktop::DesktopMonitorSource>(*app),
        std::make_shared<desktop::DesktopShortcuts>(*app, *shortcuts),
        std::make_shared<desktop::DesktopTimers>(), [this](const std::string&) { ++events; }});
    desktop::WindowOptions o;
    o.label = "main";
    o.width = 1440;
    o.height = 900;
    auto window = app->open_window(o);
    if (!window) {
      error = window.error();
      return;
    }
    bool painted = false;
    (*window)->on_first_paint([&painted] { painted = true; });
    if (!app->run_until([&] { return painted; }, 30s)) error = "the main window never drew";
  }

  // `job` on a thread of its own, as a request worker runs it, while the GUI loop runs.
  template <class F>
  void off_gui(F job) {
    auto done = std::async(std::launch::async, std::move(job));
    app->run_until([&] { return done.wait_for(0s) == std::future_status::ready; }, 20s);
    done.get();
  }
  bool until(const std::function<bool()>& done) { return app->run_until(done, 10s); }

  // The overlay's window made and painted once, hidden.
  Window built() {
    off_gui([&] { game->set_overlay_shown(true); });
    if (!until([&] { return app->window(overlay::kOverlayLabel) != nullptr; })) return 0;
    bool painted = false;
    app->window(overlay::kOverlayLabel)->on_first_paint([&painted] { painted = true; });
    if (!until([&] { return painted; })) return 0;
    const Window w = find_named_window(x, DefaultRootWindow(x), "Varnell overlay");
    off_gui([&] { game->set_overlay_shown(false); });
    until([&] { return !window_viewable(x, w); });
    return w;
  }

  void key(KeySym sym, bool down) {
    XTestFakeKeyEvent(x, XKeysymToKeycode(x, sym), down ? True : False, CurrentTime);
  }
  void press_toggle() {
    key(XK_Control_L, true);
    key(XK_Shift_L, true);
    key(XK_o, true);
    key(XK_o, false);
    key(XK_Shift_L, false);
    key(XK_Control_L, false);
    XFlush(x);
  }
};

OverlayRig& overlay_rig() {
  static auto* shared = new OverlayRig;
  return *shared;
}

void BM_OverlayShowToMapped(benchmark::State& state) {
  OverlayRig& r = overlay_rig();
  if (!r.error.empty()) return state.SkipWithError(r.error.c_str());
  const Window w = r.built();
  if (!w) return state.SkipWithError("no overlay window");
  for (auto _ : state) {
    const auto start = Clock::now();
    r.off_gui([&] { r.game->set_overlay_shown(true); });
    if (!r.until([&] { return window_viewable(r.x, w); }))
      return state.SkipWithError("never mapped");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    r.off_gui([&] { r.game->set_overlay_shown(false); });
    r.until([&] { return !window_viewable(r.x, w); });
  }
}
BENCHMARK(BM_OverlayShowToMapped)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Anchor: a plain window made hidden, shown through the seam until viewable.
void BM_OverlayShowToMappedAnchorPlainWindow(benchmark::State& state) {
  OverlayRig& r = overlay_rig();
  if (!r.error.empty()) return state.SkipWithError(r.error.c_str());
  if (!r.app->exists("anchor")) {
    varnell_app::lib::state::NewWindow plain;
    plain.label = "anchor";
    plain.title = "Varnell anchor";
    plain.width = 800;
    plain.height = 600;
    plain.visible = false;
    if (!r.seam->create(plain)) return state.SkipWithError("no anchor window");
  }
  Window w = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    r.off_gui([&] { (void)r.seam->show("anchor"); });
    if (!r.until([&] {
          if (!w) w = find_named_window(r.x, DefaultRootWindow(r.x), "Varnell anchor");
          return window_viewable(r.x, w);
        }))
      return state.SkipWithError("never mapped");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    r.off_gui([&] { (void)r.seam->hide("anchor"); });
    r.until([&] { return !window_viewable(r.x, w); });
  }
}
BENCHMARK(BM_OverlayShowToMappedAnchorPlainWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// Each iteration: the window gone, then `overlay_show` true until the page's first paint.
// The anchor is BM_OpenWindowToFirstPaint (a pane's first paint) in the same run.
void BM_OverlayFirstBuildToFirstPaint(benchmark::State& state) {
  OverlayRig& r = overlay_rig();
  if (!r.error.empty()) return state.SkipWithError(r.error.c_str());
  for (auto _ : state) {
    r.off_gui([&] { r.game->set_overlay_shown(false); });
    if (auto* old = r.app->window(overlay::kOverlayLabel)) old->destroy();
    r.until([&] { return !r.app->exists(overlay::kOverlayLabel); });
    const auto start = Clock::now();
    r.off_gui([&] { r.game->set_overlay_shown(true); });
    if (!r.until([&] { return r.app->window(overlay::kOverlayLabel) != nullptr; }))
      return state.SkipWithError("no window");
    bool painted = false;
    r.app->window(overlay::kOverlayLabel)->on_first_paint([&painted] { painted = true; });
    if (!r.until([&] { return painted; })) return state.SkipWithError("no paint");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  r.off_gui([&] { r.game->set_overlay_shown(false); });
}
BENCHMARK(BM_OverlayFirstBuildToFirstPaint)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Arg 0: until the "overlay" event; arg 1 (the anchor): until the shortcut layer's handler.
void BM_ShortcutPressToOverlayEvent(benchmark::State& state) {
  OverlayRig& r = overlay_rig();
  if (!r.error.empty()) return state.SkipWithError(r.error.c_str());
  const bool handler_only = state.range(0) == 1;
  // The window made first, so that no press waits for its build.
  r.off_gui([&] { r.game->set_overlay_shown(true); });
  if (!r.until([&] { return r.app->exists(overlay::kOverlayLabel); }))
    return state.SkipWithError("no overlay window");
  r.off_gui([&] { r.game->set_overlay_shown(false); });
  std::vector<std::string> failed;
  r.off_gui([&] { failed = r.game->overlay_shortcuts("Ctrl+Shift+O", ""); });
  if (!failed.empty()) return state.SkipWithError("Ctrl+Shift+O is taken");
  for (auto _ : state) {
    const int events = r.events;
    const int handled = r.handled;
    const auto start = Clock::now();
    r.press_toggle();
    const bool arrived = r.app->run_until(
        [&] { return handler_only ? r.handled > handled : r.events > events; }, 5s);
    if (!arrived) return state.SkipWithError("the press never arrived");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    r.app->run_until([&] { return r.handled >= handled + 2; }, 1s);  // its release
  }
  r.off_gui([&] {
    r.game->overlay_shortcuts("", "");
    r.game->set_overlay_shown(false);
  });
}
BENCHMARK(BM_ShortcutPressToOverlayEvent)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
