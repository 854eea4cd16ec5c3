/*
 * Rectangle arithmetic that decides where a window opens. A saved rectangle is matched to the work
 * area it shares the most surface with, then shifted inside it; when it is too large, or off every
 * area, it goes through the same sizing and centring as a first window. The overlap and shift
 * helpers add in 64 bits, so a position near the int limit plus a size does not overflow.
 */
#include "app/desktop/window_fit.h"

#include <algorithm>
#include <cstdint>

namespace varnell_app::desktop {

namespace {

std::int64_t overlap(const ScreenRect& a, const ScreenRect& b) {
  const std::int64_t w =
      std::min<std::int64_t>(std::int64_t{a.x} + a.width, std::int64_t{b.x} + b.width) -
      std::max(a.x, b.x);
  const std::int64_t h =
      std::min<std::int64_t>(std::int64_t{a.y} + a.height, std::int64_t{b.y} + b.height) -
      std::max(a.y, b.y);
  // Both sides must be positive before they are multiplied: rectangles apart on both axes give,
  // say, -10 and -20, whose product would pass for an overlap of 200.
  return w > 0 && h > 0 ? w * h : 0;
}

// `start` moved so that `length` lies inside [area_start, area_start + area_length).
int inside(int start, int length, int area_start, int area_length) {
  // With start 1800, length 400 and an area of 0 to 1920, `last` is 1520 and so is the result. A
  // length beyond the area puts `last` before its start; the max below then keeps the clamp's
  // bounds in order.
  const std::int64_t last = std::int64_t{area_start} + area_length - length;
  return static_cast<int>(
      std::clamp<std::int64_t>(start, area_start, std::max<std::int64_t>(last, area_start)));
}

}  // namespace

ScreenRect first_placement(int width, int height, const ScreenRect& work_area) {
  ScreenRect out;
  // The inner max keeps the upper bound at 1 or more, as std::clamp is undefined when its bounds
  // cross.
  out.width = std::clamp(width, 1, std::max(1, work_area.width));
  out.height = std::clamp(height, 1, std::max(1, work_area.height));
  out.x = work_area.x + (work_area.width - out.width) / 2;
  out.y = work_area.y + (work_area.height - out.height) / 2;
  return out;
}

std::optional<ScreenRect> fit_saved(const ScreenRect& saved, std::span<const ScreenRect> work_areas,
                                    const std::optional<ScreenRect>& fallback) {
  const ScreenRect* best = nullptr;
  std::int64_t best_overlap = 0;
  for (const ScreenRect& area : work_areas) {
    const std::int64_t shared = overlap(saved, area);
    // Strictly greater: on a tie the earlier area stays, and an area that shares nothing is not
    // chosen.
    if (shared > best_overlap) {
      best_overlap = shared;
      best = &area;
    }
  }
  if (!best) {
    if (fallback) return first_placement(saved.width, saved.height, *fallback);
    if (work_areas.empty()) return std::nullopt;
    return first_placement(saved.width, saved.height, work_areas.front());
  }
  if (saved.width > best->width || saved.height > best->height)
    return first_placement(saved.width, saved.height, *best);
  ScreenRect out = saved;
  out.x = inside(saved.x, saved.width, best->x, best->width);
  out.y = inside(saved.y, saved.height, best->y, best->height);
  return out;
}

}  // namespace varnell_app::desktop
