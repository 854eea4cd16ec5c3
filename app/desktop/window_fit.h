#pragma once

// Where a window opens: its size kept where the monitor's work area holds it, else clamped to
// that work area and centred on it. Plain C++ over rectangles in the toolkit's logical pixels
// (the work area leaves out panels and docks); the toolkit reads the monitors.

#include <optional>
#include <span>

namespace varnell_app::desktop {

struct ScreenRect {
  int x = 0, y = 0;
  int width = 0, height = 0;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// A first window of `width` × `height` on the monitor of `work_area`: the size clamped to the
// work area, the window centred on it.
ScreenRect first_placement(int width, int height, const ScreenRect& work_area);

// A saved geometry on today's monitors: kept where it lies wholly on the monitor it overlaps
// most; moved inside that monitor when it only sticks out; clamped and centred there when it
// is larger than the work area; clamped and centred on `fallback` (the primary monitor's work
// area) when it lies off every monitor. None: no monitor at all, the geometry stands.
std::optional<ScreenRect> fit_saved(const ScreenRect& saved, std::span<const ScreenRect> work_areas,
                                    const std::optional<ScreenRect>& fallback);

}  // namespace varnell_app::desktop
