/*
 * Keeps a mutex-guarded list of shortcuts: registering appends to it, and a query hands back a
 * copy taken under the lock.
 */
#include "shell_overlay.h"

#include <algorithm>

namespace varnell_devtools {

namespace game_overlay = varnell_app::overlay;

bool RecordingShortcuts::register_shortcut(const game_overlay::Shortcut& shortcut) {
  std::lock_guard lock(mutex_);
  registered_.push_back(shortcut);
  return true;
}

void RecordingShortcuts::unregister_shortcut(const game_overlay::Shortcut& shortcut) {
  std::lock_guard lock(mutex_);
  // Removes one match per call, so a shortcut registered twice stays listed once; an unknown one
  // changes nothing.
  if (auto it = std::find(registered_.begin(), registered_.end(), shortcut);
      it != registered_.end())
    registered_.erase(it);
}

std::vector<game_overlay::Shortcut> RecordingShortcuts::registered() {
  std::lock_guard lock(mutex_);
  return registered_;
}

}  // namespace varnell_devtools
