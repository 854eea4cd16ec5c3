/*
 * Delivers event texts to the windows' channels and takes a channel out of the map as soon as a
 * send to it fails. Each function works under the subscribers' mutex, and a channel leaving the
 * map is parked in an object that outlives the lock, so its last reference held here is released
 * only after unlocking.
 */
#include "app/lib/state/subscribers.h"

#include <utility>
#include <vector>

namespace varnell_app::lib::state {

namespace {

using Channels = decltype(Subscribers::channels);

// Sends to the entries `pick` chooses, taking out every one whose send fails; the taken-out
// channels are dropped by the caller after the lock (a window's drop may do work of its own).
template <class Pick>
std::vector<std::shared_ptr<EventChannel>> send_picked(Channels& channels, std::string_view text,
                                                       Pick pick) {
  std::vector<std::shared_ptr<EventChannel>> gone;
  for (auto it = channels.begin(); it != channels.end();) {
    // A window that is not picked is never sent to and stays, because the test stops before
    // `send`.
    if (!pick(it->first) || it->second->send(text)) {
      ++it;
      continue;
    }
    gone.push_back(std::move(it->second));
    it = channels.erase(it);
  }
  return gone;
}

}  // namespace

void store_subscriber(Subscribers& subscribers, std::string label,
                      std::shared_ptr<EventChannel> channel) {
  std::lock_guard lock(subscribers.mutex);
  // The earlier channel, or null for a new label, ends up in the parameter, which is destroyed
  // after the lock.
  subscribers.channels[std::move(label)].swap(channel);
}

void shell_broadcast(Subscribers& subscribers, std::string_view text) {
  // Declared before the lock: locals are destroyed in reverse order, so the mutex is free when
  // these go.
  std::vector<std::shared_ptr<EventChannel>> gone;
  std::lock_guard lock(subscribers.mutex);
  gone = send_picked(subscribers.channels, text, [](const std::string&) { return true; });
}

void shell_broadcast_synced(Subscribers& subscribers, std::string_view text,
                            std::string_view skip) {
  std::vector<std::shared_ptr<EventChannel>> gone;
  std::lock_guard lock(subscribers.mutex);
  gone = send_picked(subscribers.channels, text,
                     [&](const std::string& label) { return label != skip; });
}

void send_to_window(Subscribers& subscribers, std::string_view label, std::string_view text) {
  std::shared_ptr<EventChannel> gone;
  std::lock_guard lock(subscribers.mutex);
  const auto it = subscribers.channels.find(label);
  if (it == subscribers.channels.end() || it->second->send(text)) return;
  gone = std::move(it->second);
  subscribers.channels.erase(it);
}

}  // namespace varnell_app::lib::state
