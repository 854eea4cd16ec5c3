/*
 * Reads the monitors' work areas through GDK and applies the rectangle rules to GTK windows. A new
 * window is centred on the home monitor; a saved one is compared with all the monitors, the home
 * area serving as fallback. The monitors are asked again at each call and nothing is cached, so a
 * changed set of screens counts from the next placement on.
 */
#include <gtk/gtk.h>

#include <vector>

#include "app/desktop/application_impl.h"
#include "app/desktop/window_fit.h"

namespace varnell_app::desktop {

namespace {

ScreenRect work_area_of(GdkMonitor* monitor) {
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  return ScreenRect{area.x, area.y, area.width, area.height};
}

std::vector<ScreenRect> work_areas() {
  std::vector<ScreenRect> areas;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return areas;
  const int n = gdk_display_get_n_monitors(display);
  // A monitor that comes back null is skipped, so the list can be shorter than `n`.
  for (int i = 0; i < n; ++i)
    if (GdkMonitor* monitor = gdk_display_get_monitor(display, i))
      areas.push_back(work_area_of(monitor));
  return areas;
}

// The monitor a new window opens on: the primary one, else the first.
std::optional<ScreenRect> home_work_area() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0)
    monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return std::nullopt;
  return work_area_of(monitor);
}

}  // namespace

void place_new_window(GtkWidget* window, int width, int height) {
  const auto area = home_work_area();
  // With no monitor to centre on, the size is passed on as asked and no position is requested.
  if (!area) {
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    return;
  }
  const ScreenRect placed = first_placement(width, height, *area);
  gtk_window_set_default_size(GTK_WINDOW(window), placed.width, placed.height);
  gtk_window_move(GTK_WINDOW(window), placed.x, placed.y);
}

void place_saved_window(GtkWidget* window, int x, int y, int width, int height) {
  const std::vector<ScreenRect> areas = work_areas();
  const ScreenRect saved{x, y, width, height};
  // An empty result means there was no monitor to fit to, and the saved geometry is then applied
  // unchanged.
  const ScreenRect placed = fit_saved(saved, areas, home_work_area()).value_or(saved);
  gtk_window_move(GTK_WINDOW(window), placed.x, placed.y);
  gtk_window_resize(GTK_WINDOW(window), placed.width, placed.height);
}

}  // namespace varnell_app::desktop
