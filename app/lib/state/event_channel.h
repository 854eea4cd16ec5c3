#pragma once

#include <string_view>

namespace varnell_app::lib::state {

// A window's event channel, created by the page and handed over by `subscribe`. The window
// toolkit implements it; the shell only sends and drops. Called under the subscribers' lock,
// from any thread.
class EventChannel {
 public:
  virtual ~EventChannel() = default;
  // Queues a copy of one event text ({"t":…,"d":…}) for the window and never blocks; false
  // once the window is gone (the channel is then dropped).
  virtual bool send(std::string_view text) noexcept = 0;
};

}  // namespace varnell_app::lib::state
