#include "app/overlay/game_overlay.h"

namespace varnell_app::overlay {

namespace {

// The flag under the lock; false when the lock is poisoned.
bool read_flag(GameOverlayState& state, bool GameOverlayState::*flag) {
  std::lock_guard lock(state.mutex);
  return !state.poisoned && state.*flag;
}

void write_flag(GameOverlayState& state, bool GameOverlayState::*flag, bool value) {
  std::lock_guard lock(state.mutex);
  if (!state.poisoned) state.*flag = value;
}

}  // namespace

void set_overlay_shown(GameOverlayState& state, bool shown) {
  write_flag(state, &GameOverlayState::shown, shown);
}

void set_overlay_editing(GameOverlayState& state, bool editing) {
  write_flag(state, &GameOverlayState::editing, editing);
}

void overlay_shortcut_handler(GameOverlayState& state, const Shortcut& shortcut,
                              ShortcutState event) {
  if (event == ShortcutState::Released) return;
  std::optional<Shortcut> toggle;
  std::optional<Shortcut> edit;
  {
    std::lock_guard lock(state.mutex);
    if (state.poisoned) return;
    toggle = state.toggle;
    edit = state.edit;
  }
  if (toggle && *toggle == shortcut) {
    set_overlay_shown(state, !read_flag(state, &GameOverlayState::shown));
  } else if (edit && *edit == shortcut) {
    set_overlay_editing(state, !read_flag(state, &GameOverlayState::editing));
  }
}

}  // namespace varnell_app::overlay
