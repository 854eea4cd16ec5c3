/*
 * Runs a GameOverlay on the real desktop seams and judges it from outside, by asking the X server
 * about the window it made. The fixture builds the application, the shortcut layer, the overlay
 * and a main window in that order, and takes them down in reverse. Tests reach the overlay either
 * from a second thread through off_gui or with faked key strokes. They then poll with settle,
 * which keeps the main loop running until the server shows the expected state. Callbacks set up by
 * the fixture count raw presses and collect the overlay's events for the final checks.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/desktop.h"
#include "app/desktop/desktop_seam.h"
#include "app/desktop/global_shortcuts.h"
#include "app/desktop/overlay_seams.h"
#include "app/desktop/scheme.h"
#include "app/overlay/game_overlay.h"
#include "support/page_eval.h"
#include "support/paths.h"
#include "support/x_display.h"

// Last: the X headers define macros (Status, None) that the headers above use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

#include "support/x_window_query.h"

// The game overlay's window on a real display: Xvfb with one 1920×1080 screen and openbox,
// which carries out the above and skip-taskbar states. Without a compositor nothing is seen
// through the window: the test checks its properties, its input shape and its geometry.
namespace {

namespace desktop = varnell_app::desktop;
namespace overlay = varnell_app::overlay;
using namespace std::chrono_literals;

// Built on the first call and kept until the process ends, so both tests share one X server.
varnell_test::XDisplay& managed_display() {
  static varnell_test::XDisplay display(true);
  return display;
}

// The page's script copies the overlay marker while the head is parsed, so a later look at
// window.seen tells whether the marker was there before any page script ran. Every other address
// fails as a missing asset.
varnell_core::Result<std::pair<std::string, std::string>> test_asset(std::string_view uri) {
  const auto path = desktop::scheme_asset_path(uri);
  if (path && *path == "/index.html")
    return std::pair<std::string, std::string>(
        "<!doctype html><html><head><script>window.seen = window.__VARNELL_OVERLAY__ ?? null;"
        "</script></head><body style=\"margin:0;background:transparent\"><p>overlay</p>"
        "</body></html>",
        "text/html");
  return varnell_core::fail(std::string(desktop::kNoSuchAsset));
}

using varnell_test::find_named_window;
using varnell_test::window_viewable;
using Trap = varnell_test::XErrorTrap;

// A window without the property gives a count of zero and so an empty list, the same answer as a
// failed read. Pollers can simply try again.
std::vector<std::string> net_wm_state(Display* x, Window w) {
  Trap trap;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<std::string> names;
  if (XGetWindowProperty(x, w, XInternAtom(x, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type,
                         &format, &count, &after, &data) != Success)
    return names;
  // Xlib hands back 32-bit format items as an array of C longs, whatever their size in memory, so
  // the cast to Atom, an unsigned long, steps correctly on 64-bit systems too.
  const auto* atoms = reinterpret_cast<Atom*>(data);
  for (unsigned long i = 0; i < count; ++i) {
    char* name = XGetAtomName(x, atoms[i]);
    names.emplace_back(name ? name : "");
    if (name) XFree(name);
  }
  if (data) XFree(data);
  return names;
}

// The decorations bit of _MOTIF_WM_HINTS: none when the property is missing.
std::optional<long> motif_decorations(Display* x, Window w) {
  Trap trap;
  const Atom hints = XInternAtom(x, "_MOTIF_WM_HINTS", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The property's type is an atom of its own, hence AnyPropertyType. A missing property still
  // returns Success, with null data, so both are tested.
  if (XGetWindowProperty(x, w, hints, 0, 5, False, AnyPropertyType, &type, &format, &count, &after,
                         &data) != Success ||
      !data)
    return std::nullopt;
  std::optional<long> decorations;
  const auto* fields = reinterpret_cast<long*>(data);
  // The third field counts only when its flag bit is set. Flags 2 with decorations 0 gives 0, an
  // explicit request for none, while flags 0 gives nullopt, which the test's comparison with 0
  // rejects.
  if (count >= 3 && (fields[0] & 2)) decorations = fields[2];  // MWM_HINTS_DECORATIONS
  XFree(data);
  return decorations;
}

struct Shape {
  int rectangles = -1;
  XRectangle first{};
};

// A window whose input shape was never changed reports one rectangle covering it. An emptied shape
// reports zero, and `first` then stays zeroed.
Shape input_shape(Display* x, Window w) {
  Trap trap;
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(x, w, ShapeInput, &count, &ordering);
  Shape shape{count, {}};
  if (rects) {
    if (count > 0) shape.first = rects[0];
    XFree(rects);
  }
  return shape;
}

class OverlayWindowGuiTest : public ::testing::Test {
 protected:
  // A failed ASSERT here ends the setup, and googletest then skips the test body, so the tests can
  // use the members without null checks.
  void SetUp() override {
    ASSERT_TRUE(managed_display().error().empty()) << managed_display().error();
    desktop::ApplicationOptions options;
    options.web_data_dir = dir_ / "webview";
    options.assets = test_asset;
    auto app = desktop::Application::create(std::move(options));
    ASSERT_TRUE(app) << app.error();
    app_ = std::move(app).value();
    // This is GDK's own connection, borrowed rather than opened, so the fixture doesn't close it.
    x_ = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    // The shortcut layer must exist before the overlay, whose seams refer to it, so the callback
    // looks up game_ at call time and tolerates null. It counts presses before the overlay filters
    // them.
    shortcuts_ = std::make_unique<desktop::GlobalShortcuts>(
        [this](const overlay::Shortcut& s, overlay::ShortcutState state) {
          if (state == overlay::ShortcutState::Pressed) ++presses_;
          if (game_) game_->overlay_shortcut_handler(s, state);
        });
    auto windows = std::make_shared<desktop::DesktopWindowsSeam>(*app_);
    windows->bridge = false;
    windows->related.clear();
    timers_ = std::make_shared<desktop::DesktopTimers>();
    game_ = std::make_shared<overlay::GameOverlay>(overlay::OverlaySeams{
        windows, std::make_shared<desktop::DesktopMonitorSource>(*app_),
        std::make_shared<desktop::DesktopShortcuts>(*app_, *shortcuts_), timers_,
        [this](const std::string& text) { events_.push_back(text); }});
    // Smaller than the 1920×1080 screen, so an overlay that copied this window's size instead of
    // its monitor's would fail the geometry check.
    desktop::WindowOptions main;
    main.label = "main";
    main.title = "Varnell";
    main.width = 1280;
    main.height = 800;
    ASSERT_TRUE(app_->open_window(main));
  }
  // The overlay goes first because its seams use the timers, the shortcuts and the application.
  // The application goes last.
  void TearDown() override {
    game_.reset();
    timers_.reset();
    shortcuts_.reset();
    app_.reset();
  }

  // `job` on a thread of its own, as a request worker runs it, while the loop runs.
  template <class F>
  auto off_gui(F job) -> decltype(job()) {
    auto done = std::async(std::launch::async, std::move(job));
    EXPECT_TRUE(
        app_->run_until([&] { return done.wait_for(0s) == std::future_status::ready; }, 20s));
    return done.get();
  }
  // False after 10 seconds without success; callers turn that into a test failure.
  bool settle(const std::function<bool()>& done) {
    return app_->run_until(
        [&] {
          // The round trip makes the server handle the requests sent so far before `done` reads
          // its state. False leaves queued events in place for GDK.
          XSync(x_, False);
          return done();
        },
        10s);
  }
  void key(KeySym sym, bool down) {
    // The last argument is a delay in milliseconds; CurrentTime is zero, so the event is sent at
    // once.
    XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, sym), down ? True : False, CurrentTime);
    XFlush(x_);
  }
  // Ctrl+Shift+O, the O key held `hold` before its release (the server repeats a key held
  // past its auto-repeat delay).
  void press_toggle(std::chrono::milliseconds hold = 0ms) {
    // The modifiers go down before O so that the combination is complete when O arrives, and all
    // are released so that none stays held for the next press.
    key(XK_Control_L, true);
    key(XK_Shift_L, true);
    key(XK_o, true);
    // The predicate is never true, so the loop runs for the whole hold and delivers the repeated
    // presses meanwhile.
    if (hold > 0ms) app_->run_until([] { return false; }, hold);
    key(XK_o, false);
    key(XK_Shift_L, false);
    key(XK_Control_L, false);
  }

  // Declared first and so destroyed last, after the application that keeps its web data inside it.
  varnell_test::TempDir dir_;
  std::unique_ptr<desktop::Application> app_;
  Display* x_ = nullptr;
  std::unique_ptr<desktop::GlobalShortcuts> shortcuts_;
  std::shared_ptr<desktop::DesktopTimers> timers_;
  std::shared_ptr<overlay::GameOverlay> game_;
  std::vector<std::string> events_;
  std::atomic<int> presses_{0};
};

TEST_F(OverlayWindowGuiTest, EditModeTakesTheWholeWindowAndClickThroughNone) {
  EXPECT_EQ(off_gui([&] { return game_->overlay_shortcuts("Ctrl+Shift+O", "Ctrl+Shift+E"); }),
            std::vector<std::string>{});
  off_gui([&] { game_->set_overlay_editing(true); });
  Window w = 0;
  ASSERT_TRUE(settle([&] {
    // The window appears some time after the request, so each poll looks it up again; the other
    // queries run only once it is found.
    w = find_named_window(x_, DefaultRootWindow(x_), "Varnell overlay");
    return w && window_viewable(x_, w) && input_shape(x_, w).rectangles == 1;
  })) << "the window built in edit mode takes the mouse when first shown";
  desktop::WebWindow* window = app_->window(overlay::kOverlayLabel);
  ASSERT_NE(window, nullptr);
  bool painted = false;
  window->on_first_paint([&painted] { painted = true; });
  ASSERT_TRUE(app_->run_until([&] { return painted; }, 30s)) << "the page never drew";
  EXPECT_EQ(varnell_test::evaluate_in_page(*app_, *window, "[seen.screen, seen.native]"),
            "[5,true]")
      << "the page saw the overlay marker before its own scripts";

  // The window manager applies these states in its own time, so both must be seen together in one
  // reading.
  ASSERT_TRUE(settle([&] {
    const auto states = net_wm_state(x_, w);
    return std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE") != states.end() &&
           std::find(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR") != states.end();
  })) << "above and skip-taskbar";
  EXPECT_EQ(motif_decorations(x_, w), 0) << "no decorations";
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(x_, w, &a));
  int at_x = -1, at_y = -1;
  Window child = 0;
  // Window attributes give a position relative to the parent, which may be a window manager's
  // frame; translating the origin gives root coordinates.
  XTranslateCoordinates(x_, w, DefaultRootWindow(x_), 0, 0, &at_x, &at_y, &child);
  EXPECT_EQ(std::vector<int>({at_x, at_y, a.width, a.height}), std::vector<int>({0, 0, 1920, 1080}))
      << "the main window's monitor, whole";
  const Shape editing = input_shape(x_, w);
  EXPECT_EQ(std::vector<int>(
                {editing.first.x, editing.first.y, editing.first.width, editing.first.height}),
            std::vector<int>({0, 0, 1920, 1080}));

  off_gui([&] { game_->set_overlay_editing(false); });
  EXPECT_TRUE(settle([&] { return input_shape(x_, w).rectangles == 0; }))
      << "click-through: no input rectangle";
  EXPECT_TRUE(window_viewable(x_, w));
  EXPECT_EQ(events_.back(), R"({"t":"overlay","d":{"editing":false,"shown":true}})");
}

TEST_F(OverlayWindowGuiTest, TheToggleShortcutHidesAndShowsAndAHeldPressActsOnce) {
  EXPECT_EQ(off_gui([&] { return game_->overlay_shortcuts("Ctrl+Shift+O", "Ctrl+Shift+E"); }),
            std::vector<std::string>{});
  press_toggle();
  Window w = 0;
  ASSERT_TRUE(settle([&] {
    w = find_named_window(x_, DefaultRootWindow(x_), "Varnell overlay");
    return w && window_viewable(x_, w);
  })) << "a press shows the overlay";
  EXPECT_EQ(input_shape(x_, w).rectangles, 0) << "shown click-through";
  press_toggle(1500ms);
  EXPECT_TRUE(settle([&] { return !window_viewable(x_, w); })) << "the held press hid it";
  // Two presses were real, so a third or later one can only be auto-repeat. Without that the
  // held-key check would prove nothing.
  EXPECT_GT(presses_.load(), 2) << "the server repeated the held key's press";
  // Leaves time for late repeats to arrive, so a toggle they caused would show in the state and
  // the event count below.
  app_->run_until([] { return false; }, 300ms);
  EXPECT_EQ(game_->overlay_state(), (overlay::OverlayFlags{false, false}));
  EXPECT_EQ(events_.size(), 2u) << "one event a press, none for the repeats";
  EXPECT_EQ(events_.back(), R"({"t":"overlay","d":{"editing":false,"shown":false}})");
}

}  // namespace
