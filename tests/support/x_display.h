#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A private X display for the gui tests: Xvfb on a display number it picks itself
// (-displayfd), a private D-Bus session bus and, when asked, the openbox window manager.
// The process's DISPLAY, DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR point at them (and
// WAYLAND_DISPLAY is unset) while it lives; everything is stopped with the object, and the
// three variables are given back the values they had before.
namespace varnell_test {

class XDisplay {
 public:
  // `screen`: Xvfb's screen 0 as WIDTHxHEIGHTxDEPTH.
  explicit XDisplay(bool window_manager = false, const std::string& screen = "1920x1080x24");
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  // Empty when everything started; else what failed.
  const std::string& error() const { return error_; }
  const std::string& display() const { return display_; }

 private:
  pid_t xvfb_ = -1;
  pid_t dbus_ = -1;
  pid_t openbox_ = -1;
  std::string display_;
  std::string error_;
  std::filesystem::path runtime_dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> previous_env_;
};

// The test program's one display (without a window manager), started on first use and
// stopped when the program ends.
XDisplay& shared_x_display();

}  // namespace varnell_test
