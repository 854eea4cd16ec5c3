#pragma once

// The file dialogs reach the shell through this seam: the desktop program shows the native
// chooser on its GUI thread, tests and `--drive` answer from a script. A blocking call: run it
// on the blocking pool, never on a request's worker. Any thread.

#include <optional>
#include <string>

namespace varnell_app::lib::state {

// One dialog: open (one existing file) or save (proposing `default_name` when set), with one
// filter named `filter_name` whose only pattern is "*." + `ext`.
struct DialogRequest {
  bool save = false;
  std::string filter_name;
  std::string ext;
  std::optional<std::string> default_name;
};

class DialogSeam {
 public:
  virtual ~DialogSeam() = default;
  // The chosen location as the dialog reports it; none when the user cancelled.
  virtual std::optional<std::string> choose(const DialogRequest& request) = 0;
};

}  // namespace varnell_app::lib::state
