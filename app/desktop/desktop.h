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

#include "app/desktop/state_registry.h"
#include "app/lib/state/event_channel.h"
#include "base/result.h"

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
  bool bridge = false;  // the page gets window.__VARNELL_IPC__
};

class WebWindow;

// The answer to one bridge message: the value's JSON text, or the error text the page's
// promise is rejected with. Callable once, from any thread.
using BridgeReply = std::function<void(varnell_core::Result<std::string> answer)>;
// One message of a page (its text as the page posted it); on the GUI thread.
using BridgeHandler = std::function<void(WebWindow& window, std::string text, BridgeReply reply)>;
// A close request of the window `label` (its close button, or `WebWindow::close`): true lets
// it close. On the GUI thread.
using CloseHandler = std::function<bool(const std::string& label)>;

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

  StateRegistry& states() { return states_; }

  void set_bridge_handler(BridgeHandler handler);
  void set_close_handler(CloseHandler handler);

  // A new window with a label no open window has ("a window with this label exists").
  varnell_core::Result<WebWindow*> open_window(const WindowOptions& window_options);
  WebWindow* window(std::string_view label);

  std::vector<std::string> labels() const;
  bool exists(std::string_view label) const;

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
  StateRegistry states_;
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
  std::shared_ptr<varnell_app_lib::state::EventChannel> channel(std::int64_t id);

  // A close request as the close button makes it (the close handler decides).
  void close();
  void destroy();

  // Awaits EXPR in the page; the JSON text of its value, or the error's text.
  void evaluate(std::string expression,
                std::function<void(varnell_core::Result<std::string>)> done);
  // A PNG of the visible view; its width and height.
  void screenshot(std::filesystem::path file,
                  std::function<void(varnell_core::Result<std::pair<int, int>>)> done);
  // Called once, when the page has loaded and drawn its first frame.
  void on_first_paint(std::function<void()> done);

  struct Impl;

 private:
  friend std::unique_ptr<WebWindow> make_web_window(Application& app,
                                                    const WindowOptions& window_options);
  explicit WebWindow(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The bridge's page script: window.__VARNELL_IPC__ with invoke(cmd, args) and Channel.
std::string_view bridge_script();

}  // namespace varnell_app::desktop
