#pragma once

// System-wide keyboard shortcuts: each combination grabbed on the X display's root window
// (with the NumLock and CapsLock variants, so that either lock leaves it working), its
// presses and releases handed to one handler on the GUI thread. The display's auto-repeat is
// detectable: a held combination repeats its press without releases between. A release counts
// for the combination whose key was pressed, whatever modifiers are still held by then.
// Without an X11 display
// (Wayland) every registration fails, logged once: "global shortcuts need an X11 display".
// GUI thread only; made after Application::create.

#include <functional>
#include <memory>
#include <vector>

#include "app/overlay/shortcut.h"

namespace varnell_app::desktop {

class GlobalShortcuts {
 public:
  using Handler = std::function<void(const overlay::Shortcut&, overlay::ShortcutState)>;
  explicit GlobalShortcuts(Handler handler);
  ~GlobalShortcuts();
  GlobalShortcuts(const GlobalShortcuts&) = delete;
  GlobalShortcuts& operator=(const GlobalShortcuts&) = delete;

  // False when the key has no key code on this display, another program holds the
  // combination, or the display is not X11.
  bool register_shortcut(const overlay::Shortcut& shortcut);
  void unregister_shortcut(const overlay::Shortcut& shortcut);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace varnell_app::desktop
