/*
 * Tracks open windows by label and reports the end of each. An allowed close and a destroy both
 * end in remove, which marks the channel gone, prints the line and wakes the waiter; a label no
 * longer open is ignored there.
 */
#include "shell_close.h"

#include "json/json.h"

namespace varnell_devtools {

namespace close = varnell_app::lib::close;

void ToolWindowOps::open(const std::string& label, std::shared_ptr<ToolWindow> channel) {
  std::lock_guard lock(mutex_);
  open_[label] = std::move(channel);
  opened_any_ = true;
}

void ToolWindowOps::answer_close(std::string_view label, bool allow) {
  if (allow) remove(label);
}

void ToolWindowOps::destroy(std::string_view label) { remove(label); }

bool ToolWindowOps::close(std::string_view label) {
  // The toolkit's own close raises a close request, which the handshake now lets through.
  if (!exists(label) || !closer_) return false;
  // Called with the mutex free: answer_close and destroy lock it through remove, and std::mutex is
  // not recursive.
  close::on_run_event(*closer_,
                      close::RunEvent{close::RunEvent::Kind::CloseRequested, std::string(label)});
  return !exists(label);
}

bool ToolWindowOps::exists(std::string_view label) {
  std::lock_guard lock(mutex_);
  return open_.find(label) != open_.end();
}

std::vector<std::string> ToolWindowOps::labels() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& entry : open_) out.push_back(entry.first);
  return out;
}

bool ToolWindowOps::wait_last_gone_until(ShellClock::time_point at) {
  std::unique_lock lock(mutex_);
  // opened_any_ keeps the empty map before the first subscribe from counting as the last window
  // gone.
  return changed_.wait_until(lock, at, [&] { return opened_any_ && open_.empty(); });
}

void ToolWindowOps::remove(std::string_view label) {
  {
    std::lock_guard lock(mutex_);
    const auto it = open_.find(label);
    if (it == open_.end()) return;
    it->second->set_gone();  // its page goes with it: sends to it fail from now
    open_.erase(it);
  }
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(ShellClock::now() - start_).count();
  varnell_core::json::Writer w;
  w.begin_object().key("window").string(label).key("destroyed").boolean(true);
  out_.push(w.key("ms").integer(ms).end_object().take());
  changed_.notify_all();
}

}  // namespace varnell_devtools
