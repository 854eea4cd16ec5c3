#include "discord/bot/discord_bot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace varnell_discord::bot {
namespace {

using Plays = std::vector<std::vector<std::string>>;

TEST(DiscordBot, PlaysAreQueuedOnlyWhileRunning) {
  auto bot = new_discord_bot(nullptr);
  EXPECT_FALSE(discord_bot_running(*bot));
  play_discord_clip(*bot, "en/volta_01");
  EXPECT_TRUE(take_discord_plays(*bot).empty()) << "ignored before a start";

  EXPECT_FALSE(start_discord_bot(*bot, "token"));
  EXPECT_TRUE(discord_bot_running(*bot));
  play_discord_clip(*bot, "en/volta_01");
  play_discord_clips(*bot, {"radio/bip_in", "radio/bip_out"});
  EXPECT_EQ(take_discord_plays(*bot), (Plays{{"en/volta_01"}, {"radio/bip_in", "radio/bip_out"}}));
  EXPECT_TRUE(take_discord_plays(*bot).empty());

  play_discord_clip(*bot, "dropped with the channel");
  stop_discord_bot(*bot);
  EXPECT_FALSE(discord_bot_running(*bot));
  EXPECT_EQ(discord_bot_status(*bot).state, "off");
  EXPECT_TRUE(take_discord_plays(*bot).empty());
}

TEST(DiscordBot, RestartDropsWhatTheOldChannelHeld) {
  auto bot = new_discord_bot(nullptr);
  start_discord_bot(*bot, "token");
  play_discord_clip(*bot, "old");
  start_discord_bot(*bot, "token");
  EXPECT_TRUE(take_discord_plays(*bot).empty());
}

TEST(DiscordBot, VolumeIsClampedToZeroToOne) {
  const struct {
    float given;
    float stored;
  } cases[] = {{0.5F, 0.5F}, {-1.0F, 0.0F}, {2.0F, 1.0F}, {std::nanf(""), 0.0F}};
  auto bot = new_discord_bot(nullptr);
  EXPECT_EQ(discord_volume(*bot), 1.0F) << "a new bot plays at full volume";
  for (const auto& c : cases) {
    set_discord_volume(*bot, c.given);
    EXPECT_EQ(discord_volume(*bot), c.stored) << c.given;
  }
}

TEST(DiscordState, VoiceLanguageStartsPortuguese) {
  DiscordState state("/tmp/discord.json", new_discord_bot(nullptr), DiscordSettings{});
  EXPECT_EQ(discord_language(state), "pt-BR");
  EXPECT_FALSE(state.settings.enabled);
  EXPECT_EQ(state.settings.volume, 1.0F);
}

// The one language field of the bot: the clips it plays and the language Max's settings hand it.
TEST(DiscordState, VoiceLanguageIsEnglishOnlyForExactlyEn) {
  DiscordState state("/tmp/discord.json", new_discord_bot(nullptr), DiscordSettings{});
  const std::pair<const char*, const char*> cases[] = {
      {"en", "en"}, {"en-US", "pt-BR"}, {"pt-BR", "pt-BR"}, {"", "pt-BR"}, {"EN", "pt-BR"}};
  for (const auto& [given, want] : cases) {
    set_discord_lang(state, given);
    EXPECT_EQ(discord_language(state), want) << given;
  }
}

}  // namespace
}  // namespace varnell_discord::bot
