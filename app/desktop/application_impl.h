#pragma once

// What this folder's sources share of the application; the toolkit's types by name only.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "app/desktop/desktop.h"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _GtkWidget GtkWidget;

namespace varnell_app::desktop {

struct Application::Impl {
  ApplicationOptions options;
  WebKitWebContext* context = nullptr;
  BridgeHandler bridge;
  CloseHandler close;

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

  // Called by a window whose widget is gone (GUI thread).
  void window_gone(const std::string& label);
};

// Builds the window of `window_options` (web_window.cpp).
std::unique_ptr<WebWindow> make_web_window(Application& app, const WindowOptions& window_options);

}  // namespace varnell_app::desktop
