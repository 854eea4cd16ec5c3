#include "remote/follow/call_driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "async/runtime.h"
#include "remote/follow/driver_messages.h"
#include "remote/follow/page_answer.h"
#include "remote/link_fixture.h"

namespace varnell_core::remote::follow {
namespace {

using namespace std::chrono_literals;
using remote::testing::LinkFixture;
using testing::answer_of;
using Clock = std::chrono::steady_clock;

// Every call of a test on the link's runtime, with its reply slot entered in the table first
// (as the forwarding does) and the page's end of its answer slot kept here.
struct CallDriver : ::testing::Test {
  LinkFixture fixture;
  std::shared_ptr<PendingCalls> calls = std::make_shared<PendingCalls>();
  DriverMessages messages{
      *fixture.link, std::make_shared<const DriverEventFilter>(std::vector<std::string>{}), calls};

  async::OneshotReceiver<CallOutcome> start(std::uint64_t id, std::chrono::milliseconds limit) {
    auto [reply_sender, reply] = async::make_oneshot<CallOutcome>();
    {
      std::lock_guard lock(calls->mutex);
      calls->calls.emplace(id, std::move(reply_sender));
    }
    auto [answer, page] = async::make_oneshot<CallOutcome>();
    call_driver(std::move(reply), id, std::move(answer), calls, remote_runtime(*fixture.link),
                limit);
    return std::move(page);
  }
  void reply(std::string_view text) {
    messages.handle({static_cast<std::uint8_t>(wire::LinkKind::Reply),
                     std::vector<std::uint8_t>(text.begin(), text.end())});
  }
  bool waiting(std::uint64_t id) {
    std::lock_guard lock(calls->mutex);
    return calls->calls.contains(id);
  }
};

TEST_F(CallDriver, TheDriversOutcomeReachesThePage) {
  struct Case {
    const char* reply;
    const char* expected;
    const char* why;
  };
  const Case cases[] = {
      {R"({"id":1,"ok":true,"result":{"b":[1,2]}})", R"(result: {"b":[1,2]})", "a result"},
      {R"({"id":1,"ok":true})", "result: null", "no result is null"},
      {R"({"id":1,"ok":false,"error":"engineers may not send reset"})",
       "error: engineers may not send reset", "the driver's refusal unchanged"},
      {R"({"id":1,"ok":false})", "error: error", "a failure without its text"},
  };
  for (const Case& c : cases) {
    auto page = start(1, 10s);
    reply(c.reply);
    EXPECT_EQ(answer_of(page, 5s), c.expected) << c.why;
    EXPECT_FALSE(waiting(1)) << c.why;
  }
}

TEST_F(CallDriver, ThreeCallsAnsweredInReverseEachGetTheirOwn) {
  auto first = start(1, 10s);
  auto second = start(2, 10s);
  auto third = start(3, 10s);
  reply(R"({"id":3,"ok":true,"result":3})");
  reply(R"({"id":2,"ok":false,"error":"two"})");
  reply(R"({"id":1,"ok":true,"result":1})");
  EXPECT_EQ(answer_of(third, 5s), "result: 3");
  EXPECT_EQ(answer_of(second, 5s), "error: two");
  EXPECT_EQ(answer_of(first, 5s), "result: 1");
}

// The program's 60 s shortened to 1.5 s: a reply late in the limit still counts; without one
// the page hears the time-out no earlier than the limit, the entry is gone and a reply after
// it is dropped, while a call made after it still works.
TEST_F(CallDriver, AReplyBeforeTheLimitCountsAndNoneByItTimesOut) {
  constexpr auto kLimit = 1500ms;
  const auto started = Clock::now();
  auto answered = start(1, kLimit);
  auto silent = start(2, kLimit);
  std::this_thread::sleep_for(1000ms);
  reply(R"({"id":1,"ok":true,"result":"late in time"})");
  EXPECT_EQ(answer_of(answered, 5s), R"(result: "late in time")");

  auto timed_out = answer_of(silent, 5s);
  EXPECT_GE(Clock::now() - started, kLimit);
  EXPECT_EQ(timed_out, "error: the driver's app did not answer");
  EXPECT_FALSE(waiting(2));
  reply(R"({"id":2,"ok":true,"result":"too late"})");  // finds nobody

  auto next = start(3, kLimit);
  reply(R"({"id":3,"ok":true,"result":3})");
  EXPECT_EQ(answer_of(next, 5s), "result: 3");
}

TEST_F(CallDriver, AReplyThereAtTheDeadlineWins) {
  auto [reply_sender, reply_slot] = async::make_oneshot<CallOutcome>();
  reply_sender.send(std::string("true"));
  auto [answer, page] = async::make_oneshot<CallOutcome>();
  call_driver(std::move(reply_slot), 9, std::move(answer), calls, remote_runtime(*fixture.link),
              0ms);
  EXPECT_EQ(answer_of(page, 5s), "result: true");
}

TEST_F(CallDriver, TheEndOfTheConnectionFailsEveryWaitingCallAtOnce) {
  auto first = start(1, 60s);
  auto second = start(2, 60s);
  const auto ended = Clock::now();
  fail_waiting_calls(*calls);
  EXPECT_EQ(answer_of(first, 5s), "error: connection lost");
  EXPECT_EQ(answer_of(second, 5s), "error: connection lost");
  EXPECT_LT(Clock::now() - ended, 5s);
}

TEST_F(CallDriver, AReplySlotDroppedWithoutAnAnswerIsConnectionLost) {
  auto page = start(4, 60s);
  {
    std::optional<async::OneshotSender<CallOutcome>> dropped;
    std::lock_guard lock(calls->mutex);
    dropped.emplace(std::move(calls->calls.at(4)));
    calls->calls.erase(4);
  }
  EXPECT_EQ(answer_of(page, 5s), "error: connection lost");
}

// The page's request went away before the answer: the call still ends (its entry is taken
// out at the limit) and the outcome is dropped.
TEST_F(CallDriver, APageGoneFirstStillEndsTheCall) {
  { auto page = start(5, 200ms); }
  const auto until = Clock::now() + 5s;
  while (waiting(5) && Clock::now() < until) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(waiting(5));
}

}  // namespace
}  // namespace varnell_core::remote::follow
