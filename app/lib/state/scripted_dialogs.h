#pragma once

// Dialog answers given in advance, for tests and scripted runs (`--drive`, `varnell-devtools
// shell`): each dialog takes the oldest queued answer and is never shown; with none queued it
// counts as cancelled. Any thread.

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/lib/state/dialog_seam.h"

namespace varnell_app::lib::state {

class ScriptedDialogs final : public DialogSeam {
 public:
  // The next dialog's answer: a location, or none for a cancelled dialog.
  void queue_answer(std::optional<std::string> answer);
  std::optional<std::string> choose(const DialogRequest& request) override;
  // The dialogs asked for so far, oldest first: the newest kAskedKept of them.
  std::vector<DialogRequest> asked();
  static constexpr std::size_t kAskedKept = 64;

 private:
  std::mutex mutex_;
  std::deque<std::optional<std::string>> answers_;
  std::vector<DialogRequest> asked_;
};

}  // namespace varnell_app::lib::state
