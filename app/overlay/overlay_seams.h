#pragma once

// What the game overlay asks of the platform besides its windows and monitors: the global
// shortcut layer and a timer. The desktop program implements both on the GUI thread
// (app/desktop/); tests use a recording shortcut layer and a manual timer.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/lib/state/windows_seam.h"
#include "app/overlay/shortcut.h"

namespace varnell_app::overlay {

// Registers and unregisters system-wide combinations. Each call is carried out on the GUI
// thread and waits for its answer; any thread.
class ShortcutSeam {
 public:
  virtual ~ShortcutSeam() = default;
  // False when the combination cannot be had (another program holds it, no X11 display).
  virtual bool register_shortcut(const Shortcut& shortcut) = 0;
  virtual void unregister_shortcut(const Shortcut& shortcut) = 0;
};

// One-shot timers. `fired` runs once, `after` from now, on the timer's own thread (the GUI
// thread for the desktop's), unless the timers are dropped first. Dropping them (the seam's
// destructor) cancels every one still waiting. Any thread.
class TimerSeam {
 public:
  virtual ~TimerSeam() = default;
  virtual void start(std::chrono::milliseconds after, std::function<void()> fired) = 0;
};

// One overlay event text ({"t":"overlay","d":…}) for every subscribed app window.
using OverlayEventSink = std::function<void(const std::string& text)>;

// Everything the game overlay works through; a missing seam makes its part a no-op (no
// window, no monitor, every registration failing, no safety limit, no event).
struct OverlaySeams {
  std::shared_ptr<varnell_app::lib::state::WindowsSeam> windows;
  std::shared_ptr<varnell_app::lib::state::MonitorSource> monitors;
  std::shared_ptr<ShortcutSeam> shortcuts;
  std::shared_ptr<TimerSeam> timers;
  OverlayEventSink events;
};

}  // namespace varnell_app::overlay
