#include <gtest/gtest.h>

#include <chrono>

#include "discord/bot/bot_task_private.h"
#include "discord/bot/discord_bot.h"
#include "discord/rest/rest_get.h"
#include "discord/testing/fake_discord/fake_discord.h"

// The REST half's time limits in real time, against the fake on 127.0.0.1: a head that
// comes after 11 s, and a body that never comes.
namespace varnell_discord::testing::fake_discord {
namespace {

namespace async = varnell_core::async;
namespace bot = varnell_discord::bot;
namespace rest = varnell_discord::rest;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kToken(59, 't');
const std::string kOwnedByTeam =
    R"({"id":"1234","name":"Pit Radio","owner":{"id":"7"},"team":{"owner_user_id":"42"}})";

struct Served {
  std::unique_ptr<FakeDiscord> fake;
  rest::DiscordEndpoints endpoints;
};

Served serve(FakeReply reply) {
  rest::forbid_non_loopback();
  auto started = FakeDiscord::start({{"/api/v10/applications/@me", std::move(reply)}}, kToken);
  if (!started) ADD_FAILURE() << started.error();
  Served out{std::move(*started), {}};
  out.endpoints.rest = out.fake->rest_base();
  out.endpoints.gateway = out.fake->gateway();
  out.endpoints.extra_ca = out.fake->ca_pem();
  return out;
}

TEST(DiscordRestLimits, HeadAfterElevenSecondsTimesOutAtTen) {
  Served served = serve({200, kOwnedByTeam, 11s});
  auto runtime = async::Runtime::start({.thread_name = "test-rest", .workers = 2}).value();
  const auto start = Clock::now();
  const auto looked_up =
      async::block_on(*runtime, bot::fetch_discord_application(*runtime, served.endpoints, kToken));
  const auto waited = Clock::now() - start;
  ASSERT_FALSE(looked_up);
  EXPECT_EQ(looked_up.error(), "request timed out");
  EXPECT_GE(waited, 10s);
  EXPECT_LT(waited, 11s);

  bot::BotOptions options;
  options.endpoints = served.endpoints;
  auto controller = bot::new_discord_bot(nullptr, options);
  const auto checked = bot::validate_discord_token(*controller, kToken);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), "network");
}

TEST(DiscordRestLimits, StalledBodyIsNetworkAtTheCheckDeadline) {
  Served served = serve({200, kOwnedByTeam, 0ms, true});
  bot::BotOptions options;
  options.endpoints = served.endpoints;
  auto controller = bot::new_discord_bot(nullptr, options);
  const auto start = Clock::now();
  const auto checked = bot::validate_discord_token(*controller, kToken);
  const auto waited = Clock::now() - start;
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), "network");
  EXPECT_GE(waited, 15s);
  EXPECT_LT(waited, 16s);
}

}  // namespace
}  // namespace varnell_discord::testing::fake_discord
