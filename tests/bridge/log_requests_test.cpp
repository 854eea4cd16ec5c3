/*
 * Sends log requests through bridge_call and reads back what reached the log through a
 * log::Capture. The table pairs each parameter text with the one record it must leave, so odd
 * parameters are shown to fall back to an empty message or the Info level instead of failing. The
 * second test checks that near misses of the request name are not handled and leave no record.
 */
#include "bridge/log_requests.h"

#include <gtest/gtest.h>

#include <string>

#include "bridge/bridge.h"
#include "log/log.h"

namespace varnell_core::bridge {
namespace {

using Kind = BridgeOutcome::Kind;

// Counts in pieces, not bytes: 5,000 copies of a two-byte character make 10,000 bytes, which is
// how the cases tell a limit in characters from one in bytes.
std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(LogRequest, WritesOneRecordOfTheWebInterfaceAndAnswersNull) {
  struct Case {
    std::string params;
    log::Level level;
    std::string message;
    const char* why;
  };
  const Case cases[] = {
      {"null", log::Level::Info, "", "params null: every parameter missing"},
      {"[1,2]", log::Level::Info, "", "params an array"},
      {"7", log::Level::Info, "", "params a number"},
      {R"({"message":42})", log::Level::Info, "", "a message that is no string"},
      {R"({"message":"hi","level":"warn"})", log::Level::Warn, "hi", "warn"},
      {R"({"message":"boom","level":"error"})", log::Level::Error, "boom", "error"},
      {R"({"message":"x","level":"ERROR"})", log::Level::Info, "x", "level in capitals"},
      {R"({"message":"x","level":"debug"})", log::Level::Info, "x", "debug is no level here"},
      {R"({"message":"x","level":"warn "})", log::Level::Info, "x", "a trailing blank"},
      {R"({"message":"x","level":1})", log::Level::Info, "x", "a level that is no string"},
      {R"({"message":"a\nb"})", log::Level::Info, "a\nb", "kept whole; the file escapes it"},
      {R"({"message":")" + repeat("a", 5'000) + R"("})", log::Level::Info, repeat("a", 2'000),
       "5,000 characters keep the first 2,000"},
      {R"({"message":")" + repeat("é", 5'000) + R"("})", log::Level::Info, repeat("é", 2'000),
       "two-byte characters count as one each"},
      {R"({"message":")" + repeat("\xF0\x9F\x8F\x81", 2'000) + R"("})", log::Level::Info,
       repeat("\xF0\x9F\x8F\x81", 2'000), "2,000 four-byte characters are all kept"},
      {R"({"message":")" + repeat("\xF0\x9F\x8F\x81", 2'001) + R"("})", log::Level::Info,
       repeat("\xF0\x9F\x8F\x81", 2'000), "never cut inside a character"},
  };
  for (const auto& c : cases) {
    // A new capture for each case keeps the count of one record exact; shared across cases, it
    // would also hold the earlier ones.
    log::Capture capture;
    const auto params = json::parse(c.params);
    ASSERT_TRUE(params.ok()) << c.why;
    const auto outcome = bridge_call("log", *params, "/nonexistent/varnell-data", CommandSink{});
    ASSERT_EQ(outcome.kind, Kind::Value) << c.why << ": " << outcome.error;
    EXPECT_TRUE(outcome.value.is_null()) << c.why;
    const auto records = capture.records();
    // Must stop the test on failure, since records[0] below needs an element.
    ASSERT_EQ(records.size(), 1u) << c.why;
    EXPECT_EQ(records[0].target, "gt7::ui") << c.why;
    EXPECT_EQ(records[0].level, c.level) << c.why;
    EXPECT_EQ(records[0].message, c.message) << c.why;
  }
}

TEST(LogRequest, OnlyTheExactNameIsHandled) {
  // Neither case nor surrounding blanks are forgiven in a request name.
  for (const char* name : {"Log", "LOG", "log ", " log"}) {
    log::Capture capture;
    EXPECT_EQ(bridge_call(name, json::Value::object(), "/tmp", CommandSink{}).kind,
              Kind::NotHandled)
        << name;
    EXPECT_TRUE(capture.records().empty());
  }
}

}  // namespace
}  // namespace varnell_core::bridge
