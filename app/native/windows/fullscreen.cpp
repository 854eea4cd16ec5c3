/*
 * Carries out full screen requests as calls on the window seam. Borderless mode is put together
 * from ordinary window operations, so the geometry to go back to is kept in one process-wide
 * record: `enter_borderless` fills it, `leave_borderless` takes it out, and `main_is_fullscreen`
 * reads it, all under its mutex. An exception during a switch marks the record as poisoned; from
 * then on entering fails, leaving does nothing and the saved value no longer counts. Pane windows
 * use the seam alone and never touch the record.
 */
#include "app/native/windows/fullscreen.h"

#include <algorithm>
#include <limits>

#include "app/native/params/params.h"
#include "app/native/windows/pane_windows.h"
#include "json/json.h"

namespace varnell_app::native::windows {

namespace state = varnell_app::lib::state;
namespace json = varnell_core::json;
using varnell_core::bridge::BridgeOutcome;

namespace {

// For seam calls: a failed status becomes the request's error text, success a JSON null.
BridgeOutcome done_or(varnell_core::Status<> status) {
  if (!status) return BridgeOutcome::failure(std::move(status).error());
  return BridgeOutcome::answer(nullptr);
}

// The sense is the reverse of the status overload: here a held value is the error and an empty
// optional is success.
BridgeOutcome done_or(const std::optional<std::string>& error) {
  if (error) return BridgeOutcome::failure(*error);
  return BridgeOutcome::answer(nullptr);
}

// `index` is the position in `available()`, the same number `target_monitor` takes as `wanted`, so
// no entry may be skipped or reordered here. A second monitor without a name gets index 1 and the
// name "Display 2". The primary one is recognised by its position. Without a monitor source, or
// when the query fails, the list is empty.
json::Value monitor_list(state::MonitorSource* monitors) {
  json::Value list = json::Value::array();
  if (!monitors) return list;
  auto primary = monitors->primary();
  auto available = monitors->available();
  if (!available) return list;
  std::size_t index = 0;
  for (const state::Monitor& m : *available) {
    json::Value record = json::Value::object();
    record["index"] = static_cast<std::uint64_t>(index);
    record["name"] = m.name.empty() ? "Display " + std::to_string(index + 1) : m.name;
    record["width"] = static_cast<std::uint64_t>(clamp_unsigned(m.size.width));
    record["height"] = static_cast<std::uint64_t>(clamp_unsigned(m.size.height));
    record["primary"] = primary && *primary && (*primary)->position.x == m.position.x &&
                        (*primary)->position.y == m.position.y;
    list.push_back(std::move(record));
    ++index;
  }
  return list;
}

// An index outside the list is not an error: with two monitors, 5 falls back to the one the main
// window is on, as does a missing index or a failed query.
std::optional<state::Monitor> target_monitor(state::MonitorSource* monitors,
                                             std::optional<std::uint64_t> wanted) {
  if (!monitors) return std::nullopt;
  if (wanted) {
    auto available = monitors->available();
    if (available && *wanted < available->size()) return (*available)[*wanted];
  }
  return monitors->current(kMainLabel);
}

// Borderless mode switches the window's own full screen flag off, so the saved geometry has to be
// asked as well. A failed query counts as "not reported" and also falls through to it.
bool main_is_fullscreen(state::WindowsSeam& windows) {
  auto reported = windows.is_fullscreen(kMainLabel);
  if (reported && *reported) return true;
  SavedGeometry& saved = saved_geometry();
  std::lock_guard lock(saved.mutex);
  return !saved.poisoned && saved.value.has_value();
}

// Dereferences `services.windows` unchecked; `main_fullscreen_request` has tested it before.
BridgeOutcome set_main_fullscreen(const json::Value& params, WindowServices services) {
  state::WindowsSeam& windows = *services.windows;
  const bool fullscreen = params::param_flag(params, "fullscreen");
  const bool borderless = params::param_flag(params, "borderless");
  const auto monitor = target_monitor(services.monitors, params::param_count(params, "monitor"));
  if (!fullscreen) {
    // Both modes are ended, whichever was on: without saved geometry the first call does nothing,
    // and the second clears exclusive full screen.
    leave_borderless(&windows);
    return done_or(windows.set_fullscreen(kMainLabel, false));
  }
  // Borderless needs a monitor's area to cover; when no monitor is found the request goes on to
  // exclusive full screen.
  if (borderless && monitor) return done_or(enter_borderless(windows, *monitor));
  // `set_fullscreen` takes no monitor, so the choice is expressed by moving the window there
  // first. A monitor at 1920, 0 puts the window at 1960, 40.
  if (monitor)
    (void)windows.set_position(
        kMainLabel, {monitor->position.x + kMonitorInset, monitor->position.y + kMonitorInset});
  return done_or(windows.set_fullscreen(kMainLabel, true));
}

}  // namespace

// A function-local static is constructed once, on first use, even when several threads arrive
// together.
SavedGeometry& saved_geometry() {
  static SavedGeometry saved;
  return saved;
}

// Both 32-bit limits are exact as doubles, so the clamped value always fits the cast: 3000000000
// becomes 2147483647. Rounding of very large inputs does not matter, as they end at a limit
// anyway.
std::int32_t clamp_signed(std::int64_t value) {
  const double d = static_cast<double>(value);
  return static_cast<std::int32_t>(
      std::clamp(d, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                 static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

// Negative sizes become 0, and anything above 4294967295 becomes that limit.
std::uint32_t clamp_unsigned(std::int64_t value) {
  const double d = static_cast<double>(value);
  return static_cast<std::uint32_t>(
      std::clamp(d, 0.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
}

// The window test comes before the method name is looked at, so even an unknown method fails with
// "no window" while the main window is gone.
BridgeOutcome main_fullscreen_request(std::string_view method, const json::Value& params,
                                      WindowServices services) {
  if (!services.windows || !services.windows->exists(kMainLabel))
    return BridgeOutcome::failure(std::string(kNoWindow));
  if (method == "list_monitors") return BridgeOutcome::answer(monitor_list(services.monitors));
  if (method == "is_fullscreen")
    return BridgeOutcome::answer(main_is_fullscreen(*services.windows));
  if (method == "set_fullscreen") return set_main_fullscreen(params, services);
  return BridgeOutcome::not_handled();
}

BridgeOutcome pane_fullscreen_request(std::string_view method, const json::Value& params,
                                      state::WindowsSeam* windows, std::string_view label) {
  if (!windows || !windows->exists(label)) return BridgeOutcome::failure(std::string(kNoWindow));
  if (method == "set_fullscreen")
    return done_or(windows->set_fullscreen(label, params::param_flag(params, "fullscreen")));
  if (method == "is_fullscreen") {
    // A failed query is answered as false, not as an error.
    auto reported = windows->is_fullscreen(label);
    return BridgeOutcome::answer(reported && *reported);
  }
  return BridgeOutcome::not_handled();
}

// Returns nothing on success and the error text otherwise. The lock is held from reading the old
// geometry to the last window operation, so two switches cannot mix.
std::optional<std::string> enter_borderless(state::WindowsSeam& windows,
                                            const state::Monitor& monitor) {
  SavedGeometry& saved = saved_geometry();
  std::lock_guard lock(saved.mutex);
  if (saved.poisoned) return std::string(kPoisonedLock);
  try {
    // When already borderless, for instance on a move to another monitor, the first geometry
    // stays; reading it again would save the monitor's area as the normal size. The reads come
    // before any change, so a failed one returns with the window untouched and nothing saved.
    if (!saved.value) {
      auto position = windows.outer_position(kMainLabel);
      if (!position) return std::move(position).error();
      auto size = windows.inner_size(kMainLabel);
      if (!size) return std::move(size).error();
      auto maximised = windows.is_maximised(kMainLabel);
      const Geometry now{clamp_signed(position->x), clamp_signed(position->y),
                         clamp_unsigned(size->width), clamp_unsigned(size->height),
                         maximised && *maximised};
      // The size alone: the position of a return often lands before its size does.
      const bool still_returning = saved.returning && saved.covered &&
                                   now.width == saved.covered->width &&
                                   now.height == saved.covered->height;
      // Example: a 1280 x 800 window covered a 1920 x 1080 monitor and was just sent back, but
      // still reads 1920 x 1080. That equals `covered`, so the 1280 x 800 geometry in `returning`
      // is saved again.
      saved.value = still_returning ? *saved.returning : now;
    }
    saved.returning.reset();
    const Geometry area{clamp_signed(monitor.position.x), clamp_signed(monitor.position.y),
                        clamp_unsigned(monitor.size.width), clamp_unsigned(monitor.size.height)};
    // Kept after the mode is left, as the next entry compares the window's size with it.
    saved.covered = area;
    (void)windows.set_fullscreen(kMainLabel, false);
    (void)windows.unmaximise(kMainLabel);
    (void)windows.set_decorations(kMainLabel, false);
    (void)windows.set_position(kMainLabel, {area.x, area.y});
    // Only this step decides the result; failures of the four before it are ignored. On an error
    // the saved geometry stays, so `leave_borderless` can still put the window back.
    auto sized = windows.set_size(kMainLabel, {area.width, area.height});
    if (!sized) return std::move(sized).error();
    return std::nullopt;
  } catch (...) {
    // The window may be halfway between two states here, so the record is marked before the
    // exception goes on to the caller.
    saved.poisoned = true;
    throw;
  }
}

void leave_borderless(state::WindowsSeam* windows) {
  if (!windows || !windows->exists(kMainLabel)) return;
  SavedGeometry& saved = saved_geometry();
  std::lock_guard lock(saved.mutex);
  if (saved.poisoned) return;
  // Taking the value out first makes a second call do nothing and ends the window's counting as
  // full screen.
  const std::optional<Geometry> value = std::exchange(saved.value, std::nullopt);
  if (!value) return;
  // Lets an entry that follows quickly recognise a window that has not shrunk back yet.
  saved.returning = value;
  try {
    (void)windows->set_decorations(kMainLabel, true);
    (void)windows->set_position(kMainLabel, {value->x, value->y});
    (void)windows->set_size(kMainLabel, {value->width, value->height});
    if (value->maximised) (void)windows->maximise(kMainLabel);
  } catch (...) {
    saved.poisoned = true;
    throw;
  }
}

}  // namespace varnell_app::native::windows
