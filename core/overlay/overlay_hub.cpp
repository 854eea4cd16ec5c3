/*
 * Hands outgoing texts to each client's writer through a small mailbox. A new frame replaces the
 * one still waiting, while events keep their order up to kClientQueueBound; one more closes the
 * client. overlay_hub_close_all holds the hub's lock while taking a client's, so no code may take
 * them the other way round.
 */
#include "overlay/overlay_hub.h"

#include <utility>

namespace varnell_core::overlay {

bool overlay_client_push(OverlayClient& client, const SharedText& text, bool is_frame) noexcept {
  bool keep = false;
  {
    std::lock_guard lock(client.mutex);
    if (client.closed) return false;
    if (is_frame) {
      client.latest_frame = text;
    } else if (client.events.size() < kClientQueueBound) {
      // A deque grows by blocks: only running out of memory fails here, which ends the program
      // (noexcept) rather than leaving the lock behind.
      client.events.push_back(text);
    } else {
      client.closed = true;
    }
    keep = !client.closed;
  }
  // Woken after the lock is released, so the writer does not wake only to wait for it.
  client.wake.notify_one();
  if (client.wake_hook) client.wake_hook();
  return keep;
}

ClientOutput overlay_client_take(OverlayClient& client) noexcept {
  ClientOutput out;
  std::lock_guard lock(client.mutex);
  // Events queued before a close are still handed over, together with the closed flag.
  out.events.swap(client.events);
  out.frame = std::move(client.latest_frame);
  client.latest_frame.reset();
  out.closed = client.closed;
  return out;
}

void overlay_hub_add(OverlayHub& hub, std::shared_ptr<OverlayClient> client) noexcept {
  std::lock_guard lock(hub.mutex);
  hub.clients.push_back(std::move(client));
}

void overlay_hub_remove(OverlayHub& hub, const OverlayClient& client) noexcept {
  std::lock_guard lock(hub.mutex);
  std::erase_if(hub.clients, [&](const auto& entry) { return entry.get() == &client; });
}

bool overlay_has_clients(OverlayHub& hub) noexcept {
  std::lock_guard lock(hub.mutex);
  return !hub.clients.empty();
}

void overlay_hub_close_all(OverlayHub& hub) noexcept {
  // Declared before the lock, so it is destroyed after the unlock and no client's destructor runs
  // under the hub's lock.
  std::vector<std::shared_ptr<OverlayClient>> taken;
  std::lock_guard lock(hub.mutex);
  taken.swap(hub.clients);
  for (const auto& client : taken) {
    {
      std::lock_guard client_lock(client->mutex);
      client->closed = true;
    }
    client->wake.notify_all();
    if (client->wake_hook) client->wake_hook();
  }
}

}  // namespace varnell_core::overlay
