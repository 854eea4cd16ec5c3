/*
 * Feeds link messages straight into DriverMessages, with no driver at the other end, and looks at
 * what each leaves behind. Events go through the filter to the event sink, and a compact driver
 * state is also kept on the link; telemetry is decoded and posted to the link's frames; a reply
 * ends the waiting call with its id. The test and the handler share one PendingCalls, so a call
 * has to be entered there before its reply is handled.
 */
#include "remote/follow/driver_messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "async/oneshot.h"
#include "remote/link_fixture.h"

namespace varnell_core::remote::follow {
namespace {

using remote::testing::LinkFixture;

// The kind goes in as its raw byte and the text is copied unchecked, so broken UTF-8 and broken
// JSON can be sent too.
wire::LinkMessage message(wire::LinkKind kind, std::string_view text) {
  return {static_cast<std::uint8_t>(kind), std::vector<std::uint8_t>(text.begin(), text.end())};
}

struct Follow : ::testing::Test {
  LinkFixture fixture;
  // Declared before messages, whose initialiser uses it: members are built in the order they are
  // declared.
  std::shared_ptr<PendingCalls> calls = std::make_shared<PendingCalls>();
  DriverMessages messages{*fixture.link,
                          std::make_shared<const DriverEventFilter>(
                              std::vector<std::string>{"session", "notice", "frame"}),
                          calls};

  // Enters a call as if its request were on the way and returns the end on which the answer
  // arrives. Give each call of a test its own id, since the id alone ties a reply to it.
  async::OneshotReceiver<Result<std::string>> wait_for(std::uint64_t id) {
    auto [sender, receiver] = async::make_oneshot<Result<std::string>>();
    std::lock_guard lock(calls->mutex);
    calls->calls.emplace(id, std::move(sender));
    return std::move(receiver);
  }
  std::size_t waiting() {
    std::lock_guard lock(calls->mutex);
    return calls->calls.size();
  }
  std::optional<std::string> driver_state() {
    std::lock_guard lock(fixture.link->driver_state_mutex);
    return fixture.link->followed_driver_state;
  }
};

// One passed text has t before d and another ends in a newline. Both must come out unchanged, so
// the filter may parse a text but must not have it written anew.
TEST_F(Follow, EventsPassTheFilterByteForByteAndTheRestIsCounted) {
  const std::string passed[] = {R"({"d":{"id":1},"t":"session"})", R"({"t":"notice","d":"hi"})",
                                "{\"d\":{\"g\":3},\"t\":\"driverState\"}\n"};
  const std::string dropped[] = {R"({"d":{},"t":"flush"})", R"({"d":{},"t":"remote"})",
                                 R"({"d":{},"t":"frame"})", R"([1])", "{"};
  // The dropped ones go first, so the count of 5 also shows that the three good events after them
  // add nothing to it.
  for (const auto& text : dropped) messages.handle(message(wire::LinkKind::Event, text));
  for (const auto& text : passed) messages.handle(message(wire::LinkKind::Event, text));
  EXPECT_EQ(fixture.events->all(), std::vector<std::string>(std::begin(passed), std::end(passed)));
  EXPECT_EQ(messages.dropped_events(), std::size(dropped));
}

// The spaced state comes later and carries g 4, yet the kept one stays at g 3; both are still
// published as events.
TEST_F(Follow, OnlyTheCompactDriverStateIsKept) {
  const std::string compact = R"({"d":{"g":3},"t":"driverState"})";
  const std::string spaced = R"({"d":{"g":4},"t": "driverState"})";
  messages.handle(message(wire::LinkKind::Event, compact));
  messages.handle(message(wire::LinkKind::Event, spaced));
  EXPECT_EQ(driver_state(), compact);
  EXPECT_EQ(fixture.events->all(), (std::vector<std::string>{compact, spaced}));
}

TEST_F(Follow, InvalidUtf8InAnEventBecomesReplacementCharacters) {
  // C3 opens a two-byte sequence that the quote behind it cannot finish. Only C3 is replaced and
  // the quote survives, so the JSON stays whole and passes the filter.
  messages.handle(message(wire::LinkKind::Event, "{\"d\":\"\xC3\",\"t\":\"notice\"}"));
  EXPECT_EQ(fixture.events->all(),
            std::vector<std::string>{"{\"d\":\"\xEF\xBF\xBD\",\"t\":\"notice\"}"});
}

TEST_F(Follow, TelemetryIsPostedAfterAKeyframeAndAnInfinityIsAbsent) {
  wire::TelemetryEncoder encoder;
  std::vector<double> values(258, 1.5);
  values[7] = 1e300;  // narrowed to a 32-bit infinity on the way
  // A fresh encoder's first frame is a keyframe, and the next carries changes against it, here
  // values[1] going from 1.5 to 2.5. Both are encoded before either is handled, so the change
  // frame can be tried first.
  const auto key = wire::encode_telemetry_values(encoder, {.seq = 4, .t = 10, .cap = 2}, values);
  values[1] = 2.5;
  const auto delta = wire::encode_telemetry_values(encoder, {.seq = 5, .t = 11, .cap = 2}, values);

  // A change frame before any keyframe has nothing to change: dropped.
  messages.handle({static_cast<std::uint8_t>(wire::LinkKind::Telemetry), delta});
  // A wait of zero only asks whether a frame has been posted, so the test cannot hang here.
  EXPECT_FALSE(fixture.link->frames->wait(std::chrono::nanoseconds(0)));

  messages.handle({static_cast<std::uint8_t>(wire::LinkKind::Telemetry), key});
  auto frame = fixture.link->frames->wait(std::chrono::nanoseconds(0));
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->seq, 4u);
  EXPECT_EQ(frame->v[0], 1.5);
  EXPECT_TRUE(std::isnan(frame->v[7]));
  // The same bytes that were dropped above now have keyframe 4 to build on.
  messages.handle({static_cast<std::uint8_t>(wire::LinkKind::Telemetry), delta});
  frame = fixture.link->frames->wait(std::chrono::nanoseconds(0));
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->v[1], 2.5);
  // Slot 7 did not change between the two frames, so its absence is carried over from the
  // keyframe.
  EXPECT_TRUE(std::isnan(frame->v[7]));
}

// The replies come as 3, 2, 1. A result is handed on as JSON text, so the string keeps its quotes,
// while an error arrives as the bare text.
TEST_F(Follow, RepliesEndTheirOwnCallInAnyOrder) {
  auto first = wait_for(1);
  auto second = wait_for(2);
  auto third = wait_for(3);
  messages.handle(message(wire::LinkKind::Reply, R"({"id":3,"ok":true,"result":"c"})"));
  messages.handle(message(wire::LinkKind::Reply, R"({"id":2,"ok":false,"error":"no"})"));
  messages.handle(message(wire::LinkKind::Reply, R"({"id":1,"ok":true,"result":[1]})"));
  EXPECT_EQ(*third.try_receive().value(), R"("c")");
  EXPECT_EQ(second.try_receive().value().error(), "no");
  EXPECT_EQ(*first.try_receive().value(), "[1]");
  EXPECT_EQ(waiting(), 0u);
}

TEST_F(Follow, UnusableRepliesLeaveEveryCallWaiting) {
  auto call = wait_for(5);
  // All but the last of these have no id that can be read; the last has a sound id, 6, under which
  // nobody waits.
  for (const char* text : {R"({"id":"5","ok":true})", R"({"id":5.0,"ok":true})",
                           R"({"id":-5,"ok":true})", R"({"id":18446744073709551616,"ok":true})",
                           R"({"ok":true})", "not json", R"({"id":6,"ok":true})"})
    messages.handle(message(wire::LinkKind::Reply, text));
  EXPECT_FALSE(call.try_receive());
  EXPECT_EQ(waiting(), 1u);
  // Here the id is sound and only ok is wrong, being a text. The call must end as a failure, or
  // its page would wait on for a reply that has already come.
  messages.handle(message(wire::LinkKind::Reply, R"({"id":5,"ok":"true","result":1})"));
  EXPECT_EQ(call.try_receive().value().error(), "error");
}

TEST_F(Follow, OtherKindsAreIgnored) {
  auto call = wait_for(1);
  // Raw numbers are used so that the list is not bound to the enum's names. None of them may
  // publish an event or end the waiting call.
  for (std::uint8_t kind : {0, 1, 2, 3, 6, 8, 255}) messages.handle({kind, {'{', '}'}});
  EXPECT_TRUE(fixture.events->all().empty());
  EXPECT_EQ(waiting(), 1u);
}

TEST_F(Follow, TheEndOfAConnectionFailsEveryWaitingCall) {
  auto first = wait_for(1);
  auto second = wait_for(2);
  // Works on the shared table, not through the handler: each waiting call gets the error and the
  // table is left empty.
  fail_waiting_calls(*calls);
  EXPECT_EQ(first.try_receive().value().error(), "connection lost");
  EXPECT_EQ(second.try_receive().value().error(), "connection lost");
  EXPECT_EQ(waiting(), 0u);
  // A reply that comes later finds nobody.
  messages.handle(message(wire::LinkKind::Reply, R"({"id":1,"ok":true})"));
}

}  // namespace
}  // namespace varnell_core::remote::follow
