#pragma once

// The close handshake's view of the desktop windows: every change is posted to the GUI
// thread; the answer to a close request is kept until the toolkit's handler returns it.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/desktop/desktop.h"
#include "app/lib/close/window_ops.h"
#include "app/lib/state/windows_seam.h"

namespace varnell_app::startup {

class DesktopWindows final : public lib::close::WindowOps {
 public:
  DesktopWindows(varnell_app::desktop::Application& app,
                 std::shared_ptr<lib::state::WindowsSeam> seam = nullptr)
      : app_(app), seam_(std::move(seam)) {}

  void answer_close(std::string_view label, bool allow) override;
  void destroy(std::string_view label) override;
  bool close(std::string_view label) override;
  bool exists(std::string_view label) override { return app_.exists(label); }
  std::vector<std::string> labels() override { return app_.labels(); }
  // Through the window-state service; a failure is logged.
  void save_window_state() override;
  void leave_borderless(std::string_view label) override;

  // The answer given for `label` during the current close request (false when none).
  bool take_answer(std::string_view label);

 private:
  varnell_app::desktop::Application& app_;
  const std::shared_ptr<lib::state::WindowsSeam> seam_;
  std::mutex mutex_;
  std::map<std::string, bool, std::less<>> answers_;
};

}  // namespace varnell_app::startup
