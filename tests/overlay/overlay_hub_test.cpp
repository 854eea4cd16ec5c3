/*
 * Drives the hub that hands published texts to overlay clients, with no socket or listener
 * involved. The tests build a server, join clients to its hub, publish through the server, then
 * read what waits for a client, either by taking it or by looking at the client's fields under its
 * mutex. The last argument of a publish separates frames, where a newer one replaces the one
 * waiting, from events, which queue in order up to a bound. Going over that bound closes the
 * client and drops it from the hub. The last two tests cover stopping a server and replacing its
 * connect handler.
 */
#include "overlay/overlay_hub.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "overlay/overlay_server.h"

namespace varnell_core::overlay {
namespace {

using namespace std::chrono_literals;

SharedOverlayServer server_without_links() {
  return new_overlay_server(nullptr, nullptr, [] {});
}

// The caller keeps a shared pointer of its own, so the client can still be examined after the hub
// has dropped it.
std::shared_ptr<OverlayClient> joined(OverlayServer& server) {
  auto client = std::make_shared<OverlayClient>();
  overlay_hub_add(server.hub, client);
  return client;
}

TEST(OverlayHub, ClientThatNeverReadsClosesOnThe2001stEvent) {
  auto server = server_without_links();
  auto client = joined(*server);
  // Fills the queue exactly to its bound, which must still leave the client open: the limit is
  // passed by the next event, not reached by this one.
  for (std::size_t i = 0; i < kClientQueueBound; ++i) overlay_publish(*server, "e", false);
  EXPECT_TRUE(overlay_has_clients(server->hub));
  {
    // The braces end this lock before the next publish, which has to change the same client on
    // this same thread.
    std::lock_guard lock(client->mutex);
    EXPECT_EQ(client->events.size(), kClientQueueBound);
    EXPECT_FALSE(client->closed);
  }
  overlay_publish(*server, "one too many", false);
  EXPECT_FALSE(overlay_has_clients(server->hub));
  std::lock_guard lock(client->mutex);
  EXPECT_TRUE(client->closed);
  EXPECT_EQ(client->events.size(), kClientQueueBound) << "the 2001st is not queued";
}

TEST(OverlayHub, FramesAloneNeverCloseAndOnlyTheNewestWaits) {
  auto server = server_without_links();
  auto client = joined(*server);
  // 5000 frames are well past the event bound of 2000, so a frame counted as an event would close
  // the client here. The counter ends at 4999, the only text left to take.
  for (int i = 0; i < 5000; ++i) overlay_publish(*server, "frame " + std::to_string(i), true);
  auto out = overlay_client_take(*client);
  ASSERT_TRUE(out.frame);
  EXPECT_EQ(*out.frame, "frame 4999");
  EXPECT_TRUE(out.events.empty());
  EXPECT_FALSE(out.closed);
  EXPECT_TRUE(overlay_has_clients(server->hub));
}

TEST(OverlayHub, OneSharedCopyForEveryClientInOrder) {
  auto server = server_without_links();
  auto a = joined(*server);
  auto b = joined(*server);
  overlay_publish(*server, "first", false);
  overlay_publish(*server, "second", false);
  auto out_a = overlay_client_take(*a);
  auto out_b = overlay_client_take(*b);
  ASSERT_EQ(out_a.events.size(), 2U);
  ASSERT_EQ(out_b.events.size(), 2U);
  EXPECT_EQ(*out_a.events[0], "first");
  EXPECT_EQ(*out_a.events[1], "second");
  // Compares the pointers and not the texts: equal strings in two separate copies would fail.
  EXPECT_EQ(out_a.events[0].get(), out_b.events[0].get()) << "one copy, shared";
}

TEST(OverlayHub, PublishingWithoutClientsIsANoOp) {
  auto server = server_without_links();
  overlay_publish(*server, "nobody", false);
  EXPECT_FALSE(overlay_has_clients(server->hub));
}

TEST(OverlayHub, CloseAllEmptiesClosesAndWakes) {
  auto server = server_without_links();
  auto a = joined(*server);
  auto b = joined(*server);
  auto c = joined(*server);
  std::atomic<bool> woke{false};
  std::thread session([&] {
    std::unique_lock lock(a->mutex);
    // The predicate makes the order of the two threads irrelevant: if the close comes first, the
    // wait sees closed already set and returns at once.
    a->wake.wait(lock, [&] { return a->closed; });
    woke = true;
  });
  // Gives the session thread time to be really waiting, so that the notification is tested and not
  // just the flag. Without a wake the join below would hang.
  std::this_thread::sleep_for(10ms);
  overlay_hub_close_all(server->hub);
  session.join();
  EXPECT_TRUE(woke.load());
  EXPECT_FALSE(overlay_has_clients(server->hub));
  for (const auto& client : {a, b, c}) {
    std::lock_guard lock(client->mutex);
    EXPECT_TRUE(client->closed);
  }
  EXPECT_FALSE(overlay_client_push(*a, std::make_shared<const std::string>("late"), false))
      << "a closed client is never reopened";
}

TEST(OverlayHub, RemoveTakesThatClientOnlyAndAMissingOneChangesNothing) {
  auto server = server_without_links();
  auto a = joined(*server);
  auto b = joined(*server);
  overlay_hub_remove(server->hub, *a);
  // The second call is the case of a client that is no longer there; b has to stay in the list.
  overlay_hub_remove(server->hub, *a);
  ASSERT_EQ(server->hub.clients.size(), 1U);
  EXPECT_EQ(server->hub.clients[0], b);
}

// The session's write is posted by the hook: it must run for every text kept, for the one
// that closes the client and for close-all, and never for an offer the hub refuses.
TEST(OverlayHub, TheWakeHookRunsAfterEveryOfferThatWakes) {
  auto server = server_without_links();
  auto client = std::make_shared<OverlayClient>();
  int runs = 0;
  // Set before the client joins the hub, so no offer can come before the hook is in place.
  client->wake_hook = [&runs] { ++runs; };
  overlay_hub_add(server->hub, client);
  overlay_publish(*server, "frame", true);
  overlay_publish(*server, "event", false);
  EXPECT_EQ(runs, 2);
  // One event is queued already, so of these 2000 offers 1999 are kept and the last, the 2001st
  // event, closes the client. All 2000 run the hook.
  for (std::size_t i = 1; i <= kClientQueueBound; ++i) overlay_publish(*server, "e", false);
  EXPECT_EQ(runs, 2 + static_cast<int>(kClientQueueBound)) << "the closing offer wakes too";
  EXPECT_FALSE(overlay_has_clients(server->hub));
  EXPECT_FALSE(overlay_client_push(*client, std::make_shared<const std::string>("late"), false));
  EXPECT_EQ(runs, 2 + static_cast<int>(kClientQueueBound)) << "a closed client is not woken";

  auto other = std::make_shared<OverlayClient>();
  int other_runs = 0;
  other->wake_hook = [&other_runs] { ++other_runs; };
  overlay_hub_add(server->hub, other);
  overlay_hub_close_all(server->hub);
  // Close-all reaches only clients still in the hub; the first one left it when its queue
  // overflowed.
  EXPECT_EQ(other_runs, 1);
}

TEST(OverlayServer, StopEndsTheRunningServerAndClosesEveryClient) {
  auto server = server_without_links();
  auto client = joined(*server);
  RunningOverlayServer running;
  // Taken before the move below, so the flag can still be read once the server has let go of its
  // running state.
  const auto stop = running.stop;
  server->server.emplace(std::move(running));
  stop_overlay_server(*server);
  EXPECT_TRUE(stop->load());
  EXPECT_FALSE(server->server.has_value());
  EXPECT_FALSE(overlay_has_clients(server->hub));
  {
    std::lock_guard lock(client->mutex);
    EXPECT_TRUE(client->closed);
  }
  stop_overlay_server(*server);  // stopped already: nothing to do
  EXPECT_FALSE(server->server.has_value());
}

TEST(OverlayServer, HandlerReplacedAndRunOutsideItsLock) {
  int first = 0;
  int second = 0;
  auto server = new_overlay_server(nullptr, nullptr, [&] { ++first; });
  (*overlay_client_connected_handler(*server))();
  overlay_server_set_handler(*server, [&] { ++second; });
  // Fetched again after the replacement, so this call reaches the second handler and each counter
  // ends at one.
  auto handler = overlay_client_connected_handler(*server);
  (*handler)();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace varnell_core::overlay
