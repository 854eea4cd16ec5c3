/*
 * Stands in for a window system by bookkeeping: a window is known if ops_ has its label or
 * create() put it in panes_, and its geometry and flags live in records_. Setters go through
 * change() and getters through record(), both under mutex_, and either fails for an unknown label.
 * The setters alter only the record and never reach the window behind ops_. Creating a window also
 * pushes a JSON line to out_.
 */
#include "shell_panes.h"

#include "json/json.h"

namespace varnell_devtools {

namespace state = varnell_app::lib::state;
using varnell_core::fail;

namespace {
constexpr std::string_view kGone = "the window is gone";
const state::Monitor kMonitor{"", {0, 0}, {1920, 1080}};
}  // namespace

std::vector<std::string> ToolWindowsSeam::labels() {
  std::vector<std::string> out = ops_.labels();
  std::lock_guard lock(mutex_);
  // Labels that ops_ already listed are skipped so none comes out twice: with "a" in ops_ and "a",
  // "b" in panes_, only "b" is added.
  for (const auto& [label, made] : panes_)
    if (!ops_.exists(label)) out.push_back(label);
  return out;
}

bool ToolWindowsSeam::exists(std::string_view label) {
  if (ops_.exists(label)) return true;
  std::lock_guard lock(mutex_);
  return panes_.contains(label);
}

varnell_core::Status<> ToolWindowsSeam::post(std::function<void()> job) {
  // Runs on the caller's thread and is finished before post() returns, so nothing is queued.
  job();
  return varnell_core::ok_status();
}

varnell_core::Status<> ToolWindowsSeam::create(const state::NewWindow& wanted) {
  // exists() locks mutex_ itself, so it is called before the block below takes the lock.
  if (exists(wanted.label)) return fail("a window labelled " + wanted.label + " already exists");
  {
    std::lock_guard lock(mutex_);
    panes_[wanted.label] = true;
    Record& made = records_[wanted.label];
    // An explicit area size wins; without one, a width of 800 and height of 600 give 800 by 600.
    made.size = wanted.area_size.value_or(state::Size{wanted.width, wanted.height});
    if (wanted.area_position) made.position = *wanted.area_position;
    made.decorated = wanted.decorated;
    made.visible = wanted.visible;
    made.keep_above = wanted.keep_above;
  }
  // Whole milliseconds since start_, with the fraction cut off: 1234.9 becomes 1234.
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(ShellClock::now() - start_).count();
  varnell_core::json::Writer w;
  w.begin_object().key("window").string(wanted.label).key("opened").boolean(true);
  out_.push(w.key("title").string(wanted.title).key("ms").integer(ms).end_object().take());
  return varnell_core::ok_status();
}

// The caller must hold mutex_ and keep it while using the pointer. A window known only to ops_
// gets a default record on first access, so getters report defaults until a setter runs.
ToolWindowsSeam::Record* ToolWindowsSeam::record(std::string_view label) {
  if (!ops_.exists(label) && !panes_.contains(label)) return nullptr;
  return &records_[std::string(label)];
}

template <class F>
varnell_core::Status<> ToolWindowsSeam::change(std::string_view label, F f) {
  std::lock_guard lock(mutex_);
  Record* r = record(label);
  if (!r) return fail(std::string(kGone));
  // Runs with mutex_ held, so f must not call back into methods that lock it.
  f(*r);
  return varnell_core::ok_status();
}

varnell_core::Status<> ToolWindowsSeam::unminimise(std::string_view label) {
  // No minimised state is kept; the empty change only checks that the window exists.
  return change(label, [](Record&) {});
}
varnell_core::Status<> ToolWindowsSeam::show(std::string_view label) {
  return change(label, [](Record& r) { r.visible = true; });
}
varnell_core::Status<> ToolWindowsSeam::hide(std::string_view label) {
  return change(label, [](Record& r) { r.visible = false; });
}
varnell_core::Status<> ToolWindowsSeam::set_input_passthrough(std::string_view label, bool on) {
  return change(label, [on](Record& r) { r.passthrough = on; });
}
varnell_core::Status<> ToolWindowsSeam::set_keep_above(std::string_view label, bool on) {
  return change(label, [on](Record& r) { r.keep_above = on; });
}
varnell_core::Status<> ToolWindowsSeam::focus(std::string_view label) {
  return change(label, [](Record&) {});
}
varnell_core::Status<> ToolWindowsSeam::set_fullscreen(std::string_view label, bool on) {
  return change(label, [on](Record& r) { r.fullscreen = on; });
}
varnell_core::Status<> ToolWindowsSeam::maximise(std::string_view label) {
  // Sets the flag alone: size and position stay as stored, so inner_size() answers the same before
  // and after.
  return change(label, [](Record& r) { r.maximised = true; });
}
varnell_core::Status<> ToolWindowsSeam::unmaximise(std::string_view label) {
  return change(label, [](Record& r) { r.maximised = false; });
}
varnell_core::Status<> ToolWindowsSeam::set_decorations(std::string_view label, bool on) {
  return change(label, [on](Record& r) { r.decorated = on; });
}
varnell_core::Status<> ToolWindowsSeam::set_position(std::string_view label, state::Point at) {
  return change(label, [at](Record& r) { r.position = at; });
}
varnell_core::Status<> ToolWindowsSeam::set_size(std::string_view label, state::Size size) {
  return change(label, [size](Record& r) { r.size = size; });
}

varnell_core::Result<bool> ToolWindowsSeam::is_fullscreen(std::string_view label) {
  std::lock_guard lock(mutex_);
  Record* r = record(label);
  if (!r) return fail(std::string(kGone));
  return r->fullscreen;
}
varnell_core::Result<bool> ToolWindowsSeam::is_maximised(std::string_view label) {
  std::lock_guard lock(mutex_);
  Record* r = record(label);
  if (!r) return fail(std::string(kGone));
  return r->maximised;
}
varnell_core::Result<state::Point> ToolWindowsSeam::outer_position(std::string_view label) {
  std::lock_guard lock(mutex_);
  Record* r = record(label);
  if (!r) return fail(std::string(kGone));
  return r->position;
}
varnell_core::Result<state::Size> ToolWindowsSeam::inner_size(std::string_view label) {
  std::lock_guard lock(mutex_);
  Record* r = record(label);
  if (!r) return fail(std::string(kGone));
  return r->size;
}

varnell_core::Result<std::vector<state::Monitor>> ToolWindowsSeam::available() {
  return std::vector<state::Monitor>{kMonitor};
}
varnell_core::Result<std::optional<state::Monitor>> ToolWindowsSeam::primary() {
  return std::optional<state::Monitor>(kMonitor);
}
// The label is ignored, so even an unknown window is placed on the one fixed monitor that
// available() and primary() report.
std::optional<state::Monitor> ToolWindowsSeam::current(std::string_view) { return kMonitor; }

}  // namespace varnell_devtools
