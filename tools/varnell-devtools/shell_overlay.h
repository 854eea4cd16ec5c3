#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "app/overlay/overlay_seams.h"
#include "shell_windows.h"

// The game overlay's shortcut layer and timers in `varnell-devtools shell`: every combination
// can be had and is kept in a list (nothing is grabbed); timers run on a thread of their own
// at their time, those still waiting at exit are dropped.
namespace varnell_devtools {

class RecordingShortcuts final : public varnell_app::overlay::ShortcutSeam {
 public:
  bool register_shortcut(const varnell_app::overlay::Shortcut& shortcut) override;
  void unregister_shortcut(const varnell_app::overlay::Shortcut& shortcut) override;
  std::vector<varnell_app::overlay::Shortcut> registered();

 private:
  std::mutex mutex_;
  std::vector<varnell_app::overlay::Shortcut> registered_;
};

class ToolTimers final : public varnell_app::overlay::TimerSeam {
 public:
  void start(std::chrono::milliseconds after, std::function<void()> fired) override {
    jobs_.add(ShellClock::now() + after, std::move(fired));
  }

 private:
  WindowJobs jobs_;
};

}  // namespace varnell_devtools
