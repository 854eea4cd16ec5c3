/*
 * Drives the Discord methods by name through discord_dispatch and compares their answers, the
 * settings file and the bot's starts. Rig joins the parts: a fake server answers the token check,
 * one temporary folder holds discord.json, another is for the seal, and a recording opener stands
 * in for the browser. A call passes from JSON text through the dispatcher into the shared
 * DiscordState, which holds the settings and the bot controller. Some tests make calls from
 * several threads to check that saves, volume changes and a reset keep memory and file in step.
 */
#include "app/discord/discord_methods.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/discord/settings_file.h"
#include "discord/rest/rest_get.h"
#include "discord/testing/command_tap.h"
#include "discord/testing/fake_discord/fake_discord.h"
#include "json/json.h"
#include "log/log.h"
#include "support/paths.h"

// The seven methods at the fake Discord on 127.0.0.1. The bot's starts feed a command tap
// (or a stand-in task that answers the voice test), so the status stays where the methods
// leave it; the token check runs for real against the fake.
namespace varnell_app::discord {
// Named, not anonymous: the tests of this folder are built in one batch.
namespace discord_methods_test {

namespace bot = varnell_discord::bot;
namespace fake = varnell_discord::testing::fake_discord;
namespace json = varnell_core::json;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The token the fake is started with. It also passes the length check that refuses 29 bytes, and
// tests look for pieces of it in errors, files and logs.
const std::string kToken = "MTIzNDU2Nzg5MDEyMzQ1Njc4.Gabcde.0123456789abcdefghijklmnopqrstuvwxyzAB";
// The id comes back as appId 1234 and as client_id in the invite address, the name as botName.
const std::string kApplication = R"({"id":"1234","name":"Pit Radio","owner":{"id":"7"}})";

constexpr const char* kOffStatus =
    R"({"bot":{"botName":null,"channel":null,"error":null,"servers":0,"state":"off"},)"
    R"("botName":null,"configured":false,"enabled":false,"inviteUrl":null,"volume":1.0})";

// A stand-in bot task on a thread of its own: it answers each voice test with the clip it
// was asked to play, and ends at `Stop` or when its channel closes.
struct VoiceTestTask {
  std::mutex mutex;
  std::vector<std::thread> threads;
  // The threads end only at Stop or a closed channel, so the controller that sends the commands
  // must be gone first. A test therefore declares this object before its Rig.
  ~VoiceTestTask() {
    for (auto& t : threads) t.join();
  }
  bot::BotOptions options() {
    bot::BotOptions o;
    // Captures this, so the object must outlive the options and their copies.
    o.spawn_task = [this](varnell_core::async::Runtime&, bot::BotTaskInput input) {
      std::lock_guard lock(mutex);
      threads.emplace_back([commands = std::move(input.commands)]() mutable {
        for (;;) {
          // Does not block. An empty result means either nothing yet or a closed channel, and
          // finished() tells the two apart.
          auto command = commands.try_receive();
          if (!command) {
            if (commands.finished()) return;
            std::this_thread::sleep_for(2ms);
            continue;
          }
          if (std::holds_alternative<bot::Stop>(*command)) return;
          if (auto* test = std::get_if<bot::Test>(&*command)) {
            json::Value report = json::Value::object();
            // Echoes the clip from the command, so the answer shows which one the method chose.
            report["clip"] = test->clip;
            report["ok"] = true;
            report["step"] = "playing";
            test->reply->send(std::move(report));
          }
        }
      });
    };
    return o;
  }
};

// Members are built in the order they stand and destroyed in reverse: state goes first, while the
// fake server, the tap and the opener still exist. The opener captures this, so a Rig must stay
// where it was made.
struct Rig {
  // `base`: the controller's options (the tap's when none).
  explicit Rig(fake::FakeScenario scenario = {{"/api/v10/applications/@me", {200, kApplication}}},
               std::optional<bot::BotOptions> base = std::nullopt) {
    varnell_discord::rest::forbid_non_loopback();
    auto started = fake::FakeDiscord::start(std::move(scenario), kToken);
    if (!started) ADD_FAILURE() << started.error();
    served = std::move(*started);
    options = base ? std::move(*base) : varnell_discord::testing::tap_options(tap);
    // Overwritten in a caller's base options too, so that the token check and the bot both go to
    // the fake.
    options.endpoints.rest = served->rest_base();
    options.endpoints.gateway = served->gateway();
    options.endpoints.extra_ca = served->ca_pem();
    state = std::make_shared<DiscordState>(data.path() / "discord.json",
                                           bot::new_discord_bot(nullptr, options),
                                           default_discord_settings(), seal);
  }

  // The text must be valid JSON, of whatever shape: tests pass arrays and null as well.
  varnell_core::Result<json::Value> call(std::string_view method, const std::string& params) {
    const auto parsed = json::parse(params);
    EXPECT_TRUE(parsed) << params;
    return discord_dispatch(*state, opener, method, *parsed);
  }
  // The answer as text, or "error: " and the error.
  std::string line(std::string_view method, const std::string& params = "{}") {
    const auto answer = call(method, params);
    return answer ? json::dump(*answer) : "error: " + answer.error();
  }
  // For calls that must succeed. An error is recorded as a failure and a default value returned,
  // so the test goes on.
  json::Value answer(std::string_view method, const std::string& params = "{}") {
    auto got = call(method, params);
    EXPECT_TRUE(got) << method << " " << params << ": " << got.error();
    return got ? *got : json::Value();
  }
  std::string file() const { return varnell_test::read_file(data.path() / "discord.json"); }
  // Goes through the loader with the same seal, so it shows the opened token and what a later load
  // of the file would give.
  DiscordSettings stored() {
    return load_discord_settings(data.path() / "discord.json", seal).settings;
  }
  bool file_exists() const { return fs::exists(data.path() / "discord.json"); }

  varnell_test::TempDir data;
  varnell_test::TempDir config;
  secret::TokenSeal seal{config.path() / "com.varnell.app"};
  std::unique_ptr<fake::FakeDiscord> served;
  std::shared_ptr<varnell_discord::testing::CommandTap> tap =
      std::make_shared<varnell_discord::testing::CommandTap>();
  bot::BotOptions options;
  std::vector<std::string> opened;
  // When set, the opener still records the address but answers with this error.
  std::optional<std::string> opener_fails;
  OpenInBrowser opener = [this](const std::string& url) {
    opened.push_back(url);
    return opener_fails;
  };
  std::shared_ptr<DiscordState> state;
};

TEST(DiscordMethods, StatusWithoutAFileAndUnknownNames) {
  Rig rig;
  EXPECT_EQ(rig.line("discord_status"), kOffStatus);
  EXPECT_EQ(rig.line("discord_status", "[1]"), kOffStatus) << "parameters are ignored";
  // Near misses: a bare prefix, another case and a trailing space are unknown, so names match
  // exactly.
  for (const char* name : {"discord_stop", "discord_", "discord_Status", "discord_status "})
    EXPECT_EQ(rig.line(name), std::string("error: unknown method ") + name);
  EXPECT_FALSE(rig.file_exists()) << "reading changes nothing";
}

TEST(DiscordMethods, SaveChecksTheTrimmedTokenStoresItSealedAndStartsTheBot) {
  Rig rig;
  // Set first to show that the save keeps a volume it was not given.
  rig.answer("discord_volume", R"({"volume":0.35})");
  // The raw string holds the JSON escapes for a line feed and a tab, so the token arrives with
  // blanks on both ends.
  const json::Value status = rig.answer("discord_save", R"({"token":"  )" + kToken + R"(\n\t"})");
  EXPECT_EQ(status["configured"], true);
  EXPECT_EQ(status["enabled"], true);
  EXPECT_EQ(status["botName"], "Pit Radio");
  EXPECT_EQ(status["inviteUrl"],
            "https://discord.com/oauth2/authorize?client_id=1234&scope=bot&permissions=3146752");
  EXPECT_EQ(status["bot"]["state"], "connecting");
  EXPECT_EQ(rig.tap->tokens, std::vector<std::string>{kToken}) << "started with the trimmed token";
  EXPECT_EQ(rig.stored(), (DiscordSettings{kToken, true, 0.35F, 1234, "Pit Radio"}));
  const std::string file = rig.file();
  EXPECT_EQ(file.find(kToken), std::string::npos);
  EXPECT_TRUE(file.starts_with("{\n  \"token\": \"sealed:v1:")) << file;
  EXPECT_TRUE(
      file.ends_with("\",\n  \"enabled\": true,\n  \"volume\": 0.35,\n  \"appId\": 1234,\n"
                     "  \"botName\": \"Pit Radio\"\n}"))
      << file;
  // One request in all: the volume change asks Discord nothing, and starting through the tap adds
  // none.
  const auto seen = rig.served->observations();
  ASSERT_EQ(seen.size(), 1U);
  EXPECT_EQ(seen[0].authorization, "ok");
}

// The requests field tells where a token is refused: 0 before the network is used, as with 29
// bytes, and 1 after Discord's 401, as with 59. A null error accepts whatever text comes, as long
// as it does not quote the token.
TEST(DiscordMethods, ARefusedTokenStoresNothing) {
  const struct {
    const char* why;
    std::string params;
    fake::FakeReply reply;
    const char* error;
    std::size_t requests;
  } cases[] = {
      {"no token", "{}", {200, kApplication}, "invalidToken", 0},
      {"the empty token", R"({"token":""})", {200, kApplication}, "invalidToken", 0},
      {"a token of the wrong type", R"({"token":12})", {200, kApplication}, "invalidToken", 0},
      {"29 bytes",
       R"({"token":")" + std::string(29, 'q') + R"("})",
       {200, kApplication},
       "invalidToken",
       0},
      {"rejected by Discord",
       R"({"token":")" + std::string(59, 'q') + R"("})",
       {401, R"({"message":"401: Unauthorized","code":0})"},
       "invalidToken",
       1},
      {"a line break inside",
       R"({"token":")" + kToken.substr(0, 30) + R"(\n)" + kToken.substr(30) + R"("})",
       {200, kApplication},
       nullptr,
       0},
  };
  for (const auto& c : cases) {
    Rig rig({{"/api/v10/applications/@me", c.reply}});
    const auto answer = rig.call("discord_save", c.params);
    ASSERT_FALSE(answer) << c.why;
    if (c.error) {
      EXPECT_EQ(answer.error(), c.error) << c.why;
    }
    // The first 20 characters are enough to catch a token that is quoted in part, such as the 30
    // before the line break.
    EXPECT_EQ(answer.error().find(kToken.substr(0, 20)), std::string::npos) << c.why;
    EXPECT_FALSE(rig.file_exists()) << c.why;
    EXPECT_EQ(rig.line("discord_status"), kOffStatus) << c.why;
    EXPECT_TRUE(rig.tap->tokens.empty()) << c.why;
    EXPECT_EQ(rig.served->observations().size(), c.requests) << c.why;
  }
  // Nothing listens on the REST port: the check's class, and nothing stored.
  Rig closed;
  // Stops the fake, while the endpoints in the options still name its port.
  closed.served.reset();
  EXPECT_EQ(closed.line("discord_save", R"({"token":")" + kToken + R"("})"), "error: other");
  EXPECT_FALSE(closed.file_exists());
}

TEST(DiscordMethods, ASaveThatCannotWriteAnswersItsTextAndKeepsTheChangeInMemory) {
  Rig rig;
  // The data directory is a file: no temporary file can be made beside "discord.json" (as
  // root, a read-only folder would still be written).
  const fs::path blocked = rig.data.path() / "not-a-folder";
  varnell_test::write_file(blocked, "x");
  rig.state = std::make_shared<DiscordState>(blocked / "discord.json",
                                             bot::new_discord_bot(nullptr, rig.options),
                                             default_discord_settings(), rig.seal);
  const auto saved = rig.call("discord_save", R"({"token":")" + kToken + R"("})");
  ASSERT_FALSE(saved);
  EXPECT_FALSE(saved.error().empty());
  EXPECT_EQ(saved.error().find(kToken.substr(0, 20)), std::string::npos);
  EXPECT_TRUE(rig.tap->tokens.empty()) << "not started after a failed save";
  const json::Value status = rig.answer("discord_status");
  EXPECT_EQ(status["configured"], true) << "memory keeps the new settings";
  EXPECT_EQ(status["enabled"], true);
  const auto volume = rig.call("discord_volume", R"({"volume":0.25})");
  ASSERT_FALSE(volume);
  EXPECT_EQ(rig.answer("discord_status")["volume"], 0.25);
  EXPECT_EQ(bot::discord_volume(*rig.state->controller), 0.25F) << "the bot plays at it";
}

TEST(DiscordMethods, EnableFollowsTheStoredToken) {
  Rig rig;
  // Not an error: the call succeeds and the answer shows that the bot stayed off.
  json::Value status = rig.answer("discord_enable", R"({"enabled":true})");
  EXPECT_EQ(status["enabled"], false) << "no token stored";
  EXPECT_EQ(status["bot"]["state"], "off");
  EXPECT_TRUE(rig.tap->tokens.empty());
  EXPECT_EQ(rig.stored().enabled, false);

  rig.answer("discord_save", R"({"token":")" + kToken + R"("})");
  status = rig.answer("discord_enable", R"({"enabled":true})");
  EXPECT_EQ(status["bot"]["state"], "connecting") << "started afresh";
  // One start from the save and one from the enable, which restarts a running bot.
  EXPECT_EQ(rig.tap->tokens.size(), 2U);
  // Only a JSON true switches the bot on. A missing, differently typed or misplaced value counts
  // as false.
  for (const char* params : {"{}", R"({"enabled":"true"})", R"({"enabled":1})", "[true]"}) {
    // Switched on again each round, so that each parameter text has a running bot to stop.
    ASSERT_TRUE(rig.call("discord_enable", R"({"enabled":true})"));
    status = rig.answer("discord_enable", params);
    EXPECT_EQ(status["enabled"], false) << params;
    EXPECT_EQ(status["configured"], true) << params;
    EXPECT_EQ(status["bot"]["state"], "off") << params;
    EXPECT_FALSE(bot::discord_bot_running(*rig.state->controller)) << params;
    EXPECT_EQ(rig.stored().enabled, false) << params;
  }
}

// One Rig runs through the rows in order, so the row with no volume, which follows 0.0, shows that
// a missing value means 1.0 and does not keep the old one. Numbers outside 0 to 1 are clamped,
// even 1e300, which a 32-bit float cannot hold.
TEST(DiscordMethods, VolumeIsClampedStoredAndGivenToTheBot) {
  const struct {
    const char* params;
    float stored;
    // The file has a short text for the 32-bit value, such as 0.7, while the status has it widened
    // to a double.
    const char* in_file;
  } cases[] = {
      {R"({"volume":1.5})", 1.0F, "1.0"},
      {R"({"volume":-1})", 0.0F, "0.0"},
      {"{}", 1.0F, "1.0"},
      {R"({"volume":"0.5"})", 1.0F, "1.0"},
      {R"({"volume":0.7})", 0.7F, "0.7"},
      {R"({"volume":0.35})", 0.35F, "0.35"},
      {R"({"volume":1e300})", 1.0F, "1.0"},
      {"null", 1.0F, "1.0"},
  };
  Rig rig;
  for (const auto& c : cases) {
    const json::Value status = rig.answer("discord_volume", c.params);
    EXPECT_EQ(status["volume"], static_cast<double>(c.stored)) << c.params;
    EXPECT_EQ(bot::discord_volume(*rig.state->controller), c.stored) << c.params;
    EXPECT_NE(rig.file().find(std::string("\"volume\": ") + c.in_file + ","), std::string::npos)
        << c.params << " " << rig.file();
  }
  rig.answer("discord_volume", R"({"volume":0.7})");
  EXPECT_NE(rig.line("discord_status").find("\"volume\":0.699999988079071"), std::string::npos)
      << "the 32-bit value widened";
}

TEST(DiscordMethods, FiftyVolumesAtOnceLeaveAFileEqualToMemory) {
  Rig rig;
  std::atomic<bool> done{false};
  std::atomic<int> unreadable{0};
  // Reads while the saves run. A file rewritten in place could be caught half done, and such a
  // read would count as unreadable.
  std::thread reader([&] {
    while (!done) {
      if (rig.file_exists() && !parse_discord_settings_file(rig.file())) ++unreadable;
    }
  });
  std::vector<std::thread> callers;
  for (int i = 0; i < 50; ++i)
    callers.emplace_back([&rig, i] {
      EXPECT_TRUE(rig.call("discord_volume", "{\"volume\":" + std::to_string(i / 50.0) + "}"));
    });
  for (auto& t : callers) t.join();
  done = true;
  reader.join();
  EXPECT_EQ(unreadable, 0) << "every read of the file parsed";
  // Which volume wins is not known beforehand, so the file is compared with memory: a save that
  // wrote an older copy late would make them differ.
  EXPECT_EQ(rig.stored(), discord_settings_copy(*rig.state))
      << "the last save wrote the newest settings";
}

TEST(DiscordMethods, StatusAnswersAtOnceWhileASaveWaitsOnItsCheck) {
  // The fake holds its reply for 1500 ms, which is the time the other calls have to overtake the
  // save.
  Rig rig({{"/api/v10/applications/@me", {200, kApplication, 1500ms}}});
  std::thread saving(
      [&] { EXPECT_TRUE(rig.call("discord_save", R"({"token":")" + kToken + R"("})")); });
  while (rig.served->observations().empty()) std::this_thread::sleep_for(1ms);
  // The fake has seen the request by now, so the save is past its local checks and waiting for the
  // reply.
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(rig.line("discord_status"), kOffStatus);
  rig.answer("discord_volume", R"({"volume":0.5})");
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms) << "no lock held across the check";
  saving.join();
  EXPECT_EQ(rig.stored(), (DiscordSettings{kToken, true, 0.5F, 1234, "Pit Radio"}))
      << "the save wrote the volume set meanwhile";
}

TEST(DiscordMethods, ASaveRacingTheResetWritesNoToken) {
  Rig rig({{"/api/v10/applications/@me", {200, kApplication, 800ms}}});
  // Starts as a success, so the failure asserted below must come from the call. It is written on
  // the other thread and read only after the join.
  varnell_core::Result<json::Value> saved = json::Value();
  std::thread saving([&] { saved = rig.call("discord_save", R"({"token":")" + kToken + R"("})"); });
  while (rig.served->observations().empty()) std::this_thread::sleep_for(1ms);
  // Lands inside the 800 ms in which the check waits, so the save finds the settings reset when
  // its reply comes and has to give up.
  reset_discord_settings(*rig.state);
  saving.join();
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), kResetMeanwhile);
  EXPECT_FALSE(rig.file_exists());
  EXPECT_EQ(rig.line("discord_status"), kOffStatus);
  EXPECT_TRUE(rig.tap->tokens.empty());
  // A save after the reset writes the forgotten settings, never the token.
  rig.answer("discord_volume", R"({"volume":0.5})");
  EXPECT_TRUE(rig.stored().token.empty());
}

TEST(DiscordMethods, ForgetStopsTheBotAndKeepsTheVolume) {
  Rig rig;
  rig.answer("discord_volume", R"({"volume":0.35})");
  rig.answer("discord_save", R"({"token":")" + kToken + R"("})");
  const json::Value status = rig.answer("discord_forget");
  EXPECT_EQ(json::dump(status),
            R"({"bot":{"botName":null,"channel":null,"error":null,"servers":0,"state":"off"},)"
            R"("botName":null,"configured":false,"enabled":false,"inviteUrl":null,)"
            R"("volume":0.3499999940395355})");
  // Forgetting rewrites the file with empty values instead of deleting it, as the volume has to
  // last.
  EXPECT_EQ(rig.file(),
            "{\n  \"token\": \"\",\n  \"enabled\": false,\n  \"volume\": 0.35,\n  \"appId\": 0,\n"
            "  \"botName\": \"\"\n}");
  EXPECT_FALSE(bot::discord_bot_running(*rig.state->controller));
}

TEST(DiscordMethods, OpenTheTwoPagesWithTheOpener) {
  Rig rig;
  EXPECT_EQ(rig.line("discord_open", R"({"page":"portal"})"), "null");
  // The page name is matched exactly, and the invite page needs the application that a save stores
  // and a forget removes.
  const struct {
    const char* params;
    const char* error;
  } refused[] = {
      {R"({"page":"Portal"})", "unknown page"}, {"{}", "unknown page"},
      {R"({"page":7})", "unknown page"},        {R"(["portal"])", "unknown page"},
      {R"({"page":"invite"})", "no bot yet"},
  };
  for (const auto& c : refused)
    EXPECT_EQ(rig.line("discord_open", c.params), std::string("error: ") + c.error) << c.params;
  rig.answer("discord_save", R"({"token":")" + kToken + R"("})");
  EXPECT_EQ(rig.line("discord_open", R"({"page":"invite"})"), "null");
  rig.answer("discord_forget");
  EXPECT_EQ(rig.line("discord_open", R"({"page":"invite"})"), "error: no bot yet");
  rig.opener_fails = "no browser here";
  EXPECT_EQ(rig.line("discord_open", R"({"page":"portal"})"), "error: no browser here");
  // The failed opening is listed too, as the opener records before it answers. Refused pages never
  // got that far.
  EXPECT_EQ(rig.opened,
            (std::vector<std::string>{
                "https://discord.com/developers/applications",
                "https://discord.com/oauth2/authorize?client_id=1234&scope=bot&permissions=3146752",
                "https://discord.com/developers/applications"}));
}

TEST(DiscordMethods, TheVoiceTestPlaysTheClipOfTheVoiceLanguage) {
  VoiceTestTask task;
  Rig rig({{"/api/v10/applications/@me", {200, kApplication}}}, task.options());
  EXPECT_EQ(rig.line("discord_test"), R"({"ok":false,"step":"notRunning"})");
  rig.answer("discord_save", R"({"token":")" + kToken + R"("})");
  // Only the exact "en" selects the English clip, and the other texts fall back to pt-BR. The
  // repeated last row shows that a running bot follows the change back.
  const struct {
    const char* lang;
    const char* clip;
  } cases[] = {{"en", "en/volta_01"},
               {"EN", "pt-BR/volta_01"},
               {"", "pt-BR/volta_01"},
               {"en", "en/volta_01"}};
  for (const auto& c : cases) {
    set_discord_lang(*rig.state, c.lang);
    EXPECT_EQ(rig.line("discord_test"),
              std::string(R"({"clip":")") + c.clip + R"(","ok":true,"step":"playing"})")
        << c.lang;
  }
  rig.answer("discord_forget");
  EXPECT_EQ(rig.line("discord_test"), R"({"ok":false,"step":"notRunning"})");
}

// The real bot task this time: its start-up reaches the fake, and fails there.
TEST(DiscordMethods, NoAnswerLogLineOrFileHoldsTheToken) {
  const fake::FakeScenario scenario = {{"/api/v10/applications/@me", {200, kApplication}}};
  varnell_core::log::Capture capture;
  std::vector<std::string> answers;
  Rig rig(scenario, bot::BotOptions{});
  for (const auto& [method, params] : std::vector<std::pair<std::string, std::string>>{
           {"discord_save", R"({"token":" )" + kToken + R"( "})"},
           {"discord_status", "{}"},
           {"discord_enable", R"({"enabled":true})"},
           {"discord_test", "{}"},
           {"discord_volume", R"({"volume":0.5})"},
           {"discord_open", R"({"page":"invite"})"},
           {"discord_forget", "{}"},
           {"discord_save", R"({"token":")" + std::string(40, 'w') + R"("})"},
       })
    answers.push_back(rig.line(method, params));
  // The task's start-up failed at the fake (users/@me is not scripted): its line is logged.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  // The task fails on its own thread, so the wait goes on until its warning appears, for at most 5
  // s. Without it the log could be searched too early.
  while (capture.messages("varnell_discord", varnell_core::log::Level::Warn).empty() &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  EXPECT_FALSE(capture.messages("varnell_discord", varnell_core::log::Level::Warn).empty());
  // 24 characters from the middle, so a token cut short at either end is still found.
  const std::string needle = kToken.substr(10, 24);
  for (const std::string& answer : answers)
    EXPECT_EQ(answer.find(needle), std::string::npos) << answer;
  for (const auto& record : capture.records())
    EXPECT_EQ(record.message.find(needle), std::string::npos) << record.message;
  // The config folder is searched as well, since the seal is given a path there.
  for (const fs::path& folder : {rig.data.path(), rig.config.path()})
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.is_regular_file()) {
        EXPECT_EQ(varnell_test::read_file(entry.path()).find(needle), std::string::npos)
            << entry.path();
      }
}

}  // namespace discord_methods_test
}  // namespace varnell_app::discord
