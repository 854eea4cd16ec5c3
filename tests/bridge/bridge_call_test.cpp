/*
 * Checks how the bridge picks a handler by name and turns its result into an outcome. A call ends
 * in one of three kinds: a value, an error, or not handled when no method has that name. The tests
 * call the real methods through bridge_call, run throwing handlers directly through run_method,
 * and search a small private index built by make_method_index.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <system_error>

#include "bridge/bridge.h"
#include "bridge/method_index.h"

namespace varnell_core::bridge {
namespace {

using Kind = BridgeOutcome::Kind;

// The folder does not exist but its path is absolute, as bridge_call demands, so the methods asked
// here must answer without any stored data.
BridgeOutcome call_without_data(std::string_view method,
                                const json::Value& params = json::Value::object()) {
  return bridge_call(method, params, "/nonexistent/varnell-data", CommandSink{});
}

TEST(BridgeCall, SelectsByTheExactName) {
  EXPECT_EQ(call_without_data("games").kind, Kind::Value);
  EXPECT_EQ(call_without_data("registry").kind, Kind::Value);
  // Near misses of real names: other case, added spaces, one letter short or over, and bare
  // prefixes.
  for (std::string_view name :
       {"Games", "GAMES", "games ", " games", "game", "gamesx", "", "ga", "registr", "nosuch"})
    EXPECT_EQ(call_without_data(name).kind, Kind::NotHandled) << '"' << name << '"';
}

TEST(BridgeCall, NamesOutOfTheLengthRangeAreNotHandled) {
  // 32 bytes that start with a known name.
  const std::string long_name = "registry" + std::string(24, '_');
  ASSERT_EQ(long_name.size(), 32u);
  EXPECT_EQ(call_without_data(long_name).kind, Kind::NotHandled);
  // The explicit length keeps the NUL as a sixth byte; as a plain C string the name would end
  // after five and match "games".
  EXPECT_EQ(call_without_data(std::string_view("games\0", 6)).kind, Kind::NotHandled);
}

TEST(BridgeCall, ParamsOfAnyTypeAreAccepted) {
  for (const char* text : {"null", "[1,2]", "3", "{\"game\":\"F1\"}"})
    EXPECT_EQ(call_without_data("games", json::parse(text).value()).kind, Kind::Value) << text;
}

TEST(BridgeCall, GamesAnswersTheRegistryWithSharedMemory) {
  const auto outcome = call_without_data("games");
  ASSERT_EQ(outcome.kind, Kind::Value);
  const std::string text = json::dump(outcome.value);
  EXPECT_EQ(text.rfind("{\"games\":[{", 0), 0u) << text.substr(0, 40);
  // With the check of the start, this shows that "games" and "sharedMemory" are the outermost
  // keys, in that order.
  EXPECT_TRUE(text.ends_with("],\"sharedMemory\":true}"));
  const auto& games = outcome.value.at("games");
  ASSERT_EQ(games.size(), 10u);
  EXPECT_EQ(games[0].at("id"), "gt7");
  EXPECT_EQ(games[9].at("id"), "iracing");
  EXPECT_EQ(json::dump(games[0].at("transport")), R"({"kind":"gt7Heartbeat","port":33740})");
}

TEST(BridgeCall, RegistryAnswersEveryChannel) {
  const auto outcome = call_without_data("registry");
  ASSERT_EQ(outcome.kind, Kind::Value);
  // One key only, so nothing travels beside the channel list.
  ASSERT_EQ(outcome.value.size(), 1u);
  EXPECT_EQ(outcome.value.at("channels").size(), 258u);
}

// A private index shows the selection rules independently of the real method table.
Result<json::Value> answer_one(const Request&) { return json::Value(1); }
Result<json::Value> answer_two(const Request&) { return json::Value(2); }
// "abc" and "abd" differ only in their last letter, so a lookup by length and first letters cannot
// tell them apart.
constexpr Method kFamilyA[] = {{"abc", answer_one}, {"abd", answer_two}};
// 31 characters, the longest name the index test looks up with success.
constexpr Method kFamilyB[] = {{"abcdefghijklmnopqrstuvwxyz01234", answer_two},
                               {"ab_c", answer_one}};
constexpr std::span<const Method> kFamilies[] = {kFamilyA, kFamilyB};

Result<json::Value> throws_bad_alloc(const Request&) { throw std::bad_alloc(); }
Result<json::Value> throws_system_error(const Request&) {
  throw std::system_error(EIO, std::generic_category(), "getrandom");
}
// An int does not derive from std::exception, so only a catch-all handler can stop it.
Result<json::Value> throws_something_else(const Request&) { throw 42; }

// Regression: an exception of a handler (an allocation, the random source) escaped into the
// caller's thread. It is now the request's error.
TEST(BridgeCall, WhateverAHandlerThrowsIsAnInternalError) {
  struct Case {
    Method method;
    std::string expected;
  };
  // The library's own texts are built in at run time, because the wording of what() and of the EIO
  // message belongs to the platform.
  const Case cases[] = {
      {{"boom", throws_bad_alloc}, std::string("internal error: ") + std::bad_alloc().what()},
      {{"boom", throws_system_error},
       "internal error: getrandom: " + std::error_code(EIO, std::generic_category()).message()},
      {{"boom", throws_something_else}, "internal error: unknown exception"},
  };
  for (const auto& c : cases) {
    const auto outcome =
        run_method(c.method, json::Value::object(), "/nonexistent/varnell-data", CommandSink{});
    ASSERT_EQ(outcome.kind, Kind::Error) << c.expected;
    EXPECT_EQ(outcome.error, c.expected);
  }
}

// Mended fault: "" wrote "gt7.db" and the packs into the current directory.
TEST(BridgeCall, AnEmptyOrRelativeDataDirectoryIsRefused) {
  // The last two contain slashes but do not start with one, so they are relative as well.
  for (const char* dir : {"", "relative", "./data", "data/../x"}) {
    const auto outcome = bridge_call("track_pack_info", json::Value::object(), dir, CommandSink{});
    ASSERT_EQ(outcome.kind, Kind::Error) << dir;
    EXPECT_EQ(outcome.error, "data directory must be an absolute path") << dir;
  }
  // An unknown method stays unknown whatever the folder.
  EXPECT_EQ(bridge_call("nosuch", json::Value::object(), "", CommandSink{}).kind, Kind::NotHandled);
}

TEST(MethodIndex, FindsWholeNamesOfEveryLengthBetween3And31) {
  const auto index = make_method_index(kFamilies);
  ASSERT_TRUE(index) << index.error();
  // Two handlers serve four names, so comparing the handler shows that the lookup reached the
  // right entry and not just some entry.
  EXPECT_EQ(index->find("abc")->handler, answer_one);
  EXPECT_EQ(index->find("abd")->handler, answer_two);
  EXPECT_EQ(index->find("ab_c")->handler, answer_one);
  EXPECT_EQ(index->find("abcdefghijklmnopqrstuvwxyz01234")->handler, answer_two);
  // Misses around the stored names: too short, right length with a wrong last letter, as long as
  // "ab_c", other case, and 32 characters where the longest name has 31.
  for (std::string_view name :
       {"ab", "abe", "abx", "abcd", "ABC", "abcdefghijklmnopqrstuvwxyz012345", ""})
    EXPECT_EQ(index->find(name), nullptr) << name;
}

}  // namespace
}  // namespace varnell_core::bridge
