#pragma once

// What this folder's sources share of the application; the toolkit's types by name only.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "app/desktop/desktop.h"
#include "app/desktop/web_rendering.h"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _GtkWidget GtkWidget;

namespace varnell_app::desktop {

// The log target of this layer's lines.
inline constexpr std::string_view kDesktopLog = "varnell_app::desktop";

struct Application::Impl {
  ApplicationOptions options;
  WebKitWebContext* context = nullptr;
  BridgeHandler bridge;
  CloseHandler close;
  WebProcessHandler web_process;
  WebRendering rendering = WebRendering::Gpu;  // chosen once, at create
  std::string rendering_reason;                // for the log, until the first window opens

  // The GUI thread's queue of posted jobs, drained by one idle source at a time.
  std::mutex post_mutex;
  std::deque<std::function<void()>> posted;
  bool drain_scheduled = false;
  bool ended = false;

  // Open windows by label; the pointers are used on the GUI thread only.
  mutable std::mutex windows_mutex;
  std::map<std::string, std::unique_ptr<WebWindow>, std::less<>> windows;
  bool opened_any = false;
  bool running = false;

  std::shared_ptr<WindowStateStore> window_state;
  std::thread::id gui_thread;
  unsigned size_watch = 0;  // the timer that asks again for sizes not given yet

  // Called by a window whose widget is gone (GUI thread).
  void window_gone(const std::string& label);
};

// What a window's controls track of the window manager's answers (GUI thread).
struct WindowTrack {
  bool fullscreen = false;
  bool maximised = false;
  bool decorated = true;
  // A size asked for and not yet seen: configure events of the size before it are passed over
  // for up to a second.
  std::optional<std::pair<int, int>> asked_size;
  std::int64_t asked_at_us = 0;
  std::int64_t last_ask_us = 0;
  int asked_again = 0;  // times the size was asked for again meanwhile
};

GtkWidget* toplevel_of(const WebWindow& window);
WindowTrack& track_of(WebWindow& window);
const WindowTrack& track_of(const WebWindow& window);
Application& application_of(WebWindow& window);
// Connects the window-state and configure signals that keep the track and the store
// (window_control.cpp).
void connect_window_tracking(WebWindow& window);
// Starts the timer that asks again for a size the window manager has not given (a request
// that came while an earlier one still settled can be lost), unless it runs.
void watch_asked_sizes(Application& app);

// A new window's default size and position on its monitor, and a saved geometry fitted to
// today's monitors (window_placement.cpp).
void place_new_window(GtkWidget* window, int width, int height);
void place_saved_window(GtkWidget* window, int x, int y, int width, int height);
// A window of a fixed area (the game overlay's): WindowOptions' area or its logical size
// (web_window.cpp).
void place_fixed_window(GtkWidget* window, const WindowOptions& window_options);

// Builds the window of `window_options` (web_window.cpp).
std::unique_ptr<WebWindow> make_web_window(Application& app, const WindowOptions& window_options);

}  // namespace varnell_app::desktop
