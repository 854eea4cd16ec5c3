/*
 * Checks how saved settings become a running bot. A Rig holds temporary folders, a token seal and
 * a local fake server; a test saves settings through it, starts the services, then compares the
 * returned state with the requests the fake observed. Starting needs both the enabled flag and a
 * token, so the negative cases look for silence on the fake's side. The last test builds a state
 * directly and exercises only the language choice.
 */
#include "app/discord/discord_services.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/discord/settings_file.h"
#include "discord/bot/bot_status.h"
#include "discord/rest/rest_get.h"
#include "discord/testing/fake_discord/fake_discord.h"
#include "support/paths.h"

// The bot's start-up from "discord.json", against the fake Discord on 127.0.0.1.
namespace varnell_app::discord {
// Named, not anonymous: the tests of this folder are built in one batch.
namespace discord_services_test {

namespace bot = varnell_discord::bot;
namespace fake = varnell_discord::testing::fake_discord;
using namespace std::chrono_literals;

// The fake is started with this same token, so a request reported as "ok" shows that the sealed
// token was opened correctly on its way to the header.
const std::string kToken = "MTIzNDU2Nzg5MDEyMzQ1Njc4.Gabcde.0123456789abcdefghijklmnopqrstuvwxyzAB";

// Member order matters: `seal` is built from `config.path()`, so `config` must be declared first.
// Tests create their state after the Rig, so the state is released before the fake server goes
// away.
struct Rig {
  varnell_test::TempDir data;
  varnell_test::TempDir config;
  secret::TokenSeal seal{config.path() / "com.varnell.app"};
  std::unique_ptr<fake::FakeDiscord> served;
  bot::BotOptions options;

  Rig() {
    // Set before any endpoint exists, so a wrongly filled option cannot send a test's request to
    // the real service.
    varnell_discord::rest::forbid_non_loopback();
    auto started = fake::FakeDiscord::start(
        {{"/api/v10/applications/@me",
          {200, R"({"id":"1234","name":"Pit Radio","owner":{"id":"7"}})"}}},
        kToken);
    if (!started) ADD_FAILURE() << started.error();
    served = std::move(*started);
    options.endpoints.rest = served->rest_base();
    options.endpoints.gateway = served->gateway();
    options.endpoints.extra_ca = served->ca_pem();
  }
  void save(const DiscordSettings& settings) {
    ASSERT_TRUE(save_discord_settings(data.path() / "discord.json", settings, seal));
  }
  std::shared_ptr<DiscordState> start() {
    return start_discord_services(data.path(), nullptr, options, seal);
  }
  // Waits a little for the lookups the fake has seen to reach `count`.
  std::size_t lookups(std::size_t count) {
    // The deadline bounds the wait: if too few requests arrive, the smaller count is returned and
    // the caller's assertion fails instead of the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (served->observations().size() < count && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(5ms);
    return served->observations().size();
  }
};

TEST(StartDiscordServices, AnEnabledFileWithATokenStartsTheBotAndTheFakeSeesTheLookup) {
  Rig rig;
  rig.save({kToken, true, 0.35F, 1234, "Pit Radio"});
  const auto state = rig.start();
  EXPECT_TRUE(bot::discord_bot_running(*state->controller));
  EXPECT_EQ(bot::discord_volume(*state->controller), 0.35F) << "the loaded volume";
  EXPECT_EQ(state->settings_path, rig.data.path() / "discord.json");
  EXPECT_EQ(discord_language(*state), "pt-BR");
  EXPECT_EQ(discord_settings_copy(*state).token, kToken) << "unsealed in memory";
  // The start-up's second request too: a bot let go in the middle of one leaves its task to
  // a runtime that outlives the test (the leak checker's report).
  ASSERT_GE(rig.lookups(2), 2U);
  // `front()` needs a non-empty list, which the ASSERT above guarantees by ending the test early.
  const auto seen = rig.served->observations().front();
  EXPECT_EQ(seen.path, "/api/v10/applications/@me");
  EXPECT_EQ(seen.authorization, "ok") << "the unsealed token, as the fake expects it";
}

TEST(StartDiscordServices, NothingStartsUnlessEnabledWithAToken) {
  const struct {
    const char* why;
    bool write;
    DiscordSettings settings;
    float volume;
  } cases[] = {
      {"no file: the defaults, volume 1.0", false, {}, 1.0F},
      {"enabled with an empty token", true, {"", true, 0.5F, 0, ""}, 0.5F},
      {"a token, not enabled", true, {kToken, false, 0.25F, 1234, "Pit Radio"}, 0.25F},
  };
  for (const auto& c : cases) {
    Rig rig;
    if (c.write) rig.save(c.settings);
    const auto state = rig.start();
    EXPECT_FALSE(bot::discord_bot_running(*state->controller)) << c.why;
    EXPECT_EQ(bot::discord_status_copy(*state->controller).state, "off") << c.why;
    EXPECT_EQ(bot::discord_volume(*state->controller), c.volume) << c.why;
    // Enabled with an empty token still reads back as enabled: the bot stays off, but the stored
    // choice is not altered. With no file the flag is false.
    EXPECT_EQ(discord_settings_copy(*state).enabled, c.write && c.settings.enabled) << c.why;
    // A request that should not happen cannot be waited for, so this pause gives a stray one time
    // to reach the fake before the list is checked.
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(rig.served->observations().empty()) << c.why;
  }
}

TEST(DiscordState, VoiceLanguageIsEnglishOnlyForExactlyEn) {
  DiscordState state("/tmp/discord.json", bot::new_discord_bot(nullptr), DiscordSettings{},
                     secret::TokenSeal("/nonexistent"));
  EXPECT_EQ(discord_language(state), "pt-BR");
  // All rows run on one state in this order, so "en-US" after "en" also shows that the language
  // returns to "pt-BR" and does not keep its last value.
  const std::pair<const char*, const char*> cases[] = {
      {"en", "en"}, {"en-US", "pt-BR"}, {"pt-BR", "pt-BR"}, {"", "pt-BR"}, {"EN", "pt-BR"}};
  for (const auto& [given, want] : cases) {
    set_discord_lang(state, given);
    EXPECT_EQ(discord_language(state), want) << given;
  }
}

}  // namespace discord_services_test
}  // namespace varnell_app::discord
