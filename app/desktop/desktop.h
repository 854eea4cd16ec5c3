#pragma once

// The program's own thin layer over the window toolkit (GTK 3 and WebKitGTK): the
// application with its managed states, its GUI event loop and its windows by label, and the
// web-view windows whose pages reach the shell through one script message handler. The
// toolkit's headers stay in this folder's sources; everything here is plain C++.
//
// Threads: `Application::create`, `run`, window creation and every `WebWindow` operation
// belong to the GUI thread (the one that created the application); `post`, `labels`,
// `exists` and the event channels may be called from any thread.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/lib/state/event_channel.h"
#include "app/lib/states/state_registry.h"
#include "base/result.h"

typedef struct _GtkWidget GtkWidget;

namespace varnell_app::desktop {

// Every page of a web view lives below this address; navigation anywhere else is refused.
inline constexpr std::string_view kSchemeName = "varnell";
inline constexpr std::string_view kPageOrigin = "varnell://localhost/";
// The script message handler the bridge posts to.
inline constexpr std::string_view kMessageHandler = "varnell";

inline constexpr std::string_view kLoopEnded = "the event loop has ended";
inline constexpr std::string_view kNoDisplay = "cannot open display";
inline constexpr std::string_view kNoSuchAsset = "no such asset";
inline constexpr std::string_view kNoShortcutsOnWayland = "global shortcuts need an X11 display";

struct WindowOptions {
  std::string label;
  std::string page = "index.html";  // below kPageOrigin, with any query
  std::string title;
  int width = 800, height = 600;
  int min_width = 0, min_height = 0;
  bool bridge = false;      // the page gets window.__VARNELL_IPC__
  std::string init_script;  // run in the main frame before every other script, when set
  std::string related;      // an open window whose web process the page shares, when set
  // The inner area's position and size in physical pixels, divided by the new window's scale
  // factor; none: width × height and the default placement.
  std::optional<std::pair<int, int>> area_position;
  std::optional<std::pair<int, int>> area_size;
  // The game overlay's look: an RGBA visual, an app-painted window and a see-through view
  // background; no frame; a fixed size; above other windows; in no taskbar or pager; not
  // focused when mapped; not shown when made.
  bool transparent = false;
  bool decorated = true;
  bool resizable = true;
  bool keep_above = false;
  bool skip_taskbar = false;
  bool focus_on_map = true;
  bool visible = true;
};

class WebWindow;
class WindowStateStore;
struct WindowTrack;

// The answer to one bridge message: the value's JSON text, or the error text the page's
// promise is rejected with. Callable once, from any thread.
using BridgeReply = std::function<void(varnell_core::Result<std::string> answer)>;
// One message of a page (its text as the page posted it); on the GUI thread.
using BridgeHandler = std::function<void(WebWindow& window, std::string text, BridgeReply reply)>;
// A close request of the window `label` (its close button, or `WebWindow::close`): true lets
// it close. On the GUI thread.
using CloseHandler = std::function<bool(const std::string& label)>;

// A web view's process that ended without being asked to: the window, why ("crashed",
// "exceeded its memory limit") and whether its page is loading again (false after a second
// end within a minute: the window then shows a message with a reload button). GUI thread.
struct WebProcessEnd {
  std::string label;
  std::string reason;
  bool reloaded = false;
};
using WebProcessHandler = std::function<void(const WebProcessEnd& end)>;

struct ApplicationOptions {
  std::filesystem::path web_data_dir;  // the web views' storage ("<data dir>/webview")
  std::string csp;                     // the Content-Security-Policy of every page
  // Answers each scheme request; by default the embedded assets (scheme_asset).
  std::function<varnell_core::Result<std::pair<std::string, std::string>>(std::string_view uri)>
      assets;
};

class Application {
 public:
  // Opens the display and the web context; fails with kNoDisplay.
  static varnell_core::Result<std::unique_ptr<Application>> create(ApplicationOptions options);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  lib::states::StateRegistry& states() { return states_; }

  void set_bridge_handler(BridgeHandler handler);
  void set_close_handler(CloseHandler handler);
  void set_web_process_handler(WebProcessHandler handler);

  // A new window with a label no open window has ("a window with this label exists").
  varnell_core::Result<WebWindow*> open_window(const WindowOptions& window_options);
  WebWindow* window(std::string_view label);

  std::vector<std::string> labels() const;
  bool exists(std::string_view label) const;

  // The window-state service: every window's normal geometry and maximised state are kept
  // there as they change; `restore_window_state` applies what it saved. None: nothing kept.
  void set_window_state(std::shared_ptr<WindowStateStore> store);
  std::shared_ptr<WindowStateStore> window_state() const;
  // GUI thread: the saved size, position and maximised state of `label`, if any.
  void restore_window_state(std::string_view label);

  // Whether the caller runs on the GUI thread.
  bool on_gui_thread() const;

  // Runs `job` on the GUI thread, in the order posted; kLoopEnded once the loop has ended.
  varnell_core::Status<> post(std::function<void()> job);

  // The GUI event loop, until quit() or the last window is gone.
  void run();
  void quit();
  // Runs the loop's pending work until `done` answers true or `limit` has passed; whether
  // it did (tests and tools that wait for a page).
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit);

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  Application();
  lib::states::StateRegistry states_;
  std::unique_ptr<Impl> impl_;
};

// A web-view window. Destroyed by the toolkit when it closes; its event channels then
// answer false.
class WebWindow {
 public:
  ~WebWindow();
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  const std::string& label() const;

  // The event channel the page created with `new Channel()` (its number in the bridge).
  std::shared_ptr<varnell_app::lib::state::EventChannel> channel(std::int64_t id);

  // A close request as the close button makes it (the close handler decides).
  void close();
  void destroy();

  // Awaits EXPR in the page; the JSON text of its value, or the error's text.
  void evaluate(std::string expression,
                std::function<void(varnell_core::Result<std::string>)> done);
  // A PNG of the visible view; its width and height.
  void screenshot(std::filesystem::path file,
                  std::function<void(varnell_core::Result<std::pair<int, int>>)> done);
  // Called once, when the page has loaded and drawn its first frame (at once if it has).
  void on_first_paint(std::function<void()> done);

  // The delete event the window manager's close button sends (the close handler decides).
  void send_delete_event();

  // The window's own controls (window_control.cpp). Positions and sizes are physical pixels:
  // the toolkit's logical ones times the window's scale factor. Full screen, maximised and
  // decorations go through the window manager; the flags answer what was last asked or
  // reported.
  void present();  // restored from minimised, shown and focused
  void unminimise();
  void show();
  void hide();
  void focus();
  // On: an empty input shape, the mouse passes through to the windows below; off: the
  // whole window takes input again.
  void set_input_passthrough(bool on);
  void set_keep_above(bool on);
  void set_fullscreen(bool on);
  bool is_fullscreen() const;
  bool is_maximised() const;
  void maximise();
  void unmaximise();
  void set_decorations(bool on);
  std::pair<int, int> outer_position() const;
  std::pair<int, int> inner_size() const;
  void move_to(int x, int y);
  void resize_to(int width, int height);
  int scale_factor() const;

  struct Impl;

 private:
  friend std::unique_ptr<WebWindow> make_web_window(Application& app,
                                                    const WindowOptions& window_options);
  friend GtkWidget* toplevel_of(const WebWindow& window);
  friend WindowTrack& track_of(WebWindow& window);
  friend const WindowTrack& track_of(const WebWindow& window);
  friend Application& application_of(WebWindow& window);
  explicit WebWindow(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The bridge's page script: window.__VARNELL_IPC__ with invoke(cmd, args) and Channel.
std::string_view bridge_script();

}  // namespace varnell_app::desktop
