#pragma once

// The shell's window seam and monitor source over this layer: every call from another thread
// is posted to the GUI thread and waits for its answer; on the GUI thread it runs at once.

#include <memory>

#include "app/desktop/desktop.h"
#include "app/lib/state/windows_seam.h"

namespace varnell_app::desktop {

inline constexpr std::string_view kWindowGone = "the window is gone";

class DesktopWindowsSeam final : public varnell_app::lib::state::WindowsSeam {
 public:
  explicit DesktopWindowsSeam(Application& app) : app_(app) {}

  std::vector<std::string> labels() override { return app_.labels(); }
  bool exists(std::string_view label) override { return app_.exists(label); }
  varnell_core::Status<> post(std::function<void()> job) override;
  varnell_core::Status<> create(const varnell_app::lib::state::NewWindow& wanted) override;
  void restore_state(std::string_view label) override { app_.restore_window_state(label); }

  varnell_core::Status<> unminimise(std::string_view label) override;
  varnell_core::Status<> show(std::string_view label) override;
  varnell_core::Status<> hide(std::string_view label) override;
  varnell_core::Status<> focus(std::string_view label) override;
  varnell_core::Status<> set_fullscreen(std::string_view label, bool on) override;
  varnell_core::Result<bool> is_fullscreen(std::string_view label) override;
  varnell_core::Result<bool> is_maximised(std::string_view label) override;
  varnell_core::Status<> maximise(std::string_view label) override;
  varnell_core::Status<> unmaximise(std::string_view label) override;
  varnell_core::Status<> set_decorations(std::string_view label, bool on) override;
  varnell_core::Result<varnell_app::lib::state::Point> outer_position(
      std::string_view label) override;
  varnell_core::Result<varnell_app::lib::state::Size> inner_size(std::string_view label) override;
  varnell_core::Status<> set_position(std::string_view label,
                                      varnell_app::lib::state::Point at) override;
  varnell_core::Status<> set_size(std::string_view label,
                                  varnell_app::lib::state::Size size) override;
  varnell_core::Status<> set_input_passthrough(std::string_view label, bool on) override;
  varnell_core::Status<> set_keep_above(std::string_view label, bool on) override;

  // The page every web-view window of the seam loads and whether it gets the bridge.
  std::string page = "index.html";
  bool bridge = true;
  // The window whose web process every new one shares (starting a process costs most of a
  // pane's first paint); none: a process of its own.
  std::string related = "main";

 private:
  Application& app_;
};

// GDK's monitors; sizes and positions times each monitor's scale factor.
class DesktopMonitorSource final : public varnell_app::lib::state::MonitorSource {
 public:
  explicit DesktopMonitorSource(Application& app) : app_(app) {}
  varnell_core::Result<std::vector<varnell_app::lib::state::Monitor>> available() override;
  varnell_core::Result<std::optional<varnell_app::lib::state::Monitor>> primary() override;
  std::optional<varnell_app::lib::state::Monitor> current(std::string_view label) override;

 private:
  Application& app_;
};

}  // namespace varnell_app::desktop
