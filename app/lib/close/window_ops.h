#pragma once

// What the close handshake asks of the window toolkit. The toolkit implements it; tests and
// `varnell-devtools shell` use windows of their own. Any thread (the close threads call it).

#include <string>
#include <string_view>
#include <vector>

namespace varnell_app::lib::close {

class WindowOps {
 public:
  virtual ~WindowOps() = default;
  // The answer to the close request of `label` that on_run_event was given.
  virtual void answer_close(std::string_view label, bool allow) = 0;
  // Destroys the window without a close request; errors are ignored.
  virtual void destroy(std::string_view label) = 0;
  // Closes the window through a close request of its own (which on_run_event sees); false
  // when that failed.
  virtual bool close(std::string_view label) = 0;
  virtual bool exists(std::string_view label) = 0;
  virtual std::vector<std::string> labels() = 0;
  // The size, position and maximized state of every window kept for the next start. A seam
  // until the windows' state is the shell's.
  virtual void save_window_state() = 0;
  // The main window out of the shell's own full screen. A seam until the panes and full
  // screen are the shell's.
  virtual void leave_borderless(std::string_view label) = 0;
};

}  // namespace varnell_app::lib::close
