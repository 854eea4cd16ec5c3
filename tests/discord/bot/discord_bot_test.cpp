/*
 * Drives the bot controller through its public functions, from the first status to destruction,
 * and checks how error texts are classed. BotOptions lets a test replace the step that spawns the
 * task: keep_channels stores the command channel so the test can read what the controller sent,
 * and run_main puts a chosen main under discord_bot_task. Each start gives its task a channel and
 * a generation of its own; commands go to the latest task, and a status write from an older
 * generation is dropped. Running tasks report from runtime threads, so those tests poll with
 * eventually before they check.
 */
#include "discord/bot/discord_bot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <utility>

#include "discord/bot/bot_task_private.h"
#include "discord/bot/classify_error.h"
#include "discord/rest/rest_get.h"
#include "log/log.h"
#include "support/eventually.h"

namespace varnell_discord::bot {
namespace {

// Nothing of these tests leaves loopback, whatever a controller's endpoints say.
[[maybe_unused]] const auto* const kLoopbackOnly = ::testing::AddGlobalTestEnvironment([] {
  // Registered while statics are initialized, so googletest runs SetUp before the first test in
  // the program.
  struct LoopbackOnly : ::testing::Environment {
    void SetUp() override { rest::forbid_non_loopback(); }
  };
  // googletest takes ownership of the environment and deletes it, so it has to come from new.
  return new LoopbackOnly;
}());

namespace async = varnell_core::async;
namespace log = varnell_core::log;
using Clock = std::chrono::steady_clock;

// What a spawner saw of each start: the token and the command channel, read by the test.
struct Spawned {
  std::mutex mutex;
  std::vector<std::string> tokens;
  std::vector<async::QueueReceiver<BotCommand>> channels;
};

BotOptions keep_channels(const std::shared_ptr<Spawned>& spawned) {
  BotOptions options;
  options.spawn_task = [spawned](async::Runtime&, BotTaskInput input) {
    std::lock_guard lock(spawned->mutex);
    spawned->tokens.push_back(input.token);
    // Keeping the receiver holds the channel open with nobody reading, so commands stay queued
    // until the test takes them. No task runs, and the status remains what the controller itself
    // wrote.
    spawned->channels.push_back(std::move(input.commands));
  };
  return options;
}

// A bot task whose main is `main`, under the real wrapper.
using Main = std::function<async::Task<std::optional<std::string>>(BotTaskInput&)>;
BotOptions run_main(Main main) {
  BotOptions options;
  // The main is copied into the spawner and passed on by copy, so every start of the same bot can
  // run it again.
  options.spawn_task = [main](async::Runtime& runtime, BotTaskInput input) {
    async::spawn(runtime, discord_bot_task(std::move(input), main), "test");
  };
  return options;
}

using varnell_test::eventually;

TEST(DiscordBot, NewBotIsOffAtFullVolumeAndQueuesNothing) {
  auto spawned = std::make_shared<Spawned>();
  auto bot = new_discord_bot(nullptr, keep_channels(spawned));
  const BotStatus status = discord_status_copy(*bot);
  EXPECT_EQ(status.state, "off");
  EXPECT_FALSE(status.botName || status.channel || status.error);
  EXPECT_EQ(status.servers, 0u);
  EXPECT_EQ(discord_volume(*bot), 1.0F);
  EXPECT_FALSE(discord_bot_running(*bot));
  EXPECT_FALSE(installed_speech_listener(*bot));
  play_discord_clip(*bot, "en/volta_01");
  play_discord_clips(*bot, {"radio/bip_in"});
  EXPECT_TRUE(spawned->channels.empty()) << "no start, no task";

  ASSERT_FALSE(start_discord_bot(*bot, "token"));
  stop_discord_bot(*bot);
  play_discord_clip(*bot, "after the stop");
  auto& channel = spawned->channels.at(0);
  // Stop is the first command in the channel: the two clips played before the start were dropped,
  // not saved up for the task.
  EXPECT_TRUE(std::holds_alternative<Stop>(*channel.try_receive()));
  EXPECT_TRUE(channel.finished()) << "the stop dropped the only sender; nothing came after it";
}

TEST(DiscordBot, VolumeIsClampedAndNaNKept) {
  const struct {
    float given;
    float stored;
  } cases[] = {{1.5F, 1.0F}, {-0.5F, 0.0F}, {0.35F, 0.35F}};
  auto bot = new_discord_bot(nullptr);
  for (const auto& c : cases) {
    set_discord_volume(*bot, c.given);
    EXPECT_EQ(discord_volume(*bot), c.stored) << c.given;
  }
  set_discord_volume(*bot, std::nanf(""));
  // NaN is unequal to everything, itself included, so EXPECT_EQ could not check it.
  EXPECT_TRUE(std::isnan(discord_volume(*bot)));
}

TEST(DiscordBot, TokenReachesTheTaskTrimmed) {
  auto spawned = std::make_shared<Spawned>();
  auto bot = new_discord_bot(nullptr, keep_channels(spawned));
  // Trimming covers Unicode blanks as well as ASCII ones: the second case has a no-break space in
  // front and an ideographic space behind. A blank inside the token stays.
  const std::pair<const char*, const char*> cases[] = {
      {" \t tok en\r\n", "tok en"}, {"\xC2\xA0tok\xE3\x80\x80", "tok"}, {"plain", "plain"}};
  // Each start on the same bot spawns a task again, so the tokens are recorded in the order of the
  // cases.
  for (const auto& [given, want] : cases) ASSERT_FALSE(start_discord_bot(*bot, given));
  ASSERT_EQ(spawned->tokens.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(spawned->tokens[i], cases[i].second);
}

TEST(DiscordBot, SecondStartStopsTheFirstTask) {
  auto spawned = std::make_shared<Spawned>();
  auto bot = new_discord_bot(nullptr, keep_channels(spawned));
  ASSERT_FALSE(start_discord_bot(*bot, "token"));
  ASSERT_FALSE(start_discord_bot(*bot, "token"));
  // No task runs here, so "connecting" was written by the start itself.
  EXPECT_EQ(discord_status_copy(*bot).state, "connecting");
  EXPECT_TRUE(discord_bot_running(*bot));
  play_discord_clip(*bot, "en/volta_01");

  auto& first = spawned->channels.at(0);
  // The second start sends Stop down the old channel and then drops its sender. The clip played
  // afterwards must show up in the second channel only.
  EXPECT_TRUE(std::holds_alternative<Stop>(*first.try_receive()));
  EXPECT_TRUE(first.finished()) << "the first channel closed";
  auto& second = spawned->channels.at(1);
  auto play = second.try_receive();
  ASSERT_TRUE(play && std::holds_alternative<Play>(*play));
  EXPECT_EQ(std::get<Play>(*play).clip, "en/volta_01");
  EXPECT_FALSE(second.finished());
}

TEST(DiscordBot, RuntimeFailureRunsNothingAndTheNextStartBuildsAgain) {
  auto builds = std::make_shared<int>(0);
  auto spawned = std::make_shared<Spawned>();
  BotOptions options = keep_channels(spawned);
  options.build_runtime = [builds]() -> varnell_core::Result<std::shared_ptr<runtime::BotRuntime>> {
    // Only the first build fails; later ones make a real runtime, so the same bot can be started
    // again.
    if (++*builds == 1) return varnell_core::fail("Resource temporarily unavailable");
    return runtime::BotRuntime::build();
  };
  auto bot = new_discord_bot(nullptr, std::move(options));
  // A start returns the error text, or nothing on success. This failure goes to the caller alone:
  // the status stays "off" and does not become "error".
  EXPECT_EQ(start_discord_bot(*bot, "token"), "Resource temporarily unavailable");
  EXPECT_FALSE(discord_bot_running(*bot));
  EXPECT_EQ(discord_status_copy(*bot).state, "off");
  EXPECT_TRUE(spawned->channels.empty());

  EXPECT_FALSE(start_discord_bot(*bot, "token"));
  EXPECT_EQ(*builds, 2);
  EXPECT_TRUE(discord_bot_running(*bot));
  ASSERT_FALSE(start_discord_bot(*bot, "token"));
  EXPECT_EQ(*builds, 2) << "the runtime is kept";
}

// A main that learns its application and servers, then fails as a rejected token does.
async::Task<std::optional<std::string>> failing_main(BotTaskInput& input) {
  // The write carries the task's generation, which is how a write from a replaced task can be told
  // apart and dropped. The channel is set here so that the test can see it cleared by the failure.
  update_status(*input.status, input.generation, [](BotStatus& status) {
    status.botName = "Varnell";
    status.servers = 3;
    status.channel = "Pit wall";
  });
  co_return "response error: status code 401, error: {\"message\": \"401: Unauthorized\"}";
}

TEST(DiscordBot, FailingTaskShowsItsClassAndAStopKeepsIt) {
  log::Capture capture;
  auto bot = new_discord_bot(nullptr, run_main(failing_main));
  ASSERT_FALSE(start_discord_bot(*bot, "token"));
  ASSERT_TRUE(eventually([&] { return discord_status_copy(*bot).state == "error"; }));
  BotStatus status = discord_status_copy(*bot);
  EXPECT_EQ(status.error, "invalidToken");
  // A failure clears the channel, since the bot is no longer in one, but keeps the name and the
  // server count that were already learned.
  EXPECT_FALSE(status.channel);
  EXPECT_EQ(status.botName, "Varnell");
  EXPECT_EQ(status.servers, 3u);
  EXPECT_TRUE(discord_bot_running(*bot)) << "running until the next stop";
  const auto warnings = capture.messages("varnell_discord", log::Level::Warn);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0],
            "discord bot stopped: response error: status code 401, error: {\"message\": \"401: "
            "Unauthorized\"}");

  // Stopping after a failure ends the running state without resetting the status to "off", so the
  // reason can still be read.
  stop_discord_bot(*bot);
  EXPECT_FALSE(discord_bot_running(*bot));
  status = discord_status_copy(*bot);
  EXPECT_EQ(status.state, "error");
  EXPECT_EQ(status.error, "invalidToken");
  EXPECT_EQ(status.botName, "Varnell");
  EXPECT_EQ(status.servers, 3u);
}

// Regression: an old task that failed after a new start overwrote the new "connecting" with
// "error". Each start has its generation and the old task's write is dropped.
async::Task<std::optional<std::string>> fails_when_stopped(BotTaskInput& input) {
  (void)co_await async::receive(input.commands);
  // Reached only once a command arrives or the channel closes, so this failure follows the second
  // start. Its class would be "network" if the write were let through.
  co_return "request timed out";
}

TEST(DiscordBot, OlderTaskFailingLateLeavesTheNewStatus) {
  log::Capture capture;
  std::atomic<int> starts{0};
  BotOptions options;
  options.spawn_task = [&starts](async::Runtime& runtime, BotTaskInput input) {
    // Only the first start gets a real task. The counter is captured by reference and declared
    // before the bot, so it outlives the spawner the bot holds.
    if (starts++ == 0)
      async::spawn(runtime, discord_bot_task(std::move(input), fails_when_stopped), "test");
    // the second task never runs: its status stays what the start wrote
  };
  auto bot = new_discord_bot(nullptr, std::move(options));
  ASSERT_FALSE(start_discord_bot(*bot, "token"));
  ASSERT_FALSE(start_discord_bot(*bot, "token"));
  ASSERT_TRUE(eventually(
      [&] { return capture.messages("varnell_discord", log::Level::Warn).size() == 1; }));
  // The warning shows that the old task has failed; the pause gives a status write that comes
  // after it time to land before the check.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(discord_status_copy(*bot).state, "connecting");
  EXPECT_FALSE(discord_status_copy(*bot).error);
}

// The default task begins with the application lookup: pointed at a loopback port where
// nothing listens, it fails at once and shows the class; a stop keeps it.
TEST(DiscordBot, DefaultTaskFailsItsStartUpWithoutDiscord) {
  log::Capture capture;
  BotOptions options;
  options.endpoints.rest = "https://127.0.0.1:1/api/v10";
  auto bot = new_discord_bot(nullptr, std::move(options));
  ASSERT_FALSE(start_discord_bot(*bot, "token"));
  play_discord_clip(*bot, "en/volta_01");
  ASSERT_TRUE(eventually([&] { return discord_status_copy(*bot).state == "error"; }));
  // The error text holds none of the words of the network group, so even a refused connection is
  // classed as "other".
  EXPECT_EQ(discord_status_copy(*bot).error, "other");
  EXPECT_EQ(
      capture.messages("varnell_discord", log::Level::Warn),
      std::vector<std::string>{"discord bot stopped: parsing or receiving the response failed"});
  stop_discord_bot(*bot);
  EXPECT_EQ(discord_status_copy(*bot).state, "error");
  const auto start = Clock::now();
  bot.reset();
  // The task has already ended, so destruction must not use up the two seconds it grants a blocked
  // one.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500)) << "nothing left to wait for";
}

TEST(DiscordBot, SecondListenerReplacesTheFirst) {
  auto bot = new_discord_bot(nullptr);
  std::atomic<int> first{0};
  std::atomic<int> second{0};
  set_speech_listener(*bot, [&first](std::vector<float>) { ++first; });
  set_speech_listener(*bot, [&second](std::vector<float>) { ++second; });
  auto listener = installed_speech_listener(*bot);
  ASSERT_TRUE(listener);
  // The listener runs on another thread and captures the counters by reference; the join makes
  // sure it is done before they are read.
  speech::hand_over_utterance(std::vector<float>(6'400), *listener).join();
  EXPECT_EQ(first.load(), 0);
  EXPECT_EQ(second.load(), 1);
}

TEST(DiscordBot, DestructionWaitsAtMostTwoSecondsForABlockedTask) {
  auto released = std::make_shared<std::atomic<bool>>(false);
  BotOptions options;
  options.spawn_task = [released](async::Runtime& runtime, BotTaskInput) {
    // The flag is a parameter because parameters are copied into the coroutine frame. A capture
    // would live in the lambda object, which is gone once the spawner returns.
    auto block = [](std::shared_ptr<std::atomic<bool>> until) -> async::Task<void> {
      // Blocks its worker, as a task stuck in a call that never yields would.
      const auto limit = Clock::now() + std::chrono::seconds(4);
      // The four-second limit is longer than the two seconds the destructor waits, so the worker
      // is still blocked when that wait runs out, yet it ends by itself if the flag is never set.
      while (!*until && Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      co_return;
    };
    async::spawn(runtime, block(released), "test");
  };
  auto bot = new_discord_bot(nullptr, std::move(options));
  ASSERT_FALSE(start_discord_bot(*bot, "token"));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the task is on its worker
  const auto start = Clock::now();
  bot.reset();
  const auto waited = Clock::now() - start;
  // The two bounds bracket the two-second wait: 2200 ms leaves room for a slow machine, and less
  // than 1900 ms would mean the runtime was let go without waiting.
  EXPECT_LE(waited, std::chrono::milliseconds(2'200));
  EXPECT_GE(waited, std::chrono::milliseconds(1'900)) << "the blocked worker was waited for";
  *released = true;  // the let-go runtime ends on its own thread
}

TEST(ClassifyDiscordError, FirstGroupWins) {
  // The token group is tried before the network group, so the text with both 401 and "connect"
  // gives invalidToken. The escaped letter is the Kelvin sign, which lowercases to a plain k, so
  // matching folds case beyond ASCII. "authorization" alone matches neither group and gives
  // "other".
  const std::pair<const char*, const char*> cases[] = {
      {"response error: status code 401, error: {}", "invalidToken"},
      {"UNAUTHORIZED", "invalidToken"},
      {"Authentication failed", "invalidToken"},
      {"gateway closed with 4004", "invalidToken"},
      {"401 and a connect failure", "invalidToken"},
      {"request timed out", "network"},
      {"DNS error", "network"},
      {"disconnected", "network"},
      {"NetWor\xE2\x84\xAA down", "network"},
      {"parsing or receiving the response failed", "other"},
      {"response error: status code 403, error: {}", "other"},
      {"parsing the value for header authorization failed", "other"},
      {"", "other"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(classify_discord_error(text), want) << text;
}

}  // namespace
}  // namespace varnell_discord::bot
