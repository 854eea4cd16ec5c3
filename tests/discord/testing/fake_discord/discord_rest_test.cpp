/*
 * Scripts a reply per path on a local fake, runs the bot code against it and compares the answer
 * with the requests the fake saw. One reply can be seen by two routes: the token check gives the
 * owner or a short class such as "invalidToken", the lookup gives the full error text. The
 * start-up test runs the whole bot, so it polls the status until the outcome shows and reads the
 * log as well. In the fixture serve must come before endpoints, controller and lookup, which read
 * the address of the running fake.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "discord/bot/bot_task_private.h"
#include "discord/bot/discord_bot.h"
#include "discord/rest/rest_get.h"
#include "discord/testing/fake_discord/fake_discord.h"
#include "log/log.h"
#include "support/eventually.h"

// The REST half, the token check and the bot's start-up against the fake on 127.0.0.1.
namespace varnell_discord::testing::fake_discord {
namespace {

namespace async = varnell_core::async;
namespace bot = varnell_discord::bot;
namespace rest = varnell_discord::rest;
namespace log = varnell_core::log;
using namespace std::chrono_literals;

const std::string kToken(59, 't');
const std::string kOwnedByTeam =
    R"({"id":"1234","name":"Pit Radio","owner":{"id":"7"},"team":{"owner_user_id":"42"}})";
const std::string kUser =
    R"({"id":"99","username":"pitbot","discriminator":"0","mfa_enabled":false})";

class FakeTest : public ::testing::Test {
 protected:
  // Runs before the first test, so an endpoint left at its default is refused and Discord itself
  // is not called.
  static void SetUpTestSuite() { rest::forbid_non_loopback(); }

  // A second call replaces the fake and with it the recorded requests, so each round of a loop
  // that calls it counts from zero.
  void serve(FakeScenario scenario, std::string token = kToken) {
    auto started = FakeDiscord::start(std::move(scenario), std::move(token));
    ASSERT_TRUE(started) << started.error();
    fake_ = std::move(*started);
  }
  // Besides the two addresses the client gets the fake's own CA certificate for the encrypted
  // connection.
  rest::DiscordEndpoints endpoints() const {
    rest::DiscordEndpoints at;
    at.rest = fake_->rest_base();
    at.gateway = fake_->gateway();
    at.extra_ca = fake_->ca_pem();
    return at;
  }
  std::shared_ptr<bot::DiscordBot> controller() {
    // The options carry the current fake's address, so after another serve a new controller is
    // needed.
    bot::BotOptions options;
    options.endpoints = endpoints();
    return bot::new_discord_bot(nullptr, std::move(options));
  }
  // The lookup's own text, as the bot task gets it.
  varnell_core::Result<bot::BotApplication> lookup(const std::string& token) {
    auto runtime = async::Runtime::start({.thread_name = "test-rest", .workers = 2}).value();
    return async::block_on(*runtime, bot::fetch_discord_application(*runtime, endpoints(), token));
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& seen : fake_->observations()) out.push_back(seen.path);
    return out;
  }

  std::unique_ptr<FakeDiscord> fake_;
};

TEST_F(FakeTest, TokenCheckAnswersTheApplicationOrTheClass) {
  // check and lookup are two views of one reply. Of the failures here only the 401 is classed
  // "invalidToken"; the 403, the 500, the oversized body and the dropped connection read "other",
  // and only the lookup's text tells them apart. The body of 2u << 20 bytes is 2,097,152 blanks,
  // more than the client takes.
  const struct {
    FakeReply reply;
    std::string check;   // the application's owner, or the class
    std::string lookup;  // the lookup's text ("" when it succeeds)
    const char* why;
  } cases[] = {
      {{200, kOwnedByTeam}, "42", "", "a team owner wins over the owner user"},
      {{200, R"({"id":"1234","name":"Pit Radio","owner":{"id":"7"}})"}, "7", "", "owner only"},
      {{200, R"({"id":"1234","name":"Pit Radio"})"},
       "other",
       "the application has no owner",
       "no owner"},
      {{401, R"({"message": "401: Unauthorized", "code": 0})"},
       "invalidToken",
       R"(response error: status code 401, error: {"message": "401: Unauthorized", "code": 0})",
       "a rejected token"},
      {{403, R"({"message": "Missing Access", "code": 50001})"},
       "other",
       R"(response error: status code 403, error: {"message": "Missing Access", "code": 50001})",
       "403 with no keyword"},
      {{500, "<html>boom</html>"},
       "other",
       "response body couldn't be deserialized: <html>boom</html>",
       "a non-JSON 500"},
      {{200, std::string(2u << 20, ' ')}, "other", "failed to chunk response body", "2 MiB body"},
      {{200, kOwnedByTeam, 0ms, false, true},
       "other",
       "parsing or receiving the response failed",
       "the connection closed without an answer"},
  };
  for (const auto& c : cases) {
    serve({{"/api/v10/applications/@me", c.reply}});
    // The variable has the namespace's name, but bot:: still finds the namespace: a name before ::
    // is looked up among namespaces and types, not variables.
    auto bot = controller();
    const auto checked = bot::validate_discord_token(*bot, kToken);
    if (c.lookup.empty()) {
      ASSERT_TRUE(checked) << c.why << ": " << checked.error();
      EXPECT_EQ(std::to_string(checked->owner_id), c.check) << c.why;
      EXPECT_EQ(checked->id, 1234U);
      EXPECT_EQ(checked->name, "Pit Radio");
      EXPECT_EQ(checked->invite_url, bot::bot_invite_url(1234));
    } else {
      ASSERT_FALSE(checked) << c.why;
      EXPECT_EQ(checked.error(), c.check) << c.why;
      const auto looked_up = lookup(kToken);
      ASSERT_FALSE(looked_up) << c.why;
      EXPECT_EQ(looked_up.error(), c.lookup) << c.why;
    }
    // A failing case has run both the check and the lookup by now, so only the first request, the
    // check's, is examined and the number is left open.
    const auto seen = fake_->observations();
    ASSERT_FALSE(seen.empty()) << c.why;
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].path, "/api/v10/applications/@me");
    EXPECT_EQ(seen[0].authorization, "ok") << c.why;
  }
}

TEST_F(FakeTest, TokensAreMeasuredTrimmedAndRefusedBeforeAnyIo) {
  serve({{"/api/v10/applications/@me", {200, kOwnedByTeam}}});
  auto bot = controller();
  // Blanks at the ends are cut and the rest is measured in bytes: under 30 is "invalidToken". A
  // token with a control character inside (15 + 1 + 15 = 31 bytes) gets past that and fails as a
  // header value, hence "other". Neither kind sends a request.
  const struct {
    std::string token;
    std::string answer;  // the owner, or the class
    bool sent;
    const char* why;
  } cases[] = {
      {std::string(29, 't'), "invalidToken", false, "29 bytes"},
      {"  " + std::string(9, 't') + "\n\t", "invalidToken", false, "blank around 9 bytes"},
      {std::string(15, 't') + "\n" + std::string(15, 't'), "other", false,
       "an inner line break cannot be sent"},
      {std::string(15, 't') + "\x7f" + std::string(15, 't'), "other", false, "DEL inside"},
      {std::string(30, 't'), "42", true, "30 bytes go to Discord"},
      {[] {
         std::string ten;
         for (int i = 0; i < 10; ++i) ten += "\xE2\x82\xAC";  // ten 3-byte characters
         return ten;
       }(),
       "42", true, "ten 3-byte characters count 30"},
  };
  // One fake serves the whole table, so the count runs on: an expected request raises it by one,
  // and a refused token must leave it as it was.
  std::size_t requests = 0;
  for (const auto& c : cases) {
    const auto checked = bot::validate_discord_token(*bot, c.token);
    // The fake gives its scripted reply although these tokens differ from its own, so a token that
    // was sent shows as owner 42.
    const std::string answer = checked ? std::to_string(checked->owner_id) : checked.error();
    EXPECT_EQ(answer, c.answer) << c.why;
    if (c.sent) ++requests;
    EXPECT_EQ(fake_->observations().size(), requests) << c.why;
  }
  // The line-break token's own text, from the lookup the bot task awaits.
  const auto inner = lookup(std::string(15, 't') + "\n" + std::string(15, 't'));
  ASSERT_FALSE(inner);
  EXPECT_EQ(inner.error(), "parsing the value for header authorization failed");
  EXPECT_EQ(fake_->observations().size(), requests) << "nothing sent";
}

TEST_F(FakeTest, PaddedTokenIsSentTrimmed) {
  serve({{"/api/v10/applications/@me", {200, kOwnedByTeam}}});
  auto bot = controller();
  const auto checked = bot::validate_discord_token(*bot, "  " + kToken + "\n\t");
  ASSERT_TRUE(checked) << checked.error();
  ASSERT_EQ(fake_->observations().size(), 1U);
  // The fake was started with the bare kToken, so "ok" shows that the blanks were cut before
  // sending.
  EXPECT_EQ(fake_->observations()[0].authorization, "ok");
}

TEST_F(FakeTest, ClosedPortIsOther) {
  std::uint16_t closed = 0;
  {
    // Starting and dropping a fake yields a port number on which the fake no longer listens.
    serve({});
    closed = fake_->port();
    fake_.reset();
  }
  bot::BotOptions options;
  options.endpoints.rest = "https://127.0.0.1:" + std::to_string(closed) + "/api/v10";
  auto bot = bot::new_discord_bot(nullptr, std::move(options));
  const auto checked = bot::validate_discord_token(*bot, kToken);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), "other");
}

TEST_F(FakeTest, NonLoopbackAddressIsRefusedWithoutConnecting) {
  bot::BotOptions options;
  options.endpoints.rest = "https://192.0.2.1/api/v10";  // TEST-NET-1: never reached
  auto bot = bot::new_discord_bot(nullptr, std::move(options));
  const auto started = std::chrono::steady_clock::now();
  const auto checked = bot::validate_discord_token(*bot, kToken);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), "other");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << "refused before a connect";
  auto runtime = async::Runtime::start({.thread_name = "test-rest", .workers = 1}).value();
  rest::DiscordEndpoints named;  // Discord's own address: no name is looked up
  const auto refused =
      async::block_on(*runtime, bot::fetch_discord_application(*runtime, named, kToken));
  ASSERT_FALSE(refused);
  // The text is the same as for a connection closed without an answer, so it does not show that
  // the address was refused.
  EXPECT_EQ(refused.error(), "parsing or receiving the response failed");
}

using varnell_test::eventually;

TEST_F(FakeTest, StartUpLooksUpTheApplicationThenItsOwnUser) {
  // Start-up makes two requests in a fixed order and ends at the first that fails, so paths has
  // one entry for the 401 and two for the other rows. The warning is "discord bot stopped: "
  // followed by the failed request's own text.
  const struct {
    FakeReply application;
    FakeReply user;
    std::vector<std::string> paths;
    std::string error;    // the status's class; "" when the start-up succeeds
    std::string warning;  // the log's text
    const char* why;
  } cases[] = {
      {{401, R"({"message": "401: Unauthorized", "code": 0})"},
       {200, kUser},
       {"/api/v10/applications/@me"},
       "invalidToken",
       R"(discord bot stopped: response error: status code 401, error: {"message": "401: Unauthorized", "code": 0})",
       "a rejected token sends no users/@me"},
      {{200, kOwnedByTeam},
       {200, R"({"id":"99","username":"pitbot","discriminator":"0"})"},
       {"/api/v10/applications/@me", "/api/v10/users/@me"},
       "other",
       "discord bot stopped: failed to deserialize response body",
       "no mfa_enabled"},
      {{200, kOwnedByTeam},
       {200, R"({"id":"99","username":"pitbot","discriminator":"0","mfa_enabled":false} ok)"},
       {"/api/v10/applications/@me", "/api/v10/users/@me"},
       "other",
       "discord bot stopped: failed to deserialize response body",
       "trailing text"},
      {{200, kOwnedByTeam},
       {200,
        R"({"id":"99","username":"pitbot","discriminator":"0","mfa_enabled":true,"bot":true,"verified":true})"
        "\r\n\t "},
       {"/api/v10/applications/@me", "/api/v10/users/@me"},
       "",
       "",
       "extra keys and trailing white space"},
      {{200, kOwnedByTeam},
       {503, "down"},
       {"/api/v10/applications/@me", "/api/v10/users/@me"},
       "other",
       "discord bot stopped: response body couldn't be deserialized: down",
       "the user request fails"},
  };
  for (const auto& c : cases) {
    // Made anew in each round, so the warnings counted below belong to this case alone.
    log::Capture capture;
    serve({{"/api/v10/applications/@me", c.application}, {"/api/v10/users/@me", c.user}});
    auto bot = controller();
    ASSERT_FALSE(bot::start_discord_bot(*bot, kToken));
    // The requests come from the bot's task, so the test has to wait for them. Waiting for at
    // least the expected number leaves a surplus request to be caught by the exact comparison of
    // paths below.
    ASSERT_TRUE(eventually([&] { return fake_->observations().size() >= c.paths.size(); }))
        << c.why;
    if (!c.error.empty()) {
      ASSERT_TRUE(eventually([&] { return bot::discord_status_copy(*bot).state == "error"; }))
          << c.why;
      const auto status = bot::discord_status_copy(*bot);
      EXPECT_EQ(status.error, c.error) << c.why;
      // The name stays unset even when the application was read and only the user request failed.
      EXPECT_FALSE(status.botName) << c.why;
      const auto warnings = capture.messages("varnell_discord", log::Level::Warn);
      ASSERT_EQ(warnings.size(), 1U) << c.why;
      EXPECT_EQ(warnings[0], c.warning) << c.why;
      EXPECT_EQ(warnings[0].find(kToken), std::string::npos) << "no token in the log";
    } else {
      // The set-up names the bot after the application; READY at the fake's gateway then
      // shows it waiting.
      ASSERT_TRUE(eventually([&] { return bot::discord_status_copy(*bot).state == "waiting"; }))
          << c.why;
      EXPECT_EQ(bot::discord_status_copy(*bot).botName, "Pit Radio") << c.why;
      EXPECT_TRUE(capture.messages("varnell_discord", log::Level::Warn).empty()) << c.why;
    }
    EXPECT_EQ(paths(), c.paths) << c.why;
    for (const auto& seen : fake_->observations())
      EXPECT_EQ(seen.authorization, "ok") << c.why << " " << seen.path;
    bot::stop_discord_bot(*bot);
    // A task waiting after its start-up ends on the stop: nothing is left to wait for.
    const auto destroying = std::chrono::steady_clock::now();
    // Destroyed by hand and not at the end of the round, so that the time it takes can be
    // measured.
    bot.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - destroying, 500ms) << c.why;
  }
}

// The id goes in as plain decimal digits. The whole address is compared, so a change to the scope
// or the permissions fails here too.
TEST(BotInviteUrl, ForApplication1234) {
  EXPECT_EQ(bot::bot_invite_url(1234),
            "https://discord.com/oauth2/authorize?client_id=1234&scope=bot&permissions=3146752");
}

}  // namespace
}  // namespace varnell_discord::testing::fake_discord
