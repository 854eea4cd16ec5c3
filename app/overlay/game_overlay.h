#pragma once

// The in-game overlay window's process-wide state, and the handler of its two global
// shortcuts: one shows or hides the overlay, the other switches its edit mode. Only key
// presses act. The state's lock is never held while the overlay changes: the two setters
// take it themselves. Any thread.

#include <cstdint>
#include <mutex>
#include <optional>

namespace varnell_app::overlay {

// A key combination as the global-shortcut layer registers it.
struct Shortcut {
  std::uint32_t modifiers = 0;  // a set of Modifier bits
  std::uint32_t key = 0;        // the key's symbol
  std::uint32_t id = 0;         // the registration's identifier
  friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

enum Modifier : std::uint32_t { kShift = 1, kControl = 2, kAlt = 4, kSuper = 8 };

enum class ShortcutState : std::uint8_t { Pressed, Released };

struct GameOverlayState {
  std::mutex mutex;
  bool poisoned = false;  // a holder failed inside: the fields may be half-changed
  std::optional<Shortcut> toggle;
  std::optional<Shortcut> edit;
  bool shown = false;
  bool editing = false;
};

// The state only, until the overlay window is the shell's; a poisoned lock changes nothing.
void set_overlay_shown(GameOverlayState& state, bool shown);
void set_overlay_editing(GameOverlayState& state, bool editing);

// A press of the toggle shortcut flips `shown`; otherwise a press of the edit shortcut
// flips `editing`; releases and other shortcuts do nothing. A poisoned lock ignores the
// press, or reads the flag as false.
void overlay_shortcut_handler(GameOverlayState& state, const Shortcut& shortcut,
                              ShortcutState event);

}  // namespace varnell_app::overlay
