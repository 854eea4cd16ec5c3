#pragma once

// Full screen for the windows: the main window's exclusive or borderless full screen on a
// chosen monitor, a pane's own full screen, and the list of monitors.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

#include "app/lib/state/windows_seam.h"
#include "bridge/bridge.h"
#include "json/json_fwd.h"

namespace varnell_app::native::windows {

inline constexpr std::string_view kMainLabel = "main";
inline constexpr std::string_view kPoisonedLock = "poisoned lock: another task failed inside";
// Exclusive full screen first moves the window this far into the target monitor.
inline constexpr std::int64_t kMonitorInset = 40;

// The main window's geometry from before borderless mode (physical pixels).
struct Geometry {
  std::int32_t x = 0, y = 0;
  std::uint32_t width = 0, height = 0;
  bool maximised = false;
  friend bool operator==(const Geometry&, const Geometry&) = default;
};

// One per process, held for the whole of each switch. While it holds a value the main window
// counts as full screen.
struct SavedGeometry {
  std::mutex mutex;
  bool poisoned = false;  // a switch failed inside: the value is not trusted
  std::optional<Geometry> value;
  // The monitor area the main window was last given borderless (its maximised flag unused).
  std::optional<Geometry> covered;
  // The geometry the last return from borderless mode asked for. The window manager carries a
  // return out in its own time: a switch back in while the window still has the size of
  // `covered` keeps this one, not the monitor-sized geometry the window still reads as.
  std::optional<Geometry> returning;
};
SavedGeometry& saved_geometry();

// The seams `main_fullscreen_request` and the pane methods work on; either may be missing.
struct WindowServices {
  varnell_app::lib::state::WindowsSeam* windows = nullptr;
  varnell_app::lib::state::MonitorSource* monitors = nullptr;
};

// `list_monitors` (any caller), and `set_fullscreen` / `is_fullscreen` of the main window.
// "no window" when the main window is gone.
varnell_core::bridge::BridgeOutcome main_fullscreen_request(std::string_view method,
                                                            const varnell_core::json::Value& params,
                                                            WindowServices services);

// `set_fullscreen` / `is_fullscreen` of the calling pane `label` (exclusive full screen only).
varnell_core::bridge::BridgeOutcome pane_fullscreen_request(
    std::string_view method, const varnell_core::json::Value& params,
    varnell_app::lib::state::WindowsSeam* windows, std::string_view label);

// The main window undecorated over `monitor`; the first switch keeps the geometry to restore.
std::optional<std::string> enter_borderless(varnell_app::lib::state::WindowsSeam& windows,
                                            const varnell_app::lib::state::Monitor& monitor);

// Back from borderless mode: decorations, position, size and maximised state as before it.
// Nothing when the main window is gone or it was not borderless. The close sequence calls it
// before the main window closes, so its saved state is the normal one.
void leave_borderless(varnell_app::lib::state::WindowsSeam* windows);

// Platform integers through floating point, clamped to the 32-bit ranges.
std::int32_t clamp_signed(std::int64_t value);
std::uint32_t clamp_unsigned(std::int64_t value);

}  // namespace varnell_app::native::windows
