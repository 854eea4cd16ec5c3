/*
 * Follows a page's JSON message from raw text to its reply. The parser and the channel reader are
 * tested alone first, then whole messages go through a running runtime and a shell fixture.
 * Dispatch hands its reply to a callback, so a helper turns that into a blocking call whose result
 * a test can compare. The last test sends the same kind of request to a shell with a device and to
 * one without.
 */
#include "app/lib/bridge/bridge_message.h"

#include <gtest/gtest.h>

#include <future>

#include "app/device/device.h"
#include "support/shell_fixture.h"

namespace {

namespace bridge = varnell_app::lib::bridge;
namespace json = varnell_core::json;

TEST(ReadBridgeMessage, ReadsTheCommandAndItsArgumentsAndRefusesAnythingElse) {
  const auto request = bridge::read_bridge_message(R"({"cmd":"request","args":{"method":"m"}})");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->cmd, "request");
  EXPECT_EQ(json::dump(request->args), R"({"method":"m"})");
  const auto bare = bridge::read_bridge_message(R"({"cmd":"subscribe"})");
  ASSERT_TRUE(bare);
  EXPECT_EQ(json::dump(bare->args), "{}");
  // Text that is not an object and a field of the wrong type give the same error. Args may be left
  // out, which reads as {}, but args that are present must be an object, so [] and "x" are
  // refused.
  for (const char* bad : {"", "null", "[]", "{", R"({"args":{}})", R"({"cmd":1})",
                          R"({"cmd":"request","args":[]})", R"({"cmd":"request","args":"x"})"}) {
    const auto read = bridge::read_bridge_message(bad);
    ASSERT_FALSE(read) << bad;
    EXPECT_EQ(read.error(), "invalid bridge message") << bad;
  }
  // One byte over the limit. Blank text is no valid message either, so getting the size error
  // shows that the length decides before the content does.
  EXPECT_EQ(bridge::read_bridge_message(std::string(bridge::kMaxMessageBytes + 1, ' ')).error(),
            "bridge message too large");
}

TEST(SubscribeChannel, IsTheNumberThePageSent) {
  EXPECT_EQ(
      bridge::subscribe_channel(json::parse(R"({"onEvent":{"__channel":7}})").value()).value(), 7);
  // The channel has to be a JSON number inside the onEvent object: a bare 7 and the string "7"
  // both fail just as a missing onEvent does.
  for (const char* bad : {"{}", R"({"onEvent":7})", R"({"onEvent":{"__channel":"7"}})"})
    EXPECT_EQ(bridge::subscribe_channel(json::parse(bad).value()).error(),
              "subscribe needs a channel")
        << bad;
}

}  // namespace

namespace {

// One message through the dispatch, waiting for its reply.
varnell_core::Result<std::string> dispatch(
    varnell_app::lib::runtime::Runtime& runtime, varnell_test::ShellFixture& fixture,
    std::string_view text, std::shared_ptr<varnell_app::lib::state::EventChannel> channel) {
  // The reply callback holds this local by reference, so the function must not return before the
  // callback has run; get() below ensures that. A dispatch that never replied would hang here.
  std::promise<varnell_core::Result<std::string>> answered;
  bridge::dispatch_bridge_message(
      runtime, *fixture.shell, "main", text, [channel](std::int64_t) { return channel; },
      [&answered](varnell_core::Result<std::string> answer) {
        answered.set_value(std::move(answer));
      });
  return answered.get_future().get();
}

TEST(DispatchBridgeMessage, SubscribesRequestsAndRefusesOtherCommands) {
  varnell_test::ShellFixture fixture;
  auto runtime = varnell_app::lib::runtime::Runtime::start({2, 4}).value();
  auto channel = std::make_shared<varnell_test::RecordingChannel>();
  EXPECT_EQ(dispatch(*runtime, fixture, R"({"cmd":"subscribe","args":{"onEvent":{"__channel":1}}})",
                     channel)
                .value(),
            "null");
  {
    // The subscriber map is shared state and is read under its mutex; the inner scope releases the
    // lock before the next dispatch.
    std::lock_guard lock(fixture.shell->subscribers->mutex);
    EXPECT_EQ(fixture.shell->subscribers->channels.at("main"), channel);
  }
  EXPECT_EQ(
      dispatch(*runtime, fixture, R"({"cmd":"request","args":{"method":"frame_ack"}})", channel)
          .value(),
      "null");
  EXPECT_EQ(dispatch(*runtime, fixture, R"({"cmd":"request","args":{"method":"no_such"}})", channel)
                .error(),
            "unknown request: no_such");
  // Args without a method fail as arguments, a different error from a method name that nothing
  // answers.
  EXPECT_EQ(dispatch(*runtime, fixture, R"({"cmd":"request","args":{}})", channel).error(),
            "invalid request arguments");
  EXPECT_EQ(dispatch(*runtime, fixture, R"({"cmd":"open_devtools"})", channel).error(),
            "unknown command: open_devtools");
  EXPECT_EQ(dispatch(*runtime, fixture, R"({"cmd":"subscribe","args":{}})", channel).error(),
            "subscribe needs a channel");
  runtime->stop();
}

}  // namespace

namespace {

TEST(DispatchBridgeMessage, TheDevicePluginsMethodsAnswerOnlyWhenThePluginIsThere) {
  auto runtime = varnell_app::lib::runtime::Runtime::start({2, 4}).value();
  auto channel = std::make_shared<varnell_test::RecordingChannel>();
  varnell_test::ShellFixture with("/tmp/varnell-shell-test", nullptr,
                                  std::make_shared<varnell_app::device::Device>());
  varnell_test::ShellFixture without;
  const auto request = [](const char* method) {
    return std::string(R"({"cmd":"request","args":{"method":")") + method + R"(","params":{}}})";
  };
  EXPECT_EQ(dispatch(*runtime, with, request("keep_awake"), channel).value(), "null");
  EXPECT_EQ(dispatch(*runtime, with, request("set_immersive"), channel).value(), "null");
  EXPECT_EQ(dispatch(*runtime, with, request("ensure_microphone"), channel).value(),
            R"({"granted":true})");
  EXPECT_EQ(dispatch(*runtime, with, request("ensure_local_network"), channel).value(),
            R"({"granted":true})");
  // Without the device the method name is simply not known, the same error as for no_such above.
  EXPECT_EQ(dispatch(*runtime, without, request("keep_awake"), channel).error(),
            "unknown request: keep_awake");
  // The runtime was declared before both fixtures and so is destroyed after them; it is stopped
  // here while they still exist.
  runtime->stop();
}

}  // namespace
