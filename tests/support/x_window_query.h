#pragma once

// Reading other clients' X windows from a gui test or benchmark on GDK's display: a window by
// its title and whether it is viewable, each read under a GDK error trap (a window may go
// while it is read, the window manager's own among them). Include it last: the X headers
// define macros (Status, None) that other headers use as names.

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <string_view>

namespace varnell_test {

class XErrorTrap {
 public:
  XErrorTrap() { gdk_x11_display_error_trap_push(gdk_display_get_default()); }
  ~XErrorTrap() { gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default()); }
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;
};

// The X window titled `name` at or below `under`, or 0.
inline Window find_named_window(Display* x, Window under, std::string_view name) {
  XErrorTrap trap;
  char* own = nullptr;
  if (XFetchName(x, under, &own) && own) {
    const bool found = name == own;
    XFree(own);
    if (found) return under;
  }
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(x, under, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) found = find_named_window(x, children[i], name);
  if (children) XFree(children);
  return found;
}

inline bool window_viewable(Display* x, Window w) {
  XErrorTrap trap;
  XWindowAttributes a{};
  return w && XGetWindowAttributes(x, w, &a) && a.map_state == IsViewable;
}

}  // namespace varnell_test
