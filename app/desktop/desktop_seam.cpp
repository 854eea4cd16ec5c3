/*
 * Carries window operations and monitor queries from any thread to the GUI thread and brings their
 * answers back. A window operation names its window by label; the label is looked up on the GUI
 * thread right before the operation runs, so the window cannot be deleted between the two. The
 * caller blocks until the answer comes, except in `post`, which only queues, and `create`, which
 * works on the calling thread. Values cross the boundary as plain records in physical pixels, with
 * no toolkit pointers in them.
 */
#include "app/desktop/desktop_seam.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>
#include <future>
#include <utility>

#include "app/desktop/application_impl.h"

namespace varnell_app::desktop {

namespace state = varnell_app::lib::state;
using varnell_core::fail;
using varnell_core::Result;
using varnell_core::Status;

namespace {

// `job` on the GUI thread, its answer waited for; kLoopEnded when the loop has ended first.
template <class T, class F>
Result<T> on_gui(Application& app, F job) {
  // On the GUI thread the job runs at once: posting it and waiting would block the very thread
  // that has to run it. From another thread the call waits, so the caller must not hold a lock
  // that the GUI thread needs to get as far as the job.
  if (app.on_gui_thread()) return job();
  // Shared because `std::function` needs a copyable callable and a promise can only be moved.
  auto promise = std::make_shared<std::promise<Result<T>>>();
  auto answer = promise->get_future();
  auto posted = app.post([promise, job = std::move(job)]() mutable { promise->set_value(job()); });
  if (!posted) return fail(std::string(kLoopEnded));
  try {
    return answer.get();
  } catch (const std::future_error&) {  // dropped unrun: the loop ended
    return fail(std::string(kLoopEnded));
  }
}

// An operation on the window `label`: kWindowGone when it is not open.
template <class T, class F>
Result<T> on_window(Application& app, std::string_view label, F op) {
  // The job carries its own copy of the label, and it checks for the window when it runs, not when
  // it is posted: a window closed in the meantime gives kWindowGone.
  return on_gui<T>(app, [&app, label = std::string(label), op = std::move(op)]() -> Result<T> {
    WebWindow* window = app.window(label);
    if (!window) return fail(std::string(kWindowGone));
    return op(*window);
  });
}

// Wraps an operation that returns nothing. Success means the window was found and the call made,
// not that the window manager has already acted on it.
template <class F>
Status<> window_step(Application& app, std::string_view label, F op) {
  return on_window<varnell_core::Unit>(app, label, [op = std::move(op)](WebWindow& w) {
    op(w);
    return varnell_core::Result<varnell_core::Unit>(varnell_core::Unit{});
  });
}

// Clamps to the 32-bit range instead of cutting off high bits: 3000000000 becomes 2147483647,
// where a plain cast would turn it negative.
int to_int(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Turns the toolkit's logical geometry into physical pixels with the monitor's own scale factor:
// an area of 1920 × 1080 at x 1920 with scale 2 becomes 3840 × 2160 at x 3840. The values are
// widened to 64 bits before the multiplication, and a monitor without a model name gets an empty
// one.
state::Monitor monitor_record(GdkMonitor* monitor) {
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  const char* model = gdk_monitor_get_model(monitor);
  return state::Monitor{
      model ? model : "",
      {static_cast<std::int64_t>(area.x) * scale, static_cast<std::int64_t>(area.y) * scale},
      {static_cast<std::int64_t>(area.width) * scale,
       static_cast<std::int64_t>(area.height) * scale}};
}

}  // namespace

// Hands the job over without waiting for it; an error here means it was refused and will not run.
Status<> DesktopWindowsSeam::post(std::function<void()> job) { return app_.post(std::move(job)); }

// Opens the window on the calling thread, unlike the operations below, so the caller must already
// be on the GUI thread. The page, the bridge flag and the related window come from the seam itself
// and not from `wanted`.
Status<> DesktopWindowsSeam::create(const state::NewWindow& wanted) {
  WindowOptions options;
  options.label = wanted.label;
  options.page = page;
  options.title = wanted.title;
  options.width = wanted.width;
  options.height = wanted.height;
  options.min_width = wanted.min_width;
  options.min_height = wanted.min_height;
  options.bridge = bridge;
  options.init_script = wanted.init_script;
  options.related = related;
  // An absent position or size stays unset, which leaves the window to its logical width and
  // height and the default placement.
  if (wanted.area_position)
    options.area_position = {to_int(wanted.area_position->x), to_int(wanted.area_position->y)};
  if (wanted.area_size)
    options.area_size = {to_int(wanted.area_size->width), to_int(wanted.area_size->height)};
  options.transparent = wanted.transparent;
  options.decorated = wanted.decorated;
  options.resizable = wanted.resizable;
  options.keep_above = wanted.keep_above;
  options.skip_taskbar = wanted.skip_taskbar;
  options.focus_on_map = wanted.focus_on_map;
  options.visible = wanted.visible;
  auto opened = app_.open_window(options);
  // A label already in use is the one failure `open_window` reports, so the message can name it
  // outright.
  if (!opened) return fail("a window labelled " + wanted.label + " already exists");
  return varnell_core::ok_status();
}

Status<> DesktopWindowsSeam::unminimise(std::string_view label) {
  return window_step(app_, label, [](WebWindow& w) { w.unminimise(); });
}
Status<> DesktopWindowsSeam::show(std::string_view label) {
  return window_step(app_, label, [](WebWindow& w) { w.show(); });
}
Status<> DesktopWindowsSeam::hide(std::string_view label) {
  return window_step(app_, label, [](WebWindow& w) { w.hide(); });
}
Status<> DesktopWindowsSeam::set_input_passthrough(std::string_view label, bool on) {
  return window_step(app_, label, [on](WebWindow& w) { w.set_input_passthrough(on); });
}
Status<> DesktopWindowsSeam::set_keep_above(std::string_view label, bool on) {
  return window_step(app_, label, [on](WebWindow& w) { w.set_keep_above(on); });
}
Status<> DesktopWindowsSeam::focus(std::string_view label) {
  return window_step(app_, label, [](WebWindow& w) { w.focus(); });
}
Status<> DesktopWindowsSeam::set_fullscreen(std::string_view label, bool on) {
  return window_step(app_, label, [on](WebWindow& w) { w.set_fullscreen(on); });
}
// An error says that the window or the loop is gone; a false value says that the window is there
// and not full screen.
Result<bool> DesktopWindowsSeam::is_fullscreen(std::string_view label) {
  return on_window<bool>(app_, label, [](WebWindow& w) { return Result<bool>(w.is_fullscreen()); });
}
Result<bool> DesktopWindowsSeam::is_maximised(std::string_view label) {
  return on_window<bool>(app_, label, [](WebWindow& w) { return Result<bool>(w.is_maximised()); });
}
Status<> DesktopWindowsSeam::maximise(std::string_view label) {
  return window_step(app_, label, [](WebWindow& w) { w.maximise(); });
}
Status<> DesktopWindowsSeam::unmaximise(std::string_view label) {
  return window_step(app_, label, [](WebWindow& w) { w.unmaximise(); });
}
Status<> DesktopWindowsSeam::set_decorations(std::string_view label, bool on) {
  return window_step(app_, label, [on](WebWindow& w) { w.set_decorations(on); });
}
// Given in physical pixels, as the monitor records are, so the two can be compared directly.
Result<state::Point> DesktopWindowsSeam::outer_position(std::string_view label) {
  return on_window<state::Point>(app_, label, [](WebWindow& w) {
    const auto [x, y] = w.outer_position();
    return Result<state::Point>(state::Point{x, y});
  });
}
Result<state::Size> DesktopWindowsSeam::inner_size(std::string_view label) {
  return on_window<state::Size>(app_, label, [](WebWindow& w) {
    const auto [width, height] = w.inner_size();
    return Result<state::Size>(state::Size{width, height});
  });
}
Status<> DesktopWindowsSeam::set_position(std::string_view label, state::Point at) {
  return window_step(app_, label, [at](WebWindow& w) {
    w.move_to(static_cast<int>(at.x), static_cast<int>(at.y));
  });
}
Status<> DesktopWindowsSeam::set_size(std::string_view label, state::Size size) {
  // Checked before the hop to the GUI thread, so a bad size is reported even when the label is not
  // open. It also makes the casts below lossless: 800 × 600 passes, while a width of 0 or of
  // 2147483648 is refused.
  if (size.width <= 0 || size.height <= 0 || size.width > INT32_MAX || size.height > INT32_MAX)
    return fail("invalid window size");
  return window_step(app_, label, [size](WebWindow& w) {
    w.resize_to(static_cast<int>(size.width), static_cast<int>(size.height));
  });
}

// Reads the monitors on the GUI thread and copies them into records, as the display owns the
// monitor objects. No display is an error here, not an empty list.
Result<std::vector<state::Monitor>> DesktopMonitorSource::available() {
  return on_gui<std::vector<state::Monitor>>(app_, [] {
    std::vector<state::Monitor> monitors;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return Result<std::vector<state::Monitor>>(fail(std::string(kNoDisplay)));
    const int n = gdk_display_get_n_monitors(display);
    for (int i = 0; i < n; ++i)
      if (GdkMonitor* m = gdk_display_get_monitor(display, i))
        monitors.push_back(monitor_record(m));
    return Result<std::vector<state::Monitor>>(std::move(monitors));
  });
}

// No display and no primary monitor both give an empty optional as a success, so callers must be
// ready for none; a display need not name a primary monitor.
Result<std::optional<state::Monitor>> DesktopMonitorSource::primary() {
  return on_gui<std::optional<state::Monitor>>(app_, [] {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* m = display ? gdk_display_get_primary_monitor(display) : nullptr;
    return Result<std::optional<state::Monitor>>(
        m ? std::optional<state::Monitor>(monitor_record(m)) : std::nullopt);
  });
}

std::optional<state::Monitor> DesktopMonitorSource::current(std::string_view label) {
  auto found = on_gui<std::optional<state::Monitor>>(
      app_, [this, label = std::string(label)]() -> Result<std::optional<state::Monitor>> {
        WebWindow* window = app_.window(label);
        GtkWidget* widget = window ? toplevel_of(*window) : nullptr;
        // A widget has no GDK window until it is realised, so a window that is open but not yet
        // realised has no current monitor.
        GdkWindow* gdk = widget ? gtk_widget_get_window(widget) : nullptr;
        GdkDisplay* display = gdk_display_get_default();
        if (!gdk || !display) return std::optional<state::Monitor>();
        GdkMonitor* m = gdk_display_get_monitor_at_window(display, gdk);
        if (!m) return std::optional<state::Monitor>();
        return std::optional<state::Monitor>(monitor_record(m));
      });
  // The result wraps an optional, and both kinds of absence become one: a failed hop, a label that
  // is not open and an unknown monitor all answer none.
  return found ? *found : std::nullopt;
}

}  // namespace varnell_app::desktop
