/*
 * Checks the state that callers of a link share: what a new link starts with, which status changes
 * become window events, the single id counter, the replacing of the engine sender and the status
 * answer. Each test builds its own LinkFixture, calls the link's free functions on f.link and
 * reads the emitted texts back from f.events. Two tests use four threads at once, because the
 * status and the counter have to hold up under several callers.
 */
#include "remote/remote_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "json/json.h"
#include "link_fixture.h"
#include "remote_doubles.h"

namespace varnell_core::remote {
namespace {

using testing::LinkFixture;

TEST(RemoteLink, StartsOffAndNotFollowing) {
  LinkFixture f;
  EXPECT_FALSE(f.link->following.load());
  EXPECT_EQ(remote_status_snapshot(*f.link).role, RemoteRole::Off);
  EXPECT_TRUE(f.mode_is<LinkOff>());
  EXPECT_TRUE(f.link->relay_enabled);
  EXPECT_FALSE(f.link->runtime) << "no runtime before a link operation needs one";
}

TEST(RemoteLink, ReplacedEngineSenderIsClosed) {
  auto [first, first_receiver] = util::make_channel<engine::Command>();
  auto [second, second_receiver] = util::make_channel<engine::Command>();
  LinkFixture f;
  set_remote_engine_sender(*f.link, std::move(first));
  EXPECT_FALSE(first_receiver.senders_gone());
  set_remote_engine_sender(*f.link, std::move(second));
  // The link held the only sender of the first channel, so storing the second has to destroy it. A
  // link that kept the old one would leave that channel looking alive to its receiver.
  EXPECT_TRUE(first_receiver.senders_gone()) << "the earlier sender is dropped";
  EXPECT_FALSE(second_receiver.senders_gone());
}

TEST(EmitRemoteStatus, OneEventPerChange) {
  LinkFixture f;
  emit_remote_status(*f.link, RemoteStatus{});
  EXPECT_TRUE(f.events->all().empty()) << "a new link publishing off emits nothing";

  emit_remote_status(*f.link, sharing_status("gt7engq", {}));
  emit_remote_status(*f.link, sharing_status("gt7engq", {}));
  ASSERT_EQ(f.events->all().size(), 1u) << "the same sharing status twice emits once";
  EXPECT_EQ(f.events->all()[0],
            R"({"d":{"code":"gt7engq","engineers":[],"role":"sharing"},"t":"remote"})");
  EXPECT_EQ(remote_status_snapshot(*f.link), sharing_status("gt7engq", {}));

  emit_remote_status(*f.link, RemoteStatus{});
  ASSERT_EQ(f.events->all().size(), 2u);
  EXPECT_EQ(f.events->all()[1], testing::kOffEvent);
}

TEST(EmitRemoteStatus, TheStatusStoredLastIsTheEventSentLast) {
  LinkFixture f;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&f, t] {
      for (int i = 0; i < 200; ++i)
        emit_remote_status(*f.link, sharing_status(std::to_string(t * 1000 + i), {}));
    });
  for (auto& thread : threads) thread.join();
  // Which of the 800 statuses wins is left open. If storing and sending were two separate steps,
  // one thread could store last while another sent last, and these two texts would differ.
  const auto events = f.events->all();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), remote_event_text(remote_status_snapshot(*f.link)))
      << "the windows end up showing the link's status";
}

TEST(RemoteLink, IdsCountFromOneAcrossEveryUser) {
  LinkFixture f;
  auto connection = std::make_shared<testing::ConnectionDouble>();
  EXPECT_EQ(make_engineer_entry(*f.link, "a", connection).first.id, 1u);
  EXPECT_EQ(next_remote_id(*f.link), 2u) << "a request id from the same counter";
  // Read from the pair's second half this time: 1 went to "a", 2 to the request, so both halves
  // carry ids from the one counter.
  EXPECT_EQ(make_engineer_entry(*f.link, "b", connection).second.id, 3u);

  std::vector<std::uint64_t> ids(4000);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Thread t writes slots t * 1000 to t * 1000 + 999 and no others, so the vector needs no
      // lock.
      for (int i = 0; i < 1000; ++i) ids[t * 1000 + i] = next_remote_id(*f.link);
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(std::set<std::uint64_t>(ids.begin(), ids.end()).size(), ids.size())
      << "no two users get the same id";
  // Ids 1 to 3 are spent above, so the smallest of these 4,000 is 4.
  EXPECT_EQ(*std::min_element(ids.begin(), ids.end()), 4u);
}

TEST(RemoteStatusAnswer, SendsTheFollowedDriversStateAgainWhileAnEngineer) {
  LinkFixture f;
  {
    std::lock_guard lock(f.link->driver_state_mutex);
    f.link->followed_driver_state = R"({"d":{"game":"gt7"},"t":"driverState"})";
  }
  EXPECT_EQ(json::dump(remote_status_answer(*f.link)), R"({"role":"off"})");
  EXPECT_TRUE(f.events->all().empty()) << "not an engineer: nothing sent";

  emit_remote_status(*f.link, engineer_status("connected", "Kim", "direct"));
  EXPECT_EQ(json::dump(remote_status_answer(*f.link)),
            R"({"driver":"Kim","error":null,"path":"direct","role":"engineer",)"
            R"("state":"connected"})");
  const auto events = f.events->all();
  // The first event is the engineer status; the second is the stored driver state, sent by the
  // answer on the side while it returns the status.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1], R"({"d":{"game":"gt7"},"t":"driverState"})");
}

}  // namespace
}  // namespace varnell_core::remote
