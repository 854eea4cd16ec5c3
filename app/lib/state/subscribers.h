#pragma once

// The windows' event channels by window label, and the three ways an event text reaches
// them. A broadcast holds the lock while it sends, so every window receives events in one
// order; channel sends never block.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/lib/state/event_channel.h"

namespace varnell_app::lib::state {

// At most one channel per label ("main", a pane's label). Entries appear with `subscribe`
// and go only when a send to them fails. Shared by the shell, its engine host, the frame
// emitter and the peer link's event sink.
struct Subscribers {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<EventChannel>, std::less<>> channels;
};

using SharedSubscribers = std::shared_ptr<Subscribers>;

// Stores the channel under the label; an earlier channel of the label is dropped.
void store_subscriber(Subscribers& subscribers, std::string label,
                      std::shared_ptr<EventChannel> channel);

// The text to every window; a window whose send fails is removed, the others still served.
void shell_broadcast(Subscribers& subscribers, std::string_view text);

// The same, except the window whose label equals `skip` byte for byte.
void shell_broadcast_synced(Subscribers& subscribers, std::string_view text, std::string_view skip);

// The text to the one window with that label, if it is subscribed.
void send_to_window(Subscribers& subscribers, std::string_view label, std::string_view text);

}  // namespace varnell_app::lib::state
