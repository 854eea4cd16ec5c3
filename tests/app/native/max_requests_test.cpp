/*
 * Drives the max_* requests through dispatch_max_request with an Ears, an EngineSender and a
 * BotSpeech over a fake recogniser, and compares the answers as JSON text. Rig joins the parts:
 * parameters go in as JSON, the answer comes back to the test, and a command for the engine is
 * read from the other end of its channel. What max_config sets stays in the Rig's services, so a
 * test that relies on it sends max_config before max_audio.
 */
#include "app/native/max_requests.h"

#include <gtest/gtest.h>

#include "app/native/engine_sender/engine_sender.h"
#include "codec/base64.h"
#include "json/value.h"
#include "support/paths.h"

namespace ears = varnell_app::ears;
namespace native = varnell_app::native;
using varnell_core::json::Value;

namespace {

// A recogniser that always hears the same words.
class Hears final : public ears::Recognizer, public ears::RecognitionContext {
 public:
  varnell_core::Result<std::unique_ptr<ears::RecognitionContext>> load(
      const std::filesystem::path&) override {
    // One class plays both roles, so the context handed out is a second Hears.
    return std::unique_ptr<ears::RecognitionContext>(std::make_unique<Hears>());
  }
  varnell_core::Result<std::string> recognise(const ears::RecognitionRequest&) override {
    // The blanks at both ends let the audio test see that the words are trimmed before they reach
    // the answer and the engine.
    return std::string(" box this lap ");
  }
};

struct Rig {
  varnell_test::TempDir dir;
  std::pair<varnell_core::util::ChannelSender<varnell_core::engine::Command>,
            varnell_core::util::ChannelReceiver<varnell_core::engine::Command>>
      channel = varnell_core::util::make_channel<varnell_core::engine::Command>();
  varnell_core::util::ChannelReceiver<varnell_core::engine::Command>& commands = channel.second;
  std::unique_ptr<native::engine_sender::EngineSender> engine;
  std::unique_ptr<ears::Ears> speech;
  varnell_discord::speech::BotSpeech bot;

  Rig() {
    // The sending half moves into the engine; the receiving half stays in channel, where commands
    // reads it.
    engine = std::make_unique<native::engine_sender::EngineSender>(std::move(channel.first));
    // With this file in the models directory max_status answers "ready" and max_prepare has
    // nothing to start.
    varnell_test::write_file(dir / "models" / "ggml-base-q5_1.bin", "model");
    speech = std::make_unique<ears::Ears>(dir / "models", ears::SpeechModelSource{},
                                          std::make_unique<Hears>());
  }
  // The result has two layers: an empty optional means the method is not one of the max requests,
  // while a Result inside it tells whether a routed request succeeded.
  std::optional<varnell_core::Result<Value>> call(std::string_view method, const char* params) {
    native::MaxServices services{*speech, *engine, bot};
    return native::dispatch_max_request(services, method, Value::parse(params));
  }
};

TEST(MaxRequests, RoutesTheFourMethodsAndOnlyThem) {
  for (const char* method : {"max_config", "max_status", "max_prepare", "max_audio"})
    EXPECT_TRUE(native::is_max_request(method)) << method;
  EXPECT_FALSE(native::is_max_request("max_quiet"));
  EXPECT_TRUE(native::runs_on_blocking_pool("max_audio"));
  EXPECT_FALSE(native::runs_on_blocking_pool("max_status"));
  Rig rig;
  EXPECT_FALSE(rig.call("list_sessions", "{}"));
  const auto status = rig.call("max_status", "{}");
  ASSERT_TRUE(status && *status);
  EXPECT_EQ((*status)->dump(), R"({"error":null,"got":0,"model":"ready","total":0})");
  const auto prepared = rig.call("max_prepare", "{}");  // ready: nothing starts
  ASSERT_TRUE(prepared && *prepared);
  EXPECT_EQ((**prepared)["model"], Value("ready"));
}

TEST(MaxRequests, ConfigHandsTheLanguageToTheDiscordBot) {
  Rig rig;
  ASSERT_TRUE(rig.call("max_config", R"({"lang":"en"})"));
  EXPECT_EQ(rig.bot.lang(), "en");
  ASSERT_TRUE(rig.call("max_config", R"({"enabled":true})"));  // no lang: Portuguese
  EXPECT_EQ(rig.bot.lang(), "pt-BR");
  EXPECT_EQ(rig.speech->settings().lang, "pt-BR");
}

TEST(MaxRequests, AudioSendsMaxHeardToTheEngine) {
  Rig rig;
  // The flag is not part of the audio request: it is kept from here and comes out again in the
  // maxHeard command below.
  ASSERT_TRUE(rig.call("max_config", R"({"comments":true})"));
  const std::string pcm = varnell_core::codec::base64_encode(std::vector<std::uint8_t>(3'200, 0));
  const auto answer = rig.call("max_audio", (R"({"pcm":")" + pcm + R"("})").c_str());
  ASSERT_TRUE(answer && *answer);
  EXPECT_EQ((*answer)->dump(), R"({"text":"box this lap"})");
  // The deadline is the present moment, so the command must already be queued when the max_audio
  // call returns.
  const auto sent = rig.commands.receive_until(std::chrono::steady_clock::now());
  ASSERT_TRUE(sent);
  EXPECT_EQ(varnell_core::engine::command::command_json(*sent),
            R"({"type":"maxHeard","text":"box this lap","comments":true})");
  // A lone character cannot form a base64 group. The request is still routed, so the optional is
  // filled and the Result inside it carries the error.
  const auto bad = rig.call("max_audio", R"({"pcm":"A"})");
  ASSERT_TRUE(bad);
  ASSERT_FALSE(*bad);
  EXPECT_EQ(bad->error(), "invalid base64 at byte 1");
}

}  // namespace
