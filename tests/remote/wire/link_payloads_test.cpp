/*
 * Checks the JSON payloads of the engineer link in both directions: the exact text the writers
 * produce, and what the readers make of good, odd and broken input. Because the writers are
 * compared with whole strings, a changed member order or an added space fails here. The hello
 * reader gives nothing for a payload that is no object, while the request and reply readers still
 * return a value, with defaults for whatever they cannot use.
 */
#include "remote/wire/link_payloads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/json.h"

namespace wire = varnell_core::remote::wire;
namespace json = varnell_core::json;

namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(LinkPayloads, WritersAreCompactWithSortedKeys) {
  EXPECT_EQ(
      wire::write_engineer_hello({"Ann \"A\"", "2abc43f936da9746", "aaaq"}),
      R"({"appVersion":"0.7.0","name":"Ann \"A\"","registry":"2abc43f936da9746","secret":"aaaq"})");
  EXPECT_EQ(wire::write_hello_accept("Bo"), R"({"appVersion":"0.7.0","driver":"Bo"})");
  EXPECT_EQ(wire::write_hello_reject(wire::RejectReason::BadCode), R"({"reason":"badCode"})");
  // Of these three refusals only this one carries appVersion, so the refused side can tell which
  // version it met.
  EXPECT_EQ(wire::write_hello_reject(wire::RejectReason::Version),
            R"({"appVersion":"0.7.0","reason":"version"})");
  EXPECT_EQ(wire::write_hello_reject(wire::RejectReason::Full), R"({"reason":"full"})");
  // The params go in as z, a and come out as a, z: sorting reaches nested objects, not just the
  // outer members.
  EXPECT_EQ(
      wire::write_engineer_request(7, "list_laps", json::Value::parse(R"({"z":1,"a":[true]})")),
      R"({"id":7,"method":"list_laps","params":{"a":[true],"z":1}})");
  EXPECT_EQ(wire::write_engineer_reply(json::Value(7u), json::Value(nullptr)),
            R"({"id":7,"ok":true,"result":null})");
  EXPECT_EQ(wire::write_engineer_reply(json::Value("x"), varnell_core::fail("not allowed: a")),
            R"({"error":"not allowed: a","id":"x","ok":false})");
}

TEST(LinkPayloads, HelloMembersAreTakenByNameWhenStrings) {
  const auto hello = wire::read_engineer_hello(
      bytes_of(R"({"extra":{},"name":"","registry":5,"secret":"abc","appVersion":"9"})"));
  ASSERT_TRUE(hello);
  EXPECT_EQ(hello->name, "");
  EXPECT_FALSE(hello->registry) << "a number is no registry text";
  EXPECT_EQ(hello->secret, "abc");
  // The text {}x holds a whole object and one stray character, so trailing text refuses the
  // payload too.
  for (std::string_view not_object : {"", "[]", "\"x\"", "{", "{}x", "null"})
    EXPECT_FALSE(wire::read_engineer_hello(bytes_of(not_object))) << not_object;
  // Missing members do not refuse a hello; a caller has to test each one before using it.
  EXPECT_TRUE(wire::read_engineer_hello(bytes_of("{}")));
}

TEST(LinkPayloads, AnswerMembersFallBackWhenUnusable) {
  EXPECT_EQ(wire::read_accept_driver(bytes_of(R"({"appVersion":"1","driver":"Dee"})")), "Dee");
  for (std::string_view text : {"{}", R"({"driver":3})", "not json", ""})
    EXPECT_EQ(wire::read_accept_driver(bytes_of(text)), "") << text;
  EXPECT_EQ(wire::read_reject_reason(bytes_of(R"({"reason":"full"})")), "full");
  // A missing reason is an empty optional, unlike the driver above, which falls back to an empty
  // string.
  for (std::string_view text : {"{}", R"({"reason":1})", "not json"})
    EXPECT_FALSE(wire::read_reject_reason(bytes_of(text))) << text;
}

TEST(LinkPayloads, RequestMembersHaveTheirDefaults) {
  // The id is an object and the params an array here: both are kept as sent, whatever their JSON
  // type.
  const auto full = wire::read_engineer_request(
      bytes_of(R"({"id":{"k":1},"method":"track_map","params":[1],"x":0})"));
  EXPECT_EQ(full.id, json::Value::parse(R"({"k":1})"));
  EXPECT_EQ(full.method, "track_map");
  EXPECT_EQ(full.params, json::Value::parse("[1]"));
  for (std::string_view text : {"not json", "[1]", "{}", R"({"method":5})"}) {
    const auto request = wire::read_engineer_request(bytes_of(text));
    EXPECT_TRUE(request.id.is_null()) << text;
    EXPECT_EQ(request.method, "") << text;
    EXPECT_TRUE(request.params.is_null()) << text;
  }
}

// The reply's id must be a non-negative integer to match a call; the outcome is the result
// only for `ok` the boolean true.
TEST(LinkPayloads, ReplyIdAndOutcome) {
  struct Case {
    std::string_view text;
    std::uint64_t id;
    bool ok;
    std::string_view value;  // the result as JSON, or the error text
  };
  // The id and the outcome are read independently: "5", 5.0 and -5 all give id 0, yet ok still
  // decides the outcome. A failure without an error member reads "error", while an empty error
  // text stays empty.
  const Case cases[] = {
      {R"({"id":5,"ok":true,"result":{"a":1}})", 5, true, R"({"a":1})"},
      {R"({"id":5,"ok":true})", 5, true, "null"},
      {R"({"id":5,"ok":false})", 5, false, "error"},
      {R"({"id":5,"ok":false,"error":""})", 5, false, ""},
      {R"({"id":5,"ok":false,"error":"full"})", 5, false, "full"},
      {R"({"id":5,"ok":"true","result":1})", 5, false, "error"},
      {R"({"id":"5","ok":true})", 0, true, "null"},
      {R"({"id":5.0,"ok":true})", 0, true, "null"},
      {R"({"id":-5,"ok":true})", 0, true, "null"},
      {R"({"ok":true})", 0, true, "null"},
      {"not json", 0, false, "error"},
  };
  for (const Case& c : cases) {
    const auto reply = wire::read_engineer_reply(bytes_of(c.text));
    EXPECT_EQ(reply.id, c.id) << c.text;
    // Must stop the test on a mismatch, as the branches below read the result or the error, and
    // only one of them exists.
    ASSERT_EQ(reply.outcome.ok(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(*reply.outcome, json::Value::parse(c.value)) << c.text;
    } else {
      EXPECT_EQ(reply.outcome.error(), c.value) << c.text;
    }
  }
}

}  // namespace
