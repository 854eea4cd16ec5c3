#include "app/lib/state/scripted_dialogs.h"

#include <utility>

namespace varnell_app::lib::state {

void ScriptedDialogs::queue_answer(std::optional<std::string> answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(answer));
}

std::optional<std::string> ScriptedDialogs::choose(const DialogRequest& request) {
  std::lock_guard lock(mutex_);
  // Only the newest are kept: a long scripted run must not grow without end.
  if (asked_.size() == kAskedKept) asked_.erase(asked_.begin());
  asked_.push_back(request);
  if (answers_.empty()) return std::nullopt;
  auto answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

std::vector<DialogRequest> ScriptedDialogs::asked() {
  std::lock_guard lock(mutex_);
  return asked_;
}

}  // namespace varnell_app::lib::state
