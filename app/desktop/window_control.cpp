/*
 * Moves, sizes and shows a WebWindow and keeps its normal geometry for the saved window state.
 * Callers use physical pixels while GTK and the store use logical ones, so sizes and positions are
 * converted by the scale factor on the way. The state and configure signals update the
 * WindowTrack, which decides whether a geometry counts as normal. A requested size is remembered
 * there, and one timer for the whole application repeats the request until the window has it or
 * the attempts run out. After the window is gone the methods do nothing or return neutral values.
 */
#include <gtk/gtk.h>

#include "app/desktop/application_impl.h"
#include "app/desktop/desktop.h"
#include "app/desktop/window_state.h"

namespace varnell_app::desktop {

namespace {

GtkWindow* gtk_of(const WebWindow& window) {
  GtkWidget* widget = toplevel_of(window);
  return widget ? GTK_WINDOW(widget) : nullptr;
}

// The window's normal geometry, kept while it is neither full screen, maximised nor
// undecorated (the borderless mode removes the decorations).
constexpr std::int64_t kAskedSizeWaitUs = 1'000'000;

// Called on each configure event. After a request for 800 × 600, an event still reporting 640 ×
// 480 is ignored for up to 1 s, so the old size does not overwrite the requested one in the store.
// After that second the real size is accepted, whatever it is.
void keep_normal_geometry(WebWindow& window) {
  WindowTrack& track = track_of(window);
  auto store = application_of(window).window_state();
  GtkWindow* gtk = gtk_of(window);
  if (!store || !gtk || track.fullscreen || track.maximised || !track.decorated) return;
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(gtk, &x, &y);
  gtk_window_get_size(gtk, &width, &height);
  if (track.asked_size) {
    const bool waiting = g_get_monotonic_time() - track.asked_at_us < kAskedSizeWaitUs;
    if (*track.asked_size != std::make_pair(width, height) && waiting) return;
    // The wait is over, by a match or by time; this also ends the repeated requests for this
    // window.
    track.asked_size.reset();
  }
  store->track_geometry(window.label(), x, y, width, height);
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto& window = *static_cast<WebWindow*>(data);
  WindowTrack& track = track_of(window);
  // Only a bit in changed_mask is news; the other bits of new_window_state merely repeat the
  // present state.
  if (event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN)
    track.fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  if (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) {
    track.maximised = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    if (auto store = application_of(window).window_state())
      store->track_maximised(window.label(), track.maximised);
  }
  return FALSE;
}

gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
  keep_normal_geometry(*static_cast<WebWindow*>(data));
  return FALSE;
}

// Five repeats at least 150 ms apart take 750 ms or more, which fits into the 1 s wait when the
// ticks come on time.
constexpr int kMaxAskAgain = 5;
constexpr std::int64_t kAskAgainAfterUs = 150'000;
constexpr unsigned kSizeWatchMs = 50;

// Whether the window still waits for its asked size (asked again when due).
bool ask_again_when_due(WebWindow& window, std::int64_t now) {
  WindowTrack& track = track_of(window);
  GtkWindow* gtk = gtk_of(window);
  if (!gtk || !track.asked_size) return false;
  int width = 0, height = 0;
  gtk_window_get_size(gtk, &width, &height);
  // Stops on a match, after 1 s or after five repeats. asked_size is left set here;
  // keep_normal_geometry clears it.
  if (std::make_pair(width, height) == *track.asked_size ||
      now - track.asked_at_us >= kAskedSizeWaitUs || track.asked_again >= kMaxAskAgain)
    return false;
  if (now - track.last_ask_us >= kAskAgainAfterUs) {
    ++track.asked_again;
    track.last_ask_us = now;
    gtk_window_resize(gtk, track.asked_size->first, track.asked_size->second);
    // The toolkit drops a request equal to one it still counts as pending: the window itself
    // is asked too.
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(gtk)))
      gdk_window_resize(gdk, track.asked_size->first, track.asked_size->second);
  }
  return true;
}

gboolean size_watch_tick(gpointer data) {
  auto& app = *static_cast<Application*>(data);
  const std::int64_t now = g_get_monotonic_time();
  // The call stands before the "or" so that each window is asked; the other way round, the first
  // waiting window would keep the later ones from being asked again.
  bool waiting = false;
  for (const std::string& label : app.labels())
    if (WebWindow* window = app.window(label))
      waiting = ask_again_when_due(*window, now) || waiting;
  if (waiting) return G_SOURCE_CONTINUE;
  // Set to 0 before the source goes, so that the next resize_to starts a new timer.
  app.impl().size_watch = 0;
  return G_SOURCE_REMOVE;
}

}  // namespace

// A nonzero id means that the timer runs; it looks at the windows afresh on each tick, so a second
// one is not needed.
void watch_asked_sizes(Application& app) {
  if (app.impl().size_watch == 0)
    app.impl().size_watch = g_timeout_add(kSizeWatchMs, size_watch_tick, &app);
}

// The handlers receive the WebWindow itself, not its Impl, so it must already be at its final
// address and have its widget.
void connect_window_tracking(WebWindow& window) {
  GtkWidget* widget = toplevel_of(window);
  g_signal_connect(widget, "window-state-event", G_CALLBACK(on_window_state), &window);
  g_signal_connect(widget, "configure-event", G_CALLBACK(on_configure), &window);
}

void WebWindow::present() {
  unminimise();
  show();
  focus();
}

void WebWindow::unminimise() {
  if (auto* gtk = gtk_of(*this)) gtk_window_deiconify(gtk);
}

void WebWindow::show() {
  if (auto* widget = toplevel_of(*this)) gtk_widget_show(widget);
}

void WebWindow::hide() {
  if (auto* widget = toplevel_of(*this)) gtk_widget_hide(widget);
}

void WebWindow::set_input_passthrough(bool on) {
  GtkWidget* widget = toplevel_of(*this);
  if (!widget) return;
  // The widget keeps the shape and sets it again whenever its X window is made anew.
  if (on) {
    cairo_region_t* none = cairo_region_create();
    gtk_widget_input_shape_combine_region(widget, none);
    cairo_region_destroy(none);
  } else {
    gtk_widget_input_shape_combine_region(widget, nullptr);
  }
}

void WebWindow::set_keep_above(bool on) {
  if (auto* gtk = gtk_of(*this)) gtk_window_set_keep_above(gtk, on ? TRUE : FALSE);
}

void WebWindow::focus() {
  if (auto* gtk = gtk_of(*this)) gtk_window_present(gtk);
}

void WebWindow::set_fullscreen(bool on) {
  GtkWindow* gtk = gtk_of(*this);
  if (!gtk) return;
  // Noted before the window manager answers, so that configure events on the way into full screen
  // are not saved as the normal geometry. on_window_state later sets what really happened.
  track_of(*this).fullscreen = on;
  if (on) {
    gtk_window_fullscreen(gtk);
  } else {
    gtk_window_unfullscreen(gtk);
  }
}

bool WebWindow::is_fullscreen() const { return track_of(*this).fullscreen; }
bool WebWindow::is_maximised() const { return track_of(*this).maximised; }

void WebWindow::maximise() {
  // The maximised flag is not set here; it follows from the window-state event.
  if (auto* gtk = gtk_of(*this)) gtk_window_maximize(gtk);
}

void WebWindow::unmaximise() {
  if (auto* gtk = gtk_of(*this)) gtk_window_unmaximize(gtk);
}

void WebWindow::set_decorations(bool on) {
  GtkWindow* gtk = gtk_of(*this);
  if (!gtk) return;
  // on_window_state does not follow decorations, so this flag is kept by hand, and set before the
  // change that may bring a configure event.
  track_of(*this).decorated = on;
  gtk_window_set_decorated(gtk, on ? TRUE : FALSE);
}

// At least 1, also when the window is gone, because callers divide by it.
int WebWindow::scale_factor() const {
  GtkWidget* widget = toplevel_of(*this);
  return widget ? std::max(1, gtk_widget_get_scale_factor(widget)) : 1;
}

std::pair<int, int> WebWindow::outer_position() const {
  int x = 0, y = 0;
  if (auto* gtk = gtk_of(*this)) gtk_window_get_position(gtk, &x, &y);
  // From logical to physical: (100, 50) at scale 2 gives (200, 100). A window that is gone gives
  // (0, 0).
  return {x * scale_factor(), y * scale_factor()};
}

std::pair<int, int> WebWindow::inner_size() const {
  int width = 0, height = 0;
  if (auto* gtk = gtk_of(*this)) gtk_window_get_size(gtk, &width, &height);
  return {width * scale_factor(), height * scale_factor()};
}

// An asked-for position or size is the normal geometry at once when the window is normal:
// the window manager's answer may come after the window state is saved.
void WebWindow::move_to(int x, int y) {
  GtkWindow* gtk = gtk_of(*this);
  if (!gtk) return;
  const int scale = scale_factor();
  // Whole logical pixels only: x = 201 at scale 2 asks for 100, and outer_position then reports
  // 200.
  gtk_window_move(gtk, x / scale, y / scale);
  const WindowTrack& track = track_of(*this);
  auto store = application_of(*this).window_state();
  if (!store || track.fullscreen || track.maximised || !track.decorated) return;
  int width = 0, height = 0;
  gtk_window_get_size(gtk, &width, &height);
  store->track_geometry(label(), x / scale, y / scale, width, height);
}

void WebWindow::resize_to(int width, int height) {
  GtkWindow* gtk = gtk_of(*this);
  if (!gtk || width <= 0 || height <= 0) return;
  const int scale = scale_factor();
  gtk_window_resize(gtk, width / scale, height / scale);
  WindowTrack& track = track_of(*this);
  // Kept in logical pixels, as gtk_window_get_size reports them; the comparison in the watch
  // depends on that. The counters start afresh, so a new request replaces an older one with its
  // full wait.
  track.asked_size = std::make_pair(width / scale, height / scale);
  track.asked_at_us = g_get_monotonic_time();
  track.last_ask_us = track.asked_at_us;
  track.asked_again = 0;
  watch_asked_sizes(application_of(*this));
  auto store = application_of(*this).window_state();
  if (!store || track.fullscreen || track.maximised || !track.decorated) return;
  int x = 0, y = 0;
  gtk_window_get_position(gtk, &x, &y);
  // The stored position is preferred: move_to may just have saved a requested one that GTK does
  // not report yet. The current position serves only when nothing is stored.
  if (auto saved = store->saved(label())) {
    x = saved->x;
    y = saved->y;
  }
  store->track_geometry(label(), x, y, width / scale, height / scale);
}

}  // namespace varnell_app::desktop
