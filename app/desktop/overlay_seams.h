#pragma once

// The game overlay's shortcut layer and timers on this toolkit. Plain C++: the toolkit's
// headers stay in the source.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "app/desktop/desktop.h"
#include "app/desktop/global_shortcuts.h"
#include "app/overlay/overlay_seams.h"

namespace varnell_app::desktop {

// Registrations through `shortcuts`, each carried out on the GUI thread while the caller
// waits (at once on the GUI thread itself); a loop that has ended fails every registration.
// Both objects outlive it.
class DesktopShortcuts final : public varnell_app::overlay::ShortcutSeam {
 public:
  DesktopShortcuts(Application& app, GlobalShortcuts& shortcuts)
      : app_(app), shortcuts_(shortcuts) {}
  bool register_shortcut(const varnell_app::overlay::Shortcut& shortcut) override;
  void unregister_shortcut(const varnell_app::overlay::Shortcut& shortcut) override;

 private:
  Application& app_;
  GlobalShortcuts& shortcuts_;
};

// One GLib timeout per timer on the GUI thread's main context; the destructor removes every
// one that has not fired (it runs on the GUI thread, after the loop).
class DesktopTimers final : public varnell_app::overlay::TimerSeam {
 public:
  DesktopTimers();
  ~DesktopTimers() override;
  DesktopTimers(const DesktopTimers&) = delete;
  DesktopTimers& operator=(const DesktopTimers&) = delete;
  void start(std::chrono::milliseconds after, std::function<void()> fired) override;
  // Removes every timeout that has not fired; later starts still work.
  void cancel_all();

  struct Pending;

 private:
  std::shared_ptr<Pending> pending_;
};

}  // namespace varnell_app::desktop
