#pragma once

// What the native window methods ask of the window toolkit. The desktop program implements
// it over its own windows (app/desktop/); tests and `varnell-devtools shell` use fakes. Every
// call but `create` may come from any thread and waits for the GUI thread's answer (called on
// the GUI thread, the desktop's runs it at once). Sizes and positions are physical pixels.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace varnell_app::lib::state {

struct Point {
  std::int64_t x = 0, y = 0;
};

struct Size {
  std::int64_t width = 0, height = 0;
};

struct NewWindow {
  std::string label;
  std::string title;
  std::string init_script;    // runs in the main frame before the page's own scripts
  int width = 0, height = 0;  // the toolkit's logical size, used without `area`
  int min_width = 0, min_height = 0;
  // The inner area's position and size in physical pixels, which the seam divides by the new
  // window's scale factor; none: width × height and the window manager's placement.
  std::optional<Point> area_position;
  std::optional<Size> area_size;
  // The game overlay's look; every other window keeps these defaults.
  bool transparent = false;  // the window and its page's background see-through
  bool decorated = true;
  bool resizable = true;
  bool keep_above = false;
  bool skip_taskbar = false;  // neither in the taskbar nor in the pager
  bool focus_on_map = true;   // takes the focus when first shown
  bool visible = true;        // shown when made
};

class WindowsSeam {
 public:
  virtual ~WindowsSeam() = default;

  virtual std::vector<std::string> labels() = 0;
  virtual bool exists(std::string_view label) = 0;

  // Runs `job` on the GUI thread, in the order posted; the toolkit's text once its loop ended.
  virtual varnell_core::Status<> post(std::function<void()> job) = 0;
  // On the GUI thread only: a new web-view window over "index.html"; fails for a label that
  // is open already.
  virtual varnell_core::Status<> create(const NewWindow& wanted) = 0;
  // On the GUI thread only: the saved size, position and maximised state of `label`, if any.
  virtual void restore_state(std::string_view label) = 0;

  // Each fails with a text when the window is gone or the toolkit refuses.
  virtual varnell_core::Status<> unminimise(std::string_view label) = 0;
  virtual varnell_core::Status<> show(std::string_view label) = 0;
  virtual varnell_core::Status<> hide(std::string_view label) = 0;
  virtual varnell_core::Status<> focus(std::string_view label) = 0;
  virtual varnell_core::Status<> set_fullscreen(std::string_view label, bool on) = 0;
  virtual varnell_core::Result<bool> is_fullscreen(std::string_view label) = 0;
  virtual varnell_core::Result<bool> is_maximised(std::string_view label) = 0;
  virtual varnell_core::Status<> maximise(std::string_view label) = 0;
  virtual varnell_core::Status<> unmaximise(std::string_view label) = 0;
  virtual varnell_core::Status<> set_decorations(std::string_view label, bool on) = 0;
  virtual varnell_core::Result<Point> outer_position(std::string_view label) = 0;
  virtual varnell_core::Result<Size> inner_size(std::string_view label) = 0;
  virtual varnell_core::Status<> set_position(std::string_view label, Point at) = 0;
  virtual varnell_core::Status<> set_size(std::string_view label, Size size) = 0;
  // On: the mouse passes through the window to what lies below (an empty input shape); off:
  // the whole window takes input.
  virtual varnell_core::Status<> set_input_passthrough(std::string_view label, bool on) = 0;
  virtual varnell_core::Status<> set_keep_above(std::string_view label, bool on) = 0;
};

// One monitor as the platform reports it: its name (empty when it has none), position and
// size in physical pixels.
struct Monitor {
  std::string name;
  Point position;
  Size size;
};

// The monitors, in the platform's order. The desktop program's reads the toolkit's; the
// two-monitor tests use a fake one.
class MonitorSource {
 public:
  virtual ~MonitorSource() = default;
  virtual varnell_core::Result<std::vector<Monitor>> available() = 0;
  virtual varnell_core::Result<std::optional<Monitor>> primary() = 0;
  // The monitor the window `label` is on now; none when that is unknown.
  virtual std::optional<Monitor> current(std::string_view label) = 0;
};

}  // namespace varnell_app::lib::state
