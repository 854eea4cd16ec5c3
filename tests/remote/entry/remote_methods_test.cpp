// The link's own methods that need no network: the driver's game and screen towards the
// engineers, the followed driver's identity, the copy of its sessions into this library.

#include "remote/entry/remote_methods.h"

#include <gtest/gtest.h>

#include <string>

#include "follow_fixture.h"
#include "json/json.h"
#include "remote/remote_doubles.h"
#include "stored_session.h"

namespace varnell_core::remote::entry {
namespace {

using testing::Following;
using testing::LinkFixture;

// A sharing session with one engineer whose queue the test reads.
struct Sharing : LinkFixture {
  // Empty until the constructor has the receiving end, which exists only once make_engineer_entry
  // has returned.
  std::optional<async::QueueReceiver<LinkBuffer>> engineer;
  // Shared with the session, so kept() can still read the stored text after the session has been
  // moved into the link.
  std::shared_ptr<LastDriverState> last = std::make_shared<LastDriverState>();
  Sharing() {
    auto [entry, ends] =
        make_engineer_entry(*link, "Desk", std::make_shared<testing::ConnectionDouble>());
    engineer.emplace(std::move(ends.events));
    SharingSession session;
    session.code = "gt7engx";
    session.last_driver_state = last;
    session.engineers->entries.push_back(std::move(entry));
    set_mode(std::move(session));
  }
  // Looks at the queue once without waiting, so a message counts only if it was queued before the
  // tested call returned. Byte 4 is the message kind and the payload starts at byte 5, which gives
  // "4 {...}" for a driver state.
  std::string sent() {
    auto buffer = engineer->try_receive();
    if (!buffer) return "nothing";
    return std::to_string((*buffer)[4]) + " " + std::string(buffer->begin() + 5, buffer->end());
  }
  // Gives "none" as long as no state has been stored for the session.
  std::string kept() {
    std::lock_guard lock(last->mutex);
    return last->text.value_or("none");
  }
};

TEST(RemoteDriverState, WhileSharingKeptAndSentToEveryEngineer) {
  struct Case {
    const char* params;
    const char* event;
    const char* why;
  } cases[] = {
      {R"({"game":"gt7","screen":2})", R"({"d":{"game":"gt7","screen":2},"t":"driverState"})",
       "as the dashboard sends it"},
      {"{}", R"({"d":{"game":null,"screen":null},"t":"driverState"})", "missing keys are null"},
      {"[1]", R"({"d":{"game":null,"screen":null},"t":"driverState"})", "params no object"},
      {R"({"screen":{"b":1,"a":[true]},"x":1})",
       R"({"d":{"game":null,"screen":{"a":[true],"b":1}},"t":"driverState"})",
       "any JSON value, keys in byte order, other keys left out"},
  };
  for (const Case& c : cases) {
    // A new session for each case, so neither the queue nor the kept text of one case can satisfy
    // the next.
    Sharing f;
    EXPECT_EQ(remote_driver_state(*f.link, json::parse(c.params).value()), nullptr) << c.why;
    EXPECT_EQ(f.kept(), c.event) << c.why;
    EXPECT_EQ(f.sent(), std::string("4 ") + c.event) << c.why;
  }
}

TEST(RemoteDriverState, NotSharingNothingKeptOrSent) {
  LinkFixture off;
  EXPECT_EQ(remote_driver_state(*off.link, json::parse(R"({"game":"gt7"})").value()), nullptr);
  EXPECT_TRUE(off.events->all().empty());
}

TEST(RemoteSyncSource, TheFollowsIdentityOnlyWhileItsConnectionIsLive) {
  Following live;
  // The dump writes its keys in byte order, hence generation before id.
  EXPECT_EQ(json::dump(remote_sync_source(*live.link)),
            R"({"generation":"g1","id":")" + std::string(64, 'a') + R"("})");
  // The follow is set as the mode but its sender slot stays empty, so the identity depends on the
  // connection and not on the mode alone.
  Following reconnecting(false);
  EXPECT_EQ(remote_sync_source(*reconnecting.link), nullptr);
  // The queue is still in place here; the flag alone withdraws the identity.
  live.cancel->store(true);
  EXPECT_EQ(remote_sync_source(*live.link), nullptr) << "told to stop";
  LinkFixture off;
  EXPECT_EQ(remote_sync_source(*off.link), nullptr);
}

TEST(CopySyncedSession, OnlyTheCurrentFollowsLiveCopyImports) {
  varnell_test::TempDir driver_dir;
  varnell_test::entry::store_one_session(driver_dir.path(), "s1");
  // A real exported file, so a case that carries it and ends "cancelled" is refused for its
  // identity or its connection and not for what the file holds.
  const std::string file = varnell_test::entry::exported_session(driver_dir.path(), "s1");
  const std::string id(64, 'a');
  struct Case {
    const char* why;
    bool live;
    bool cancelled;
    json::Value params;
    const char* expected;
  };
  const Case cases[] = {
      {"no sourceId", true, false, {{"generation", "g1"}, {"json", file}}, "cancelled"},
      {"another driver",
       true,
       false,
       {{"sourceId", std::string(64, 'b')}, {"generation", "g1"}, {"json", file}},
       "cancelled"},
      {"an earlier follow's generation",
       true,
       false,
       {{"sourceId", id}, {"generation", "g0"}, {"json", file}},
       "cancelled"},
      {"while reconnecting",
       false,
       false,
       {{"sourceId", id}, {"generation", "g1"}, {"json", file}},
       "cancelled"},
      {"told to stop",
       true,
       true,
       {{"sourceId", id}, {"generation", "g1"}, {"json", file}},
       "cancelled"},
      {"the core's refusal unchanged",
       true,
       false,
       {{"sourceId", id}, {"generation", "g1"}, {"json", "{}"}},
       "not a Varnell session file"},
      {"the current follow",
       true,
       false,
       {{"sourceId", id}, {"generation", "g1"}, {"json", file}},
       "imported"},
  };
  for (const Case& c : cases) {
    // Declared before the follow, so the directory is removed only after the link's fixture has
    // gone. A new one for each case keeps the libraries apart.
    varnell_test::TempDir own;
    Following f(c.live, own.path());
    f.cancel->store(c.cancelled);
    const auto copied = copy_synced_session(*f.link, c.params);
    // A success without a sessionId is shown as its JSON, so a mismatch prints what came back
    // instead of passing as imported.
    const std::string outcome =
        copied ? (copied->contains("sessionId") ? "imported" : json::dump(*copied))
               : copied.error();
    EXPECT_EQ(outcome, c.expected) << c.why;
  }
}

}  // namespace
}  // namespace varnell_core::remote::entry
