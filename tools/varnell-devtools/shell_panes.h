#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "app/lib/state/windows_seam.h"
#include "shell_close.h"

// The window seam of `varnell-devtools shell`: the windows its script subscribed and the panes
// `open_window` made, each a record of its full-screen, maximised and decoration state, its
// position and its size, shown or hidden, click-through or not, kept above or not (a window
// manager that does at once what it is asked); one monitor,
// "Display 1", 1920×1080. A made pane is printed as {"window":L,"opened":true,"title":T,
// "ms":T}. Posted jobs run at once on the caller's thread.
namespace varnell_devtools {

class ToolWindowsSeam final : public varnell_app::lib::state::WindowsSeam,
                              public varnell_app::lib::state::MonitorSource {
 public:
  ToolWindowsSeam(ToolWindowOps& ops, LineOut& out, ShellClock::time_point start)
      : ops_(ops), out_(out), start_(start) {}

  std::vector<std::string> labels() override;
  bool exists(std::string_view label) override;
  varnell_core::Status<> post(std::function<void()> job) override;
  varnell_core::Status<> create(const varnell_app::lib::state::NewWindow& wanted) override;
  void restore_state(std::string_view) override {}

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

  varnell_core::Result<std::vector<varnell_app::lib::state::Monitor>> available() override;
  varnell_core::Result<std::optional<varnell_app::lib::state::Monitor>> primary() override;
  std::optional<varnell_app::lib::state::Monitor> current(std::string_view label) override;

 private:
  struct Record {
    bool fullscreen = false, maximised = false, decorated = true;
    bool visible = true, passthrough = false, keep_above = false;
    varnell_app::lib::state::Point position;
    varnell_app::lib::state::Size size{1440, 900};
  };
  // The record of an open window (made on first use), or none.
  Record* record(std::string_view label);
  template <class F>
  varnell_core::Status<> change(std::string_view label, F f);

  ToolWindowOps& ops_;
  LineOut& out_;
  const ShellClock::time_point start_;
  std::mutex mutex_;
  std::map<std::string, Record, std::less<>> records_;
  std::map<std::string, bool, std::less<>> panes_;  // made by `create`
};

}  // namespace varnell_devtools
