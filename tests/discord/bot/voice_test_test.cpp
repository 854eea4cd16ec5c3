/*
 * Checks the voice test as its caller sees it: first the JSON text of each report shape, then
 * test_discord_bot, which sends a Test command to the bot's task and waits for the reply. No real
 * task runs. HeldTask keeps the command channel, and a second thread plays the task by taking the
 * command with next_test and then answering, holding or dropping its reply. A closed channel gives
 * notRunning, while a late or dropped reply gives noAnswer.
 */
#include "discord/bot/voice_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "discord/bot/voice_test_report.h"
#include "json/json.h"

namespace varnell_discord::bot {
namespace {

namespace async = varnell_core::async;

TEST(VoiceTestReport, EveryShapeWithItsMembersInNameOrder) {
  // Sets only ok and step. The other members stay unset and are left out of the JSON, which is why
  // the short shapes below have two members.
  VoiceTestReport gone = failed_voice_test("trackGone");
  gone.clipBytes = 9000;
  gone.connected = true;
  gone.error = "failed to operate on track (handle): track ended";
  VoiceTestReport playing = failed_voice_test("playing");
  playing.ok = true;
  playing.clipBytes = 29589;
  playing.connected = true;
  playing.positionMs = 1500;
  playing.mode = "Play";
  playing.ready = "Playable";
  playing.volume = 1.0F;
  VoiceTestReport quieter = playing;
  quieter.volume = 0.8F;
  VoiceTestReport not_finite = playing;
  not_finite.ok = false;
  not_finite.step = "notPlaying";
  not_finite.positionMs = 0;
  not_finite.mode = "Errored(no mp3 audio in the clip)";
  // JSON has no NaN, so the volume is written as null. It is not left out, because the member is
  // set.
  not_finite.volume = std::numeric_limits<float>::quiet_NaN();
  const struct {
    VoiceTestReport report;
    const char* text;
  } cases[] = {
      {failed_voice_test("notRunning"), R"({"ok":false,"step":"notRunning"})"},
      {failed_voice_test("notInCall"), R"({"ok":false,"step":"notInCall"})"},
      {gone,
       R"({"clipBytes":9000,"connected":true,"error":"failed to operate on track (handle): track ended","ok":false,"step":"trackGone"})"},
      {playing,
       R"({"clipBytes":29589,"connected":true,"mode":"Play","ok":true,"positionMs":1500,"ready":"Playable","step":"playing","volume":1.0})"},
      // The 32-bit volume widened, as the track reports it.
      {quieter,
       R"({"clipBytes":29589,"connected":true,"mode":"Play","ok":true,"positionMs":1500,"ready":"Playable","step":"playing","volume":0.800000011920929})"},
      {not_finite,
       R"j({"clipBytes":29589,"connected":true,"mode":"Errored(no mp3 audio in the clip)","ok":false,"positionMs":0,"ready":"Playable","step":"notPlaying","volume":null})j"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(varnell_core::json::dump(voice_test_report_json(c.report)), c.text);
}

// A bot whose task is the test: the commands reach `channel`.
struct HeldTask {
  // Guards the channel, which the spawner fills on the thread that starts the bot and next_test
  // reads on another.
  std::mutex mutex;
  std::optional<async::QueueReceiver<BotCommand>> channel;
};

std::shared_ptr<DiscordBot> bot_with(const std::shared_ptr<HeldTask>& held) {
  BotOptions options;
  options.spawn_task = [held](async::Runtime&, BotTaskInput input) {
    std::lock_guard lock(held->mutex);
    held->channel.emplace(std::move(input.commands));
  };
  auto bot = new_discord_bot(nullptr, std::move(options));
  EXPECT_FALSE(start_discord_bot(*bot, "token"));
  return bot;
}

std::optional<bot::Test> next_test(HeldTask& held) {
  // Polls for about five seconds at least, so a command that never comes fails the test and does
  // not hang it. Commands other than Test are taken from the channel and dropped.
  for (int tries = 0; tries < 5000; ++tries) {
    {
      // The inner scope releases the lock before the sleep, so others can reach the channel
      // between tries.
      std::lock_guard lock(held.mutex);
      if (auto command = held.channel->try_receive())
        if (auto* test = std::get_if<bot::Test>(&*command)) return std::move(*test);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

TEST(TestDiscordBot, NoBotTaskIsNotRunning) {
  auto bot = new_discord_bot(nullptr);
  EXPECT_EQ(varnell_core::json::dump(test_discord_bot(*bot, "en/volta_01")),
            R"({"ok":false,"step":"notRunning"})");
  // The sender still installed, the task gone: its channel is closed.
  auto held = std::make_shared<HeldTask>();
  auto ended = bot_with(held);
  // Destroying the receiver closes the channel while the bot still has its sender, so the send
  // itself fails and there is no wait for a reply.
  held->channel.reset();
  EXPECT_EQ(varnell_core::json::dump(test_discord_bot(*ended, "en/volta_01")),
            R"({"ok":false,"step":"notRunning"})");
}

TEST(TestDiscordBot, TheTasksReportComesBackUnchanged) {
  auto held = std::make_shared<HeldTask>();
  auto bot = bot_with(held);
  // test_discord_bot blocks its caller, so the answer has to come from a second thread. Being
  // declared last, the jthread is joined before the bot and the channel it uses are destroyed.
  std::jthread task([&] {
    auto test = next_test(*held);
    ASSERT_TRUE(test);
    EXPECT_EQ(test->clip, "pt-BR/volta_01");
    // Whatever its shape.
    test->reply->send(*varnell_core::json::parse(R"({"anything":[1,2],"ok":true})"));
  });
  EXPECT_EQ(varnell_core::json::dump(test_discord_bot(*bot, "pt-BR/volta_01")),
            R"({"anything":[1,2],"ok":true})");
}

TEST(TestDiscordBot, NoReportWithinTheLimitOrAReplyDroppedIsNoAnswer) {
  auto held = std::make_shared<HeldTask>();
  auto bot = bot_with(held);
  // Holding the command keeps its reply sender alive. If it were dropped, the wait would end early
  // and the 200 ms limit would go untested.
  std::optional<bot::Test> kept;
  std::jthread busy([&] { kept = next_test(*held); });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(varnell_core::json::dump(
                test_discord_bot(*bot, "en/volta_01", std::chrono::milliseconds(200))),
            R"({"ok":false,"step":"noAnswer"})");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  // The other thread writes kept, so it must have ended before kept is read.
  busy.join();
  ASSERT_TRUE(kept);
  // The task finishes later: its report is discarded without notice.
  EXPECT_FALSE(kept->reply->send(varnell_core::json::Value(true)));

  // A task that lets the reply go without a report: the answer comes at once, not at the limit.
  std::jthread dropping([&] { next_test(*held); });
  // The thread above discards what next_test returns, which destroys the reply sender. Ending
  // within 10 s of a 30 s limit shows that this, and not the timeout, ended the wait.
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(
      varnell_core::json::dump(test_discord_bot(*bot, "en/volta_01", std::chrono::seconds(30))),
      R"({"ok":false,"step":"noAnswer"})");
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(10));
}

}  // namespace
}  // namespace varnell_discord::bot
