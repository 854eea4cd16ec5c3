/*
 * Posts window closing and destruction to the GUI thread and keeps the answers to close requests.
 * answer_close stores an answer under the window's label and take_answer removes it, so each is
 * handed out once; both hold mutex_.
 */
#include "app/startup/desktop_windows.h"

#include "app/desktop/window_state.h"
#include "app/native/windows/fullscreen.h"
#include "log/log.h"

namespace varnell_app::startup {

void DesktopWindows::save_window_state() {
  auto store = app_.window_state();
  if (!store) return;
  if (auto saved = store->save(); !saved)
    varnell_core::log::warn("varnell_app_lib", "window state not saved: " + saved.error());
}

void DesktopWindows::leave_borderless(std::string_view label) {
  if (label == varnell_app::native::windows::kMainLabel)
    varnell_app::native::windows::leave_borderless(seam_.get());
}

void DesktopWindows::answer_close(std::string_view label, bool allow) {
  std::lock_guard lock(mutex_);
  answers_.insert_or_assign(std::string(label), allow);
}

bool DesktopWindows::take_answer(std::string_view label) {
  std::lock_guard lock(mutex_);
  const auto it = answers_.find(label);
  if (it == answers_.end()) return false;
  const bool allow = it->second;
  answers_.erase(it);
  return allow;
}

// The label is copied because the view may be gone when the task runs, and the window is looked up
// there because it may have closed meanwhile.
void DesktopWindows::destroy(std::string_view label) {
  (void)app_.post([this, label = std::string(label)] {
    if (auto* window = app_.window(label)) window->destroy();
  });
}

// True means that the request was posted, not that the window has closed.
bool DesktopWindows::close(std::string_view label) {
  if (!app_.exists(label)) return false;
  return app_
      .post([this, label = std::string(label)] {
        if (auto* window = app_.window(label)) window->close();
      })
      .ok();
}

}  // namespace varnell_app::startup
