/*
 * Turns system-wide key combinations into pressed and released calls on one handler. The
 * constructor hooks filter_keys into GDK's event stream, registering grabs a combination on the
 * root window and adds it to grabs, and the filter matches each press against that table. A
 * matched press is kept in down, which is where its release later finds the combination. Without
 * an X11 display Impl::display stays null, and the other methods test that before touching Xlib.
 */
#include "app/desktop/global_shortcuts.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "app/desktop/desktop.h"
#include "log/log.h"

// Last: the X headers define macros (Status, None) that the headers above use as names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace varnell_app::desktop {

namespace {

constexpr std::string_view kLogTarget = "varnell_app::desktop";

// Control with Shift gives 4 | 1 = 5. Alt and Super are taken to sit on Mod1 and Mod4, their
// customary places, while NumLock's bit is looked up.
unsigned x_modifiers(std::uint32_t modifiers) {
  unsigned mask = 0;
  if (modifiers & overlay::kShift) mask |= ShiftMask;
  if (modifiers & overlay::kControl) mask |= ControlMask;
  if (modifiers & overlay::kAlt) mask |= Mod1Mask;
  if (modifiers & overlay::kSuper) mask |= Mod4Mask;
  return mask;
}

// The modifier bit NumLock sits on in this display's keymap (usually Mod2).
unsigned num_lock_mask(Display* display) {
  unsigned mask = 0;
  XModifierKeymap* map = XGetModifierMapping(display);
  if (!map) return Mod2Mask;
  const KeyCode num_lock = XKeysymToKeycode(display, XK_Num_Lock);
  // The map is eight rows of max_keypermod key codes, with zero in unused slots. NumLock found in
  // row 4 gives 1 << 4 = 16, which is Mod2Mask. A key code of 0 means the keymap has no NumLock,
  // and without the test for it the empty slots would match.
  for (int modifier = 0; modifier < 8; ++modifier)
    for (int k = 0; k < map->max_keypermod; ++k)
      if (num_lock != 0 && map->modifiermap[modifier * map->max_keypermod + k] == num_lock)
        mask = 1u << modifier;
  XFreeModifiermap(map);
  return mask;
}

}  // namespace

struct GlobalShortcuts::Impl {
  Handler handler;
  Display* display = nullptr;  // none without X11
  Window root = 0;
  unsigned num_lock = 0;
  struct Grab {
    overlay::Shortcut shortcut;
    KeyCode code;
    unsigned mask;
  };
  std::vector<Grab> grabs;
  // The combination of each grabbed key now down, by key code: its release is reported for it
  // even when a modifier went up first.
  std::vector<std::pair<KeyCode, overlay::Shortcut>> down;

  // X matches a grab's modifiers exactly, so each lock state needs a grab of its own. With NumLock
  // on 16 and CapsLock on 2, mask 5 becomes 5, 7, 21 and 23.
  std::vector<unsigned> variants(unsigned mask) const {
    return {mask, mask | LockMask, mask | num_lock, mask | LockMask | num_lock};
  }
};

namespace {

GdkFilterReturn filter_keys(GdkXEvent* native, GdkEvent*, gpointer data) {
  auto& impl = *static_cast<GlobalShortcuts::Impl*>(data);
  auto* event = static_cast<XEvent*>(native);
  if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
  // The grabs are made with owner_events False, so their events name the root window; keys typed
  // into the program's own windows pass through untouched.
  if (event->xkey.window != impl.root) return GDK_FILTER_CONTINUE;
  const auto code = static_cast<KeyCode>(event->xkey.keycode);
  if (event->type == KeyRelease) {
    for (auto it = impl.down.begin(); it != impl.down.end(); ++it) {
      if (it->first != code) continue;
      // Copied because the erase destroys the entry, which has to be gone before the handler runs.
      const overlay::Shortcut shortcut = it->second;
      impl.down.erase(it);
      impl.handler(shortcut, overlay::ShortcutState::Released);
      return GDK_FILTER_REMOVE;
    }
    return GDK_FILTER_CONTINUE;
  }
  // Takes the lock bits back out, so that one table entry serves all four variants: state 23 with
  // NumLock on 16 becomes 5 again.
  const unsigned mask = event->xkey.state & ~(LockMask | impl.num_lock);
  for (const auto& grab : impl.grabs) {
    if (grab.code != code || grab.mask != mask) continue;
    // A held key calls the handler again on each repeat but keeps a single entry in down, so one
    // release clears it.
    const bool repeat = std::any_of(impl.down.begin(), impl.down.end(),
                                    [code](const auto& d) { return d.first == code; });
    if (!repeat) impl.down.emplace_back(code, grab.shortcut);
    impl.handler(grab.shortcut, overlay::ShortcutState::Pressed);
    return GDK_FILTER_REMOVE;
  }
  return GDK_FILTER_CONTINUE;
}

}  // namespace

GlobalShortcuts::GlobalShortcuts(Handler handler) : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
  GdkDisplay* display = gdk_display_get_default();
  // Leaves display null and no filter installed; the destructor relies on the same test to skip
  // its clean-up.
  if (!display || !GDK_IS_X11_DISPLAY(display)) return;
  impl_->display = GDK_DISPLAY_XDISPLAY(display);
  impl_->root = DefaultRootWindow(impl_->display);
  impl_->num_lock = num_lock_mask(impl_->display);
  // GDK asks for it too; asked here so that a held combination never sends the handler
  // release-press pairs, whoever opened the display.
  Bool detectable = False;
  XkbSetDetectableAutoRepeat(impl_->display, True, &detectable);
  // A null window makes the filter see the events of all windows. GDK keeps the bare Impl pointer,
  // so the destructor must remove the filter before impl_ is freed.
  gdk_window_add_filter(nullptr, filter_keys, impl_.get());
}

GlobalShortcuts::~GlobalShortcuts() {
  if (!impl_->display) return;
  while (!impl_->grabs.empty()) unregister_shortcut(impl_->grabs.back().shortcut);
  gdk_window_remove_filter(nullptr, filter_keys, impl_.get());
}

bool GlobalShortcuts::register_shortcut(const overlay::Shortcut& shortcut) {
  if (!impl_->display) {
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true)) varnell_core::log::warn(kLogTarget, kNoShortcutsOnWayland);
    return false;
  }
  const KeyCode code = XKeysymToKeycode(impl_->display, shortcut.key);
  if (code == 0) return false;
  const unsigned mask = x_modifiers(shortcut.modifiers);
  GdkDisplay* display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(display);
  for (const unsigned variant : impl_->variants(mask))
    XGrabKey(impl_->display, code, variant, impl_->root, False, GrabModeAsync, GrabModeAsync);
  // X errors arrive asynchronously. The sync makes the server answer the grabs while the trap is
  // still in place, so a combination held by another client shows up in the pop below.
  XSync(impl_->display, False);
  if (gdk_x11_display_error_trap_pop(display) != 0) {
    // Some of the four variants may have been grabbed before one failed, so all are released;
    // errors from that are of no interest.
    gdk_x11_display_error_trap_push(display);
    for (const unsigned variant : impl_->variants(mask))
      XUngrabKey(impl_->display, code, variant, impl_->root);
    XSync(impl_->display, False);
    gdk_x11_display_error_trap_pop_ignored(display);
    return false;
  }
  impl_->grabs.push_back({shortcut, code, mask});
  return true;
}

void GlobalShortcuts::unregister_shortcut(const overlay::Shortcut& shortcut) {
  if (!impl_->display) return;
  for (auto it = impl_->grabs.begin(); it != impl_->grabs.end(); ++it) {
    if (!(it->shortcut == shortcut)) continue;
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    for (const unsigned variant : impl_->variants(it->mask))
      XUngrabKey(impl_->display, it->code, variant, impl_->root);
    XSync(impl_->display, False);
    gdk_x11_display_error_trap_pop_ignored(display);
    // Must come before the erase from grabs: the destructor passes a reference to the shortcut
    // inside that very entry. A key still held is forgotten here, so its release is not reported.
    std::erase_if(impl_->down, [&](const auto& d) { return d.second == shortcut; });
    impl_->grabs.erase(it);
    return;
  }
}

}  // namespace varnell_app::desktop
