/*
 * Holds whether the overlay is shown and being edited, and turns each change into window
 * operations and an event. The setters change the flags under the state's lock, release it and
 * then call `apply_overlay_state`, which takes the same non-recursive lock again; calling it with
 * the lock held would deadlock. Tasks for the GUI thread and the timer hold the object weakly and
 * do nothing once it is gone. Shortcut presses and the edit limit end in the same setters as
 * requests do.
 */
#include "app/overlay/game_overlay.h"

#include <algorithm>
#include <utility>

#include "json/json.h"
#include "log/log.h"
#include "util/words.h"

namespace varnell_app::overlay {

namespace json = varnell_core::json;
namespace state = varnell_app::lib::state;

namespace {
constexpr std::string_view kMainLabel = "main";
}  // namespace

GameOverlay::GameOverlay(OverlaySeams seams) : seams_(std::move(seams)) {}

// With a poisoned state nothing is stored, but the state is still applied: it then reads as both
// flags off, which hides the window.
void GameOverlay::set_overlay_shown(bool show) {
  {
    std::lock_guard lock(state_.mutex);
    if (!state_.poisoned) {
      state_.shown = show;
      if (!show) state_.editing = false;
    }
  }
  apply_overlay_state();
}

void GameOverlay::set_overlay_editing(bool on) {
  // Set only when this call switched edit mode on, so that just that call starts a timer.
  std::optional<std::uint64_t> entered;
  {
    std::lock_guard lock(state_.mutex);
    if (!state_.poisoned) {
      if (on) {
        // The number ties a timer to its entry. If entry 1 is left and entry 2 begins, the timer
        // of entry 1 finds 2 here and leaves the new session alone.
        if (!state_.editing) entered = ++state_.edit_generation;
        state_.shown = true;
        state_.editing = true;
      } else {
        state_.editing = false;
      }
    }
  }
  apply_overlay_state();
  // Started after the lock is released, like the window operations.
  if (entered) start_edit_limit(*entered);
}

// Returns a copy, so callers can act on the flags without holding the lock.
OverlayFlags GameOverlay::overlay_state() {
  std::lock_guard lock(state_.mutex);
  if (state_.poisoned) return {};
  return {state_.shown, state_.editing};
}

json::Value GameOverlay::overlay_state_json() {
  const OverlayFlags flags = overlay_state();
  json::Value value = json::Value::object();
  value["editing"] = flags.editing;
  value["shown"] = flags.shown;
  return value;
}

// Each operation's failure is ignored: the next change applies the state again.
void GameOverlay::send_window_state(OverlayFlags flags) {
  // `seams_.windows` must be set; both callers have checked it.
  state::WindowsSeam& windows = *seams_.windows;
  (void)windows.set_input_passthrough(kOverlayLabel, !flags.editing);
  (void)windows.set_keep_above(kOverlayLabel, true);
  if (flags.shown) {
    (void)windows.show(kOverlayLabel);
    // Outside edit mode no focus is requested, so the overlay can appear without asking for the
    // keyboard.
    if (flags.editing) (void)windows.focus(kOverlayLabel);
  } else {
    (void)windows.hide(kOverlayLabel);
  }
}

// The window task carries the flags as read at this point, while the event's payload reads the
// state once more.
void GameOverlay::apply_overlay_state() {
  const OverlayFlags flags = overlay_state();
  if (seams_.windows) {
    // Empty unless a `shared_ptr` owns the object, in which case the posted tasks would do
    // nothing.
    std::weak_ptr<GameOverlay> weak = weak_from_this();
    // A missing window is built only to be shown; hiding never creates one.
    if (flags.shown && !seams_.windows->exists(kOverlayLabel)) {
      (void)seams_.windows->post([weak] {
        if (auto self = weak.lock()) self->build_overlay_window(std::string(kOverlayInitScript));
      });
    }
    // Sent without waiting for the GUI thread, which carries the operations out in the order
    // they were sent (after a build handed over just before): the event does not wait for
    // the window manager.
    (void)seams_.windows->post([weak, flags] {
      // Existence is tested again on the GUI thread: the build may have failed, or there was no
      // window to hide.
      auto self = weak.lock();
      if (self && self->seams_.windows->exists(kOverlayLabel)) self->send_window_state(flags);
    });
  }
  if (!seams_.events) return;
  // The finished text looks like {"t":"overlay","d":{"editing":false,"shown":true}}.
  json::Writer event;
  event.begin_object().key("t").string("overlay").key("d").value(overlay_state_json());
  seams_.events(event.end_object().take());
}

// The fallback size is always filled in; a monitor adds its position and size in the area fields.
state::NewWindow overlay_window_settings(const std::optional<state::Monitor>& monitor,
                                         std::string init_script) {
  state::NewWindow wanted;
  wanted.label = std::string(kOverlayLabel);
  wanted.title = std::string(kOverlayTitle);
  wanted.init_script = std::move(init_script);
  wanted.width = kFallbackWidth;
  wanted.height = kFallbackHeight;
  if (monitor) {
    wanted.area_position = monitor->position;
    wanted.area_size = monitor->size;
  }
  wanted.transparent = true;
  wanted.decorated = false;
  wanted.resizable = false;
  wanted.keep_above = true;
  wanted.skip_taskbar = true;
  // Created invisible and without taking focus, so `build_overlay_window` can make it
  // click-through before it is first shown.
  wanted.focus_on_map = false;
  wanted.visible = false;
  return wanted;
}

void GameOverlay::build_overlay_window(const std::string& init_script) {
  if (!seams_.windows) return;
  state::WindowsSeam& windows = *seams_.windows;
  // A second build handed over before the first ran finds the window made.
  if (windows.exists(kOverlayLabel)) return;
  // Stays empty when neither lookup gives a monitor; a failed query for the primary one is treated
  // the same way.
  std::optional<state::Monitor> monitor;
  if (seams_.monitors) {
    if (windows.exists(kMainLabel)) monitor = seams_.monitors->current(kMainLabel);
    if (!monitor) {
      auto primary = seams_.monitors->primary();
      if (primary) monitor = *primary;
    }
  }
  // A failure is not remembered, so the next change that leaves the overlay shown tries the build
  // again.
  if (auto made = windows.create(overlay_window_settings(monitor, init_script)); !made) {
    varnell_core::log::warn(kOverlayLog, std::string(kWindowNotBuilt) + made.error());
    return;
  }
  (void)windows.set_input_passthrough(kOverlayLabel, true);
  // The state as it is now: a window handed over from a request worker in edit mode takes
  // the mouse at once, not only at the next change.
  const OverlayFlags flags = overlay_state();
  // If the overlay was hidden while the build waited, the window simply stays invisible.
  if (flags.shown) send_window_state(flags);
  varnell_core::log::info(kOverlayLog, kWindowBuilt);
}

// Leaving edit mode does not cancel the timer; `overlay_edit_limit` sorts out the outdated ones by
// `generation`.
void GameOverlay::start_edit_limit(std::uint64_t generation) {
  if (!seams_.timers) return;
  std::weak_ptr<GameOverlay> weak = weak_from_this();
  seams_.timers->start(kEditLimit, [weak, generation] {
    if (auto self = weak.lock()) self->overlay_edit_limit(generation);
  });
}

void GameOverlay::overlay_edit_limit(std::uint64_t generation) {
  bool fires = false;
  {
    std::lock_guard lock(state_.mutex);
    // Does nothing if editing has ended already or a later entry has replaced this one.
    fires = !state_.poisoned && state_.edit_generation == generation && state_.editing;
  }
  if (!fires) return;
  varnell_core::log::warn(kOverlayLog, kEditLimitReached);
  // Called without the lock, which the setter takes itself. Only edit mode ends; the overlay stays
  // shown.
  set_overlay_editing(false);
}

// Text that does not parse returns nothing and is not recorded in `failed`; `overlay_shortcuts`
// judges it afterwards. A valid combination without a shortcut layer does count as failed.
std::optional<Shortcut> GameOverlay::register_overlay_shortcut(std::string_view text,
                                                               std::string_view action,
                                                               std::vector<std::string>& failed) {
  const auto shortcut = parse_overlay_shortcut(text);
  if (!shortcut) return std::nullopt;
  if (seams_.shortcuts && seams_.shortcuts->register_shortcut(*shortcut)) return shortcut;
  failed.emplace_back(action);
  return std::nullopt;
}

std::vector<std::string> GameOverlay::overlay_shortcuts(std::string_view toggle,
                                                        std::string_view edit) {
  std::optional<Shortcut> old_toggle;
  std::optional<Shortcut> old_edit;
  {
    std::lock_guard lock(state_.mutex);
    if (!state_.poisoned) {
      old_toggle = state_.toggle_shortcut;
      old_edit = state_.edit_shortcut;
    }
  }
  // The old combinations are released before the new ones are registered, so one that stays the
  // same is free to be taken again.
  if (seams_.shortcuts) {
    if (old_toggle) seams_.shortcuts->unregister_shortcut(*old_toggle);
    if (old_edit) seams_.shortcuts->unregister_shortcut(*old_edit);
  }
  std::vector<std::string> failed;
  const std::optional<Shortcut> new_toggle = register_overlay_shortcut(toggle, "toggle", failed);
  std::optional<Shortcut> new_edit;
  // When both texts mean the combination just registered for "toggle", it is not registered twice
  // and "edit" stays empty.
  if (parse_overlay_shortcut(edit) != new_toggle)
    new_edit = register_overlay_shortcut(edit, "edit", failed);
  // Blank text means that no shortcut is wanted and is no failure.
  const auto unparsed = [&failed](std::string_view text, std::string_view action) {
    if (parse_overlay_shortcut(text) || varnell_core::util::trim_white_space(text).empty()) return;
    if (std::find(failed.begin(), failed.end(), action) == failed.end())
      failed.emplace_back(action);
  };
  unparsed(toggle, "toggle");
  unparsed(edit, "edit");
  {
    std::lock_guard lock(state_.mutex);
    if (!state_.poisoned) {
      state_.toggle_shortcut = new_toggle;
      state_.edit_shortcut = new_edit;
    }
  }
  return failed;
}

// The held list has its own lock, released before the state is read. A press followed by two
// repeats and a release therefore acts once, and the release only makes the next press count
// again.
void GameOverlay::overlay_shortcut_handler(const Shortcut& shortcut, ShortcutState event) {
  {
    std::lock_guard lock(held_mutex_);
    const auto it = std::find(held_.begin(), held_.end(), shortcut.id);
    if (event == ShortcutState::Released) {
      if (it != held_.end()) held_.erase(it);
      return;
    }
    if (it != held_.end()) return;  // the key's auto-repeat
    held_.push_back(shortcut.id);
  }
  std::optional<Shortcut> toggle;
  std::optional<Shortcut> edit;
  OverlayFlags flags;
  {
    std::lock_guard lock(state_.mutex);
    if (state_.poisoned) return;
    toggle = state_.toggle_shortcut;
    edit = state_.edit_shortcut;
    flags = {state_.shown, state_.editing};
  }
  // An empty optional never equals a shortcut, so an action without a combination cannot fire. The
  // flags were copied above because the setters take the state's lock themselves.
  if (toggle == shortcut) {
    set_overlay_shown(!flags.shown);
  } else if (edit == shortcut) {
    set_overlay_editing(!flags.editing);
  }
}

}  // namespace varnell_app::overlay
