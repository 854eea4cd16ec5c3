#pragma once

// The overlay server's client hub: the outbox of every connected WebSocket client. The
// shell's event fan-out and its frame emitter publish into it; each client's session takes
// from its own outbox when its wake hook runs and writes to its socket, so publishing never
// touches a socket.
//
// Lock order: hub, then one client. Every locked section only copies, pushes, swaps or
// signals and cannot fail, so no lock is ever left behind by a failing holder.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace varnell_core::overlay {

// Published texts are immutable and shared by every client; the last holder frees them.
using SharedText = std::shared_ptr<const std::string>;

// A client's event queue bound: the publish that finds it full closes the client.
inline constexpr std::size_t kClientQueueBound = 2000;

// The outbox of one connected client, shared by the hub and the client's session thread.
struct OverlayClient {
  std::mutex mutex;
  std::deque<SharedText> events;  // first in, first out; at most kClientQueueBound
  SharedText latest_frame;        // the newest frame not yet taken; a newer one replaces it
  bool closed = false;            // never cleared once set
  std::condition_variable wake;   // one waiter per offer; all when the hub closes clients
  // Set once by the client's session before it joins the hub, then only read: run after every
  // signal of `wake`. The session's hook posts its next write onto the server's threads; it
  // never touches a socket and never waits. Empty: nothing is run.
  std::function<void()> wake_hook;
};

// What a session takes from its client's outbox at once.
struct ClientOutput {
  std::deque<SharedText> events;
  SharedText frame;
  bool closed = false;
};

// The connected clients in order of registration; removed by identity, never by contents.
struct OverlayHub {
  std::mutex mutex;
  std::vector<std::shared_ptr<OverlayClient>> clients;
};

// Offers one text to the client; whether the hub keeps it (false once it is closed, and for
// the event that finds its queue full, which closes it). A frame replaces the pending one.
bool overlay_client_push(OverlayClient& client, const SharedText& text, bool is_frame) noexcept;

// Takes everything waiting in the client's outbox (the session side).
ClientOutput overlay_client_take(OverlayClient& client) noexcept;

void overlay_hub_add(OverlayHub& hub, std::shared_ptr<OverlayClient> client) noexcept;
// Removes every entry that is this client; one no longer there changes nothing.
void overlay_hub_remove(OverlayHub& hub, const OverlayClient& client) noexcept;
bool overlay_has_clients(OverlayHub& hub) noexcept;
// Empties the hub, marks every client closed and wakes every waiting session.
void overlay_hub_close_all(OverlayHub& hub) noexcept;

}  // namespace varnell_core::overlay
