/*
 * Sends JSON parameters through the bridge's engine_command method and checks both ends: what the
 * sink receives and what the caller gets back. engine_command_call parses the text and hands it to
 * bridge_call, while Sent supplies a sink that keeps commands as JSON text, so cases can compare
 * strings. An accepted command must arrive once and answer null; a refused one must answer the
 * exact error text and leave the sink untouched.
 */
#include "bridge/engine_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "engine/command/command.h"

namespace varnell_core::bridge {
namespace {

using Kind = BridgeOutcome::Kind;

struct Sent {
  std::vector<std::string> commands;  // each one's JSON form
  // The returned lambda holds this, so the Sent object must outlive the sink and stay where it is
  // while the sink is in use.
  CommandSink sink() {
    return [this](engine::Command c) { commands.push_back(*engine::command::command_json(c)); };
  }
};

BridgeOutcome engine_command_call(std::string_view params, const CommandSink& sink) {
  return bridge_call("engine_command", json::parse(params).value(), "/nonexistent-data-dir", sink);
}

TEST(EngineCommandRequest, AParsedCommandGoesToTheSinkOnceAndIsAnsweredNull) {
  // The array form ["replaySeek",1500] arrives as an object, its integer now the float 1500.0. A
  // null sent checks the count alone, not the command's JSON.
  const struct {
    const char* params;
    const char* sent;
  } cases[] = {
      {R"({"cmd":{"type":"requestSnapshot"}})", R"({"type":"requestSnapshot"})"},
      {R"({"cmd":["replaySeek",1500],"game":"f1"})", R"({"type":"replaySeek","ms":1500.0})"},
      {R"({"cmd":{"type":"setSettings","settings":{"fuelWindow":4}}})", nullptr},
  };
  for (const auto& c : cases) {
    Sent sent;
    const auto outcome = engine_command_call(c.params, sent.sink());
    ASSERT_EQ(outcome.kind, Kind::Value) << c.params << ": " << outcome.error;
    EXPECT_TRUE(outcome.value.is_null());
    // Fatal on a wrong count, because the next check indexes commands[0].
    ASSERT_EQ(sent.commands.size(), 1u) << c.params;
    if (c.sent) {
      EXPECT_EQ(sent.commands[0], c.sent);
    }
  }
  // An empty sink discards, and the answer is still null.
  const auto discarded = engine_command_call(R"({"cmd":{"type":"disconnect"}})", CommandSink());
  EXPECT_EQ(discarded.kind, Kind::Value);
}

TEST(EngineCommandRequest, ARefusedCommandIsTheErrorAndReachesNoSink) {
  // Empty parameters and parameters that are no object fail alike: in both, cmd is read as null.
  const struct {
    const char* params;
    const char* error;
  } cases[] = {
      {"{}", "invalid command: invalid type: null, expected internally tagged enum Command"},
      {"[1]", "invalid command: invalid type: null, expected internally tagged enum Command"},
      {R"({"cmd":{"type":"connectLive"}})", "invalid command: missing field `mode`"},
      // Parameters arrive parsed: keys in byte order, so "ip" fails before "mode" would.
      {R"({"cmd":{"type":"connectLive","mode":1,"ip":2}})",
       "invalid command: invalid type: integer `2`, expected a string"},
      {R"({"cmd":{"type":"setSettings","settings":{"gSmoothing":"max"}}})",
       "invalid command: unknown variant `max`, expected one of `off`, `low`, `medium`, `high`"},
  };
  for (const auto& c : cases) {
    Sent sent;
    const auto outcome = engine_command_call(c.params, sent.sink());
    EXPECT_EQ(outcome.kind, Kind::Error) << c.params;
    EXPECT_EQ(outcome.error, c.error) << c.params;
    EXPECT_TRUE(sent.commands.empty()) << c.params;
  }
}

}  // namespace
}  // namespace varnell_core::bridge
