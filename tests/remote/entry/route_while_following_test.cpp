// Where a request goes while the app follows a driver: a follow set up by hand with a queue
// standing in for the live connection, and the call table the engineer session would serve.

#include "remote/entry/route_while_following.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "async/blocking_select.h"
#include "follow_fixture.h"
#include "json/json.h"
#include "remote/wire/link_message.h"

namespace varnell_core::remote::entry {
namespace {

using namespace std::chrono_literals;
using Kind = RemoteAnswer::Kind;
using testing::Following;
using testing::LinkFixture;

// Gives the kind and, for a value or an error, its content; a pending answer is only named and its
// slot left unread. The last return is reached only if the kind holds none of the four values.
std::string describe(const RemoteAnswer& answer) {
  switch (answer.kind) {
    case Kind::Value: return "value " + json::dump(answer.value);
    case Kind::Error: return "error " + answer.error;
    case Kind::NotHandled: return "not handled";
    case Kind::Pending: return "pending";
  }
  return "?";
}

// The expected text has the form describe() gives. `allowed` goes to the router as it stands:
// setup_save with false gives notWhileFollowing during a follow, but "not handled" outside one.
struct RouteCase {
  const char* method;
  bool allowed;  // the row's "while following" column
  const char* expected;
  const char* why;
};

TEST(RouteWhileFollowing, ConnectedForwardsRefusesOrRunsHere) {
  const RouteCase cases[] = {
      {"list_sessions", true, "pending", "an engineer method is the driver's"},
      {"remote_message", true, "pending", "a message goes to the driver"},
      {"remote_screen", true, "pending", "so does a screen switch"},
      {"engine_command", true, "pending", "an engine command acts on the driver's engine"},
      {"setup_save", false, "error notWhileFollowing", "a write of this app's setups"},
      {"backup_export", false, "error notWhileFollowing", "a backup of the driver's data"},
      {"app_info", true, "not handled", "this app's own answer"},
      {"copy_session", true, "not handled", "neither list: runs here"},
      {"List_sessions", true, "not handled", "names compare case by case"},
      {"remote_nope", true, "not handled", "an unknown name ends unknown here"},
  };
  for (const RouteCase& c : cases) {
    // Each row gets its own follow with a live queue, so calls left waiting by one row do not
    // reach the next. Nobody answers them: "pending" only shows that the request was taken for
    // forwarding.
    Following f;
    EXPECT_EQ(describe(route_while_following(*f.link, c.method, c.allowed, json::Value::object())),
              c.expected)
        << c.why;
  }
}

TEST(RouteWhileFollowing, ReconnectingRefusesForwardingAtOnceAndStillRefusesWrites) {
  const RouteCase cases[] = {
      {"list_sessions", true, "error the driver is not reachable right now", "no live connection"},
      {"delete_session", false, "error notWhileFollowing", "the refusal holds between connections"},
      {"app_info", true, "not handled", "local methods still run"},
  };
  for (const RouteCase& c : cases) {
    Following f(false);
    EXPECT_EQ(describe(route_while_following(*f.link, c.method, c.allowed, json::Value::object())),
              c.expected)
        << c.why;
    // An entry left in the table would wait for a reply to a request that was never sent.
    EXPECT_EQ(f.waiting_calls(), 0u) << c.why;
  }
}

TEST(RouteWhileFollowing, NotFollowingEverythingRunsHereButTheDriversTwo) {
  const RouteCase cases[] = {
      {"remote_screen", true, "error not connected to a driver", "no driver to switch"},
      {"remote_message", true, "error not connected to a driver", "no driver to tell"},
      {"setup_save", false, "not handled", "this app's own setups"},
      {"list_sessions", true, "not handled", "this app's own library"},
      {"Remote_screen", true, "not handled", "only the exact name"},
  };
  for (const RouteCase& c : cases) {
    LinkFixture f;
    EXPECT_EQ(describe(route_while_following(*f.link, c.method, c.allowed, json::Value::object())),
              c.expected)
        << c.why;
  }
}

// A disconnect puts the mode off before it clears `following`: a request in between is
// answered, not lost.
TEST(RouteWhileFollowing, FollowingFlagWithoutTheFollowIsNotConnected) {
  LinkFixture f;
  // Only the flag is set; the mode holds no follow. The router acts on the flag and then finds
  // nothing to forward through, and its text differs from that of a follow whose connection is
  // down.
  f.link->following = true;
  EXPECT_EQ(describe(route_while_following(*f.link, "list_sessions", true, json::Value::object())),
            "error not connected");
}

TEST(ForwardToDriver, FramesTheRequestWithIdsFromOneAndTheParamsUnchanged) {
  Following f;
  auto first = forward_to_driver(*f.link, "list_sessions", json::Value::object());
  EXPECT_EQ(first.kind, Kind::Pending);
  // The leading 6 is the kind byte of the queued buffer. The id comes from the link's counter,
  // which starts at 1 in a new fixture.
  EXPECT_EQ(f.next_sent(), R"(6 {"id":1,"method":"list_sessions","params":{}})");
  // Params need not be an object. The array keeps its order, while the inner object's keys are
  // written in byte order, so b, a comes out as a, b.
  const json::Value odd = json::parse(R"([1,"x",null,{"b":2,"a":true}])").value();
  forward_to_driver(*f.link, "lap_trace", odd);
  EXPECT_EQ(f.next_sent(),
            R"(6 {"id":2,"method":"lap_trace","params":[1,"x",null,{"a":true,"b":2}]})");
  {
    std::lock_guard lock(f.sender->mutex);
    f.sender->sender.reset();
  }
  EXPECT_EQ(describe(forward_to_driver(*f.link, "list_sessions", json::Value(7))),
            "error the driver is not reachable right now");
  // Fills the slot with a new queue and points next_sent() at it. The link's counter is not
  // touched, so ids go on across connections.
  f.connect();
  forward_to_driver(*f.link, "list_laps", json::Value("text"));
  EXPECT_EQ(f.next_sent(), R"(6 {"id":4,"method":"list_laps","params":"text"})")
      << "the failed attempt took id 3";
  // Ids 1, 2 and 4 wait; the failed 3 left no entry. The test discarded the answers of 2 and 4,
  // which does not take their calls out of the table.
  EXPECT_EQ(f.waiting_calls(), 3u);
}

// The connection's writer has ended: its queue is closed, the call is not left waiting.
TEST(ForwardToDriver, AClosedQueueIsNotReachableAndLeavesNoCall) {
  Following f;
  // Destroys the receiving end while the sender stays in its slot, so the slot alone does not show
  // that the connection is unusable.
  f.wire.reset();
  EXPECT_EQ(describe(forward_to_driver(*f.link, "list_sessions", json::Value::object())),
            "error the driver is not reachable right now");
  EXPECT_EQ(f.waiting_calls(), 0u);
}

// Waits for the outcome or the deadline, whichever comes first, then reads the slot once. An empty
// slot is "closed" if its sender has gone and "none" if the time ran out. An answer that is not
// pending is described at once.
std::string answer_of(RemoteAnswer& answer, std::chrono::milliseconds within = 5s) {
  if (answer.kind != Kind::Pending) return describe(answer);
  async::Deadline deadline(std::chrono::steady_clock::now() + within);
  async::select_blocking(*answer.pending, deadline);
  auto got = answer.pending->try_receive();
  if (!got) return answer.pending->finished() ? "closed" : "none";
  return *got ? "result " + **got : "error " + got->error();
}

// The engineer session completes the call under its id, or ends every call when the
// connection goes; the pending answer carries either.
TEST(ForwardToDriver, ThePendingAnswerCarriesTheReplyOrConnectionLost) {
  Following f;
  auto answered = forward_to_driver(*f.link, "list_sessions", json::Value::object());
  auto lost = forward_to_driver(*f.link, "list_laps", json::Value::object());
  {
    std::lock_guard lock(f.calls->mutex);
    // The new link gave these two calls the ids 1 and 2. The text sent is JSON already and reaches
    // the pending answer unchanged.
    f.calls->calls.at(1).send(ForwardedAnswer(std::string("[\"s1\"]")));
    f.calls->calls.erase(1);
    f.calls->calls.erase(2);  // dropped without an answer, as a connection's end may
  }
  EXPECT_EQ(answer_of(answered), R"(result ["s1"])");
  EXPECT_EQ(answer_of(lost), "error connection lost");
}

}  // namespace
}  // namespace varnell_core::remote::entry
