#pragma once

// The game overlay: one transparent, click-through window "overlay-game" over the running
// game that draws dashboard screen 5, shown and hidden on request or by a global shortcut,
// taking the mouse and the focus only in edit mode, which ends by itself 600 s after it began.
// Every change brings the window in line with the state and sends one "overlay" event to the
// app's windows.
//
// One `GameOverlay` per process, made with make_shared (its timers hold it weakly). Any
// thread: request workers, the shortcut layer's callback and the timers call in; the state's
// lock is held only while fields are read or written, never across a window operation, a
// shortcut registration or the event. `build_overlay_window` runs on the GUI thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/overlay/overlay_seams.h"
#include "app/overlay/shortcut.h"
#include "json/json_fwd.h"

namespace varnell_app::overlay {

inline constexpr std::string_view kOverlayLog = "varnell_app_lib::overlay";
inline constexpr std::string_view kOverlayLabel = "overlay-game";
inline constexpr std::string_view kOverlayTitle = "Varnell overlay";
inline constexpr std::string_view kOverlayInitScript =
    "window.__VARNELL_OVERLAY__ = { screen: 5, native: true };";
inline constexpr std::chrono::milliseconds kEditLimit{600'000};
// Without a monitor the window gets this logical size and no position.
inline constexpr int kFallbackWidth = 1920;
inline constexpr int kFallbackHeight = 1080;

inline constexpr std::string_view kWindowBuilt = "game overlay: window built";
inline constexpr std::string_view kWindowNotBuilt = "game overlay: could not build the window: ";
inline constexpr std::string_view kEditLimitReached =
    "game overlay: editing ended by the safety limit";

// What the user asked for. After every operation `editing` implies `shown`;
// `edit_generation` counts the entries into edit mode and never goes down.
struct GameOverlayState {
  std::mutex mutex;
  bool poisoned = false;  // a holder failed inside: the fields count as unreadable
  bool shown = false;
  bool editing = false;
  std::uint64_t edit_generation = 0;
  std::optional<Shortcut> toggle_shortcut;  // what `overlay_shortcuts` registered
  std::optional<Shortcut> edit_shortcut;
};

struct OverlayFlags {
  bool shown = false;
  bool editing = false;
  friend bool operator==(const OverlayFlags&, const OverlayFlags&) = default;
};

class GameOverlay : public std::enable_shared_from_this<GameOverlay> {
 public:
  explicit GameOverlay(OverlaySeams seams);
  GameOverlay(const GameOverlay&) = delete;
  GameOverlay& operator=(const GameOverlay&) = delete;

  GameOverlayState& state() { return state_; }

  // Show or hide; hiding also leaves edit mode. Then applies and announces the state.
  void set_overlay_shown(bool show);
  // Enter (also showing) or leave edit mode. Each entry from off raises `edit_generation` and
  // starts one timer of kEditLimit; entering again while on starts none.
  void set_overlay_editing(bool on);
  // The flags under the lock; both false when the state is unreadable.
  OverlayFlags overlay_state();
  // {"editing":…,"shown":…}: the answer of the overlay requests and the event's payload.
  varnell_core::json::Value overlay_state_json();
  // The window brought in line with the state (built on the GUI thread when missing while
  // shown; its operations handed to the GUI thread without waiting), then the event sent.
  // Never fails.
  void apply_overlay_state();
  // GUI thread: makes the window on the main window's monitor (else the primary, else
  // 1920 × 1080 logical, placed by the window manager), click-through, then applies what the
  // state holds now: shown or not, taking input and the focus when editing. A window that
  // exists already is left as it is.
  void build_overlay_window(const std::string& init_script);
  // The safety limit of the entry `generation`: leaves edit mode when that entry is still on.
  void overlay_edit_limit(std::uint64_t generation);

  // Replaces the two registered combinations with the texts' ("" for none); the action names
  // ("toggle", "edit") that failed: registration failures first, then texts that do not
  // parse, each in that order, each name once.
  std::vector<std::string> overlay_shortcuts(std::string_view toggle, std::string_view edit);
  // The shortcut layer's callback for each press and release of a registered combination: a
  // press of the toggle combination shows or hides, otherwise one of the edit combination
  // switches edit mode. A press repeated while the keys are held (no release between) is
  // ignored.
  void overlay_shortcut_handler(const Shortcut& shortcut, ShortcutState event);

 private:
  std::optional<Shortcut> register_overlay_shortcut(std::string_view text, std::string_view action,
                                                    std::vector<std::string>& failed);
  void start_edit_limit(std::uint64_t generation);
  void send_window_state(OverlayFlags flags);

  const OverlaySeams seams_;
  GameOverlayState state_;
  std::mutex held_mutex_;
  std::vector<std::uint32_t> held_;  // identities pressed and not released since
};

// The settings the overlay window is made with, on `monitor` (physical pixels) or, without
// one, 1920 × 1080 logical with no position.
varnell_app::lib::state::NewWindow overlay_window_settings(
    const std::optional<varnell_app::lib::state::Monitor>& monitor, std::string init_script);

}  // namespace varnell_app::overlay
