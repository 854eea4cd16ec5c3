/*
 * Checks the text side of the REST code with fixed strings: reading an application or a user from
 * a JSON body, wording a failed answer, splitting an https address and deciding whether it is
 * loopback. The readers give either a filled value or a fixed error text, so their tests pair good
 * bodies with a table of refused ones. A failing row prints its reason or its input.
 */
#include "discord/rest/rest_bodies.h"

#include <gtest/gtest.h>

#include <string>

#include "discord/rest/endpoints.h"
#include "discord/rest/rest_get.h"

namespace varnell_discord::rest {
namespace {

// An id is text holding a decimal number from 1 to 2^64 - 1: 18446744073709551615 is read, while
// one more, 0, a sign or a letter is refused. Keys the reader has no use for, such as flags, are
// skipped.
TEST(ReadApplicationBody, OwnersIdsAndRefusals) {
  const auto both = read_application_body(
      R"({"id":"1234","name":"Pit Radio","owner":{"id":"7","username":"x"},"team":{"owner_user_id":"42","members":[]},"flags":0})");
  ASSERT_TRUE(both) << both.error();
  EXPECT_EQ(both->id, 1234U);
  EXPECT_EQ(both->name, "Pit Radio");
  EXPECT_EQ(both->owner_id, 7U);
  EXPECT_EQ(both->team_owner_id, 42U);
  const auto none =
      read_application_body(R"({"id":"18446744073709551615","name":"n","team":null})");
  ASSERT_TRUE(none) << none.error();
  EXPECT_EQ(none->id, 18446744073709551615ULL);
  EXPECT_FALSE(none->owner_id);
  EXPECT_FALSE(none->team_owner_id) << "a null team counts as none";

  // The owners may be left out and a null team is accepted above, but a team that is present must
  // be complete: {} is refused for lack of owner_user_id. Broken UTF-8 has an error of its own;
  // the other rows share kNotDecoded.
  const struct {
    std::string body;
    std::string_view error;
    const char* why;
  } refused[] = {
      {R"({"id":"1","name":"a","name":"b"})", kNotDecoded, "a key given twice"},
      {R"({"id":1,"name":"a"})", kNotDecoded, "an id that is no text"},
      {R"({"id":"0","name":"a"})", kNotDecoded, "id 0"},
      {R"({"id":"18446744073709551616","name":"a"})", kNotDecoded, "an id past 64 bits"},
      {R"({"id":"-1","name":"a"})", kNotDecoded, "a signed id"},
      {R"({"id":"12a","name":"a"})", kNotDecoded, "an id with a letter"},
      {R"({"name":"a"})", kNotDecoded, "no id"},
      {R"({"id":"1","name":"a"} x)", kNotDecoded, "text after the object"},
      {R"({"id":"1","name":"a","owner":{"id":"0"}})", kNotDecoded, "owner id 0"},
      {R"({"id":"1","name":"a","team":{}})", kNotDecoded, "a team without its owner"},
      {R"([])", kNotDecoded, "not an object"},
      {"", kNotDecoded, "empty"},
      {"{\"id\":\"1\",\"name\":\"\xff\"}", kNotUtf8, "not UTF-8"},
  };
  for (const auto& c : refused) {
    const auto read = read_application_body(c.body);
    ASSERT_FALSE(read) << c.why;
    EXPECT_EQ(read.error(), c.error) << c.why;
  }
}

TEST(ReadCurrentUser, FourKeysRequiredOthersSkipped) {
  const auto user = read_current_user(
      "{\"id\":\"99\",\"username\":\"pitbot\",\"discriminator\":\"0\",\"mfa_enabled\":false,"
      "\"bot\":true,\"avatar\":null,\"x\":{\"y\":[1]}}\r\n\t ");
  ASSERT_TRUE(user) << user.error();
  EXPECT_EQ(user->id, 99U);
  EXPECT_EQ(user->username, "pitbot");
  // Each row breaks one rule: a key missing, a value of the wrong type (0 for "0", "no" for
  // false), a second value after the object, or a key given twice. White space after the object,
  // as above, is allowed.
  const char* refused[] = {
      R"({"id":"99","username":"pitbot","discriminator":"0"})",  // no mfa_enabled
      R"({"username":"pitbot","discriminator":"0","mfa_enabled":true})",
      R"({"id":"99","username":"pitbot","discriminator":0,"mfa_enabled":true})",
      R"({"id":"99","username":"pitbot","discriminator":"0","mfa_enabled":"no"})",
      R"({"id":"99","username":"pitbot","discriminator":"0","mfa_enabled":true} {})",
      R"({"id":"99","id":"98","username":"p","discriminator":"0","mfa_enabled":true})",
  };
  for (const char* body : refused) {
    const auto read = read_current_user(body);
    ASSERT_FALSE(read) << body;
    EXPECT_EQ(read.error(), kNotDecoded) << body;
  }
}

// A body with a message and a numeric code is quoted whole after the status code. A body of
// another shape is quoted without the status.
TEST(FailedAnswerText, DiscordsErrorObjectOrTheBody) {
  EXPECT_EQ(
      failed_answer_text(401, R"({"message": "401: Unauthorized", "code": 0})"),
      R"(response error: status code 401, error: {"message": "401: Unauthorized", "code": 0})");
  EXPECT_EQ(failed_answer_text(500, "<html>oops</html>"),
            "response body couldn't be deserialized: <html>oops</html>");
  // These two bytes are not valid UTF-8, so they are listed as decimal numbers.
  EXPECT_EQ(failed_answer_text(500, std::string("\x01\xff", 2)),
            "response body couldn't be deserialized: [1, 255]");
  EXPECT_EQ(failed_answer_text(403, R"({"message":"no","code":"x"})"),
            R"(response body couldn't be deserialized: {"message":"no","code":"x"})")
      << "a code that is no number is no error object";
}

// Which addresses count as loopback: nothing here connects anywhere.
TEST(OnLoopback, LiteralLoopbackAddressesOnly) {
  // Accepted are 127.x.x.x in plain four-part form and ::1, over https or wss. Short, hex and
  // IPv4-mapped spellings are refused, as are plain http, a user name before the host, and the
  // ports 0 and 65536.
  const struct {
    const char* url;
    bool loopback;
  } cases[] = {
      {"https://127.0.0.1:4443/api/v10", true},
      {"https://127.9.8.7/api", true},
      {"wss://127.0.0.1:4443/?v=10&encoding=json", true},
      {"https://[::1]:4443/api/v10", true},
      {"https://localhost:4443/api/v10", false},  // a name is looked up: refused
      {"https://discord.com/api/v10", false},
      {"https://128.0.0.1/api", false},
      {"https://10.0.0.1/api", false},
      {"https://[::ffff:127.0.0.1]/api", false},
      {"http://127.0.0.1/api", false},
      {"https://127.0.0.1:0/api", false},
      {"https://127.0.0.1:65536/api", false},
      {"https://user@127.0.0.1/api", false},
      {"https://127.1/api", false},
      {"https://0x7f.0.0.1/api", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(on_loopback(c.url), c.loopback) << c.url;
  // By default the endpoints are not loopback, and both have to be replaced before the pair counts
  // as such.
  DiscordEndpoints program;
  EXPECT_FALSE(endpoints_on_loopback(program));
  program.rest = "https://127.0.0.1:1/api/v10";
  EXPECT_FALSE(endpoints_on_loopback(program)) << "the gateway too";
  program.gateway = "wss://127.0.0.1:1/";
  EXPECT_TRUE(endpoints_on_loopback(program));
}

// Without a port 443 is filled in, and without a path "/". The brackets around an IPv6 address are
// not kept in host.
TEST(ParseHttpsUrl, PartsAndDefaults) {
  const auto url = parse_https_url("https://discord.com/api/v10");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->host, "discord.com");
  EXPECT_EQ(url->port, 443);
  EXPECT_EQ(url->path, "/api/v10");
  EXPECT_FALSE(url->ip_literal);
  const auto six = parse_https_url("https://[::1]:8443");
  ASSERT_TRUE(six);
  EXPECT_EQ(six->host, "::1");
  EXPECT_EQ(six->port, 8443);
  EXPECT_EQ(six->path, "/");
  EXPECT_TRUE(six->ip_literal);
}

TEST(DiscordUserAgent, NamesTheAddressAndTheVersion) {
  const std::string agent = discord_user_agent();
  // rfind with position 0 can match only at the start, so this tests a prefix. The test fixes the
  // form and leaves the version free to change.
  EXPECT_EQ(agent.rfind("DiscordBot (http", 0), 0U) << agent;
  EXPECT_EQ(agent.back(), ')');
  EXPECT_NE(agent.find(", "), std::string::npos);
}

}  // namespace
}  // namespace varnell_discord::rest
