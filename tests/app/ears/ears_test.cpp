/*
 * Drives speech recognition from the page's audio handler and the Discord listener down to a fake
 * recogniser, and checks what the recogniser is given, what text comes back and which commands are
 * sent. A Rig holds a temporary models folder, an Ears over it and a log shared with the fake. A
 * test sets the answer or the error in that log, runs transcribe, max_audio or a listener, then
 * reads the recorded samples, languages and prompts. Settings go in as JSON through max_config,
 * and have to be in place before the call that reads them.
 */
#include "app/ears/ears.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "app/ears/discord_listener.h"
#include "app/ears/max_handlers.h"
#include "app/ears/transcribe.h"
#include "codec/base64.h"
#include "engine/command/command.h"
#include "fake_recognizer.h"
#include "json/value.h"
#include "log/log.h"
#include "support/paths.h"

namespace ears = varnell_app::ears;
namespace fs = std::filesystem;
using varnell_core::json::Value;

namespace {

// The log is shared with the fake, so a test can change the answer after ears was built. Members
// are destroyed in reverse order: the rig lets go of ears before the folder it works in is
// deleted.
struct Rig {
  varnell_test::TempDir dir;
  std::shared_ptr<varnell_test::HeardLog> heard = std::make_shared<varnell_test::HeardLog>();
  std::vector<varnell_core::engine::Command> sent;
  std::shared_ptr<ears::Ears> ears;

  // The file is written before make(), so that Ears finds it from the start. Its five letters are
  // no real model; they are enough because the fake recogniser ignores the path it is given.
  explicit Rig(bool with_model = true) {
    if (with_model) varnell_test::write_file(models() / "ggml-base-q5_1.bin", "model");
    ears = make();
  }
  fs::path models() const { return dir / "models"; }
  // Builds another Ears over the same folder and the same log, so a test can change the folder and
  // then look at the state a new start gives.
  std::shared_ptr<ears::Ears> make() {
    return std::make_shared<ears::Ears>(models(), ears::SpeechModelSource{},
                                        std::make_unique<varnell_test::FakeRecognizer>(heard));
  }
  // The lambda keeps a bare pointer to the rig, so the sender must not be called once the rig is
  // gone. push_back takes no lock: a thread that sends has to be joined before sent is read.
  ears::CommandSender sender() {
    return [this](varnell_core::engine::Command c) { sent.push_back(std::move(c)); };
  }
  varnell_core::Result<Value> audio(const std::string& pcm) {
    return ears::max_audio(*ears, Value::object({{"pcm", pcm}}), sender());
  }
};

// Writes each sample low byte first: 1000 is 0x03E8 and becomes E8 03. One sample is two bytes, so
// 16'000 samples, one second, are 32,000 bytes before encoding.
std::string pcm_base64(std::size_t samples, std::int16_t value = 1000) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < samples; ++i) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8));
  }
  return varnell_core::codec::base64_encode(bytes);
}

// std::get throws when the command is of another kind, so a wrong command fails the test. The
// result refers into c, which has to outlive it.
const varnell_core::engine::command::MaxHeard& heard_command(
    const varnell_core::engine::Command& c) {
  return std::get<varnell_core::engine::command::MaxHeard>(c.body);
}

TEST(Ears, StartsReadyOnlyWithARegularModelFile) {
  {
    Rig rig;
    EXPECT_EQ(rig.ears->status().model, "ready");
  }
  {
    Rig rig(false);
    EXPECT_EQ(rig.ears->status().model, "missing");
    fs::create_directories(rig.models() / "ggml-base-q5_1.bin");  // a folder
    // A second Ears is made because rig.ears was built before the folder took the model's name.
    EXPECT_EQ(rig.make()->status().model, "missing");
  }
  {
    Rig rig(false);
    varnell_test::write_file(rig.dir / "elsewhere.bin", "model");
    fs::create_directories(rig.models());
    fs::create_symlink(rig.dir / "elsewhere.bin", rig.models() / "ggml-base-q5_1.bin");
    const auto linked = rig.make();
    EXPECT_EQ(linked->status().model, "missing");
    // Nor does a recognition load through the link.
    const std::vector<float> samples(100);
    const auto text = ears::transcribe(*linked, samples, "en");
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), "model");
  }
  // A status nobody has touched must already read as a missing model with no error. The comparison
  // is with the exact text, so the order of the keys counts too.
  const ears::SpeechModelStatus fresh;
  EXPECT_EQ(ears::max_status_json(fresh).dump(),
            R"({"error":null,"got":0,"model":"missing","total":0})");
}

// 0.5 s is padded to 1.25 s of silence, 10 s cut to 8 s; the model loads once.
TEST(Ears, TranscribePadsShortAndCutsLongAudioAndLoadsOnce) {
  Rig rig;
  // At 16,000 samples a second these are 0.5 s and 10 s. The sizes expected below follow from it:
  // 1.25 s are 20,000 samples and 8 s are 128,000.
  const std::vector<float> short_audio(8'000, 0.5f), long_audio(160'000, 0.25f);
  ASSERT_TRUE(ears::transcribe(*rig.ears, short_audio, "en"));
  const auto text = ears::transcribe(*rig.ears, long_audio, "en");
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "Max, last lap");  // trimmed
  ASSERT_EQ(rig.heard->samples.size(), 2u);
  const auto& padded = rig.heard->samples[0];
  ASSERT_EQ(padded.size(), 20'000u);
  // Index 7'999 is the last sample given and 8'000 the first one added: the silence goes behind
  // the speech, not before it.
  EXPECT_EQ(padded[7'999], 0.5f);
  for (std::size_t i = 8'000; i < padded.size(); ++i) ASSERT_EQ(padded[i], 0.0f) << i;
  EXPECT_EQ(rig.heard->samples[1].size(), 128'000u);
  EXPECT_EQ(rig.heard->loads, 1);
  // The fake counts its loads and Ears its own. Both at 1 after two recognitions show that the
  // second one reused the context.
  EXPECT_EQ(rig.ears->context_loads(), 1);
  EXPECT_EQ(rig.ears->recognitions(), 2);
}

// The whole tag is compared, case included, so "en-US" and "EN" end up Portuguese just like an
// empty tag. Language and prompt have to change together, or the recogniser would get a hint in
// the wrong language.
TEST(Ears, LanguageIsEnglishOnlyForExactlyEn) {
  const std::pair<const char*, const char*> cases[] = {
      {"en", "en"}, {"en-US", "pt"}, {"pt-BR", "pt"}, {"", "pt"}, {"EN", "pt"}};
  Rig rig;
  for (const auto& [lang, want] : cases) {
    ASSERT_TRUE(ears::transcribe(*rig.ears, std::vector<float>(10), lang));
    EXPECT_EQ(rig.heard->languages.back(), want) << lang;
    EXPECT_EQ(rig.heard->prompts.back(),
              std::string(want) == "en" ? ears::kEnglishPrompt : ears::kPortuguesePrompt);
  }
}

TEST(Ears, RecognitionErrorsAreTheirTexts) {
  Rig missing(false);
  const auto before = ears::transcribe(*missing.ears, std::vector<float>(10), "en");
  ASSERT_FALSE(before);
  EXPECT_EQ(before.error(), "model");
  // Without a model file the attempt ends before the recogniser is asked to load anything.
  EXPECT_EQ(missing.heard->loads, 0);

  Rig refused;
  refused.heard->load_error = "speech model could not be loaded";
  for (int i = 0; i < 2; ++i) {  // nothing cached: each try loads again
    const auto text = ears::transcribe(*refused.ears, std::vector<float>(10), "en");
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), "speech model could not be loaded");
  }
  EXPECT_EQ(refused.heard->loads, 2);

  Rig failing;
  // Here the load succeeds and the recognition itself fails; transcribe hands on the recogniser's
  // text unchanged.
  failing.heard->recognise_error = "speech recognition failed";
  const auto text = ears::transcribe(*failing.ears, std::vector<float>(10), "en");
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), "speech recognition failed");
}

TEST(Ears, InvalidUtf8IsReplacedAndWhiteSpaceTrimmed) {
  Rig rig;
  // 0xC3 announces a two-byte character, but a space follows, so it alone becomes U+FFFD, the
  // bytes EF BF BD. The space and the em space behind it are both trimmed, which means trimming
  // has to know more than ASCII white space.
  rig.heard->answer = "\t caf\xC3 \xE2\x80\x83";  // a cut sequence, then an em space
  const auto text = ears::transcribe(*rig.ears, std::vector<float>(10), "en");
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "caf\xEF\xBF\xBD");
}

TEST(MaxConfig, ReadsFlagsAndLanguageWithDefaults) {
  const struct {
    const char* params;
    ears::EarsSettings want;
    const char* why;
  } cases[] = {
      {R"({})", {"pt-BR", false, false, false}, "nothing given"},
      {R"({"enabled":true,"lang":"en","comments":true,"discord":true})",
       {"en", true, true, true},
       "all given"},
      {R"({"enabled":1,"lang":7,"comments":"yes","discord":null})",
       {"pt-BR", false, false, false},
       "wrong types count as missing"},
      {R"({"lang":"en-US","discord":true})", {"en-US", false, false, true}, "lang kept as given"},
      {R"([])", {"pt-BR", false, false, false}, "not an object"},
  };
  for (const auto& c : cases) {
    // A new rig for each row, so that no setting of an earlier row can pass for a default.
    Rig rig;
    // Odd input is no error: even an array is answered with success and a JSON null. The number 1
    // does not count as true, nor 7 as a language.
    const auto answer = ears::max_config(*rig.ears, Value::parse(c.params));
    ASSERT_TRUE(answer) << c.why;
    EXPECT_TRUE(answer->is_null());
    const auto got = rig.ears->settings();
    EXPECT_EQ(got.lang, c.want.lang) << c.why;
    EXPECT_EQ(got.enabled, c.want.enabled) << c.why;
    EXPECT_EQ(got.comments, c.want.comments) << c.why;
    EXPECT_EQ(got.discord, c.want.discord) << c.why;
  }
}

TEST(MaxAudio, SendsTheHeardTextWithTheCommentsFlag) {
  Rig rig;
  ASSERT_TRUE(ears::max_config(*rig.ears, Value::parse(R"({"lang":"en","comments":true})")));
  // Capture starts after the settings are made and has to be alive while the audio is handled,
  // since the log line is written during that call.
  varnell_core::log::Capture log;
  const auto answer = rig.audio(pcm_base64(16'000));
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->dump(), R"({"text":"Max, last lap"})");
  ASSERT_EQ(rig.sent.size(), 1u);
  EXPECT_EQ(heard_command(rig.sent[0]).text, "Max, last lap");
  EXPECT_TRUE(heard_command(rig.sent[0]).comments);
  EXPECT_EQ(log.messages("varnell_app_lib::native", varnell_core::log::Level::Info),
            std::vector<std::string>{"max heard: Max, last lap"});
  EXPECT_EQ(rig.heard->languages.back(), "en");
  // The enabled flag is not asked: Max's hearing through the page is the page's choice.
  EXPECT_FALSE(rig.ears->settings().enabled);
}

// The fake does not look at the samples, so the white space set as its answer decides this case,
// not the zero PCM. The page still gets a successful reply, only with an empty text.
TEST(MaxAudio, SilenceAnswersEmptyAndSendsNothing) {
  Rig rig;
  rig.heard->answer = " \n ";
  const auto answer = rig.audio(pcm_base64(16'000, 0));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->dump(), R"({"text":""})");
  EXPECT_TRUE(rig.sent.empty());
}

TEST(MaxAudio, SamplesAreSixteenBitLittleEndianAndAnOddByteIsIgnored) {
  Rig rig;
  // Read in pairs: 00 40 is 0x4000, 16384 / 32768 = 0.5; 00 80 is 0x8000, -32768 and so -1.0; FF
  // 7F is 32767, just under 1.0. The 0x12 has no partner.
  const std::vector<std::uint8_t> bytes = {0x00, 0x40, 0x00, 0x80, 0xFF, 0x7F, 0x12};
  ASSERT_TRUE(rig.audio(varnell_core::codec::base64_encode(bytes)));
  const auto& got = rig.heard->samples.at(0);
  ASSERT_EQ(got.size(), 20'000u);
  EXPECT_EQ(got[0], 0.5f);
  EXPECT_EQ(got[1], -1.0f);
  EXPECT_EQ(got[2], 32767.0f / 32768.0f);
  EXPECT_EQ(got[3], 0.0f);  // the odd byte made no sample: padding starts here
}

TEST(MaxAudio, RefusesMalformedPcmAndAMissingModel) {
  Rig rig;
  // Three valid characters, then one outside the alphabet at index 3: the error counts positions
  // in the base64 text from zero.
  const auto bad = rig.audio("AAA!");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "invalid base64 at byte 3");
  EXPECT_TRUE(rig.heard->samples.empty());

  Rig missing(false);
  const auto none = missing.audio(pcm_base64(8'000));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "model");
  // A missing pcm is empty audio, recognised as padding.
  const auto empty = ears::max_audio(*rig.ears, Value::object(), rig.sender());
  ASSERT_TRUE(empty);
  // The malformed request recorded nothing, so the first entry belongs to the empty audio.
  EXPECT_EQ(rig.heard->samples.at(0).size(), 20'000u);
}

// Regression: the whole pcm used to be decoded though only 8 s are recognised, so one huge
// request allocated without bound. Still checked whole, but only 256,000 bytes are kept.
TEST(MaxAudio, HugePcmIsCheckedWholeButKeptToEightSeconds) {
  Rig rig;
  // 3,000,000 bytes divide evenly by three, so the text is exactly 4,000,000 characters with no
  // '=' at the end.
  const std::string huge = pcm_base64(1'500'000);  // 94 s
  ASSERT_TRUE(rig.audio(huge));
  EXPECT_EQ(rig.heard->samples.at(0).size(), 128'000u);
  std::string broken = huge;
  // Character 3,999,995 lies far behind the part that is kept: 256,000 bytes take about 341,000
  // characters. An error there proves that the dropped tail is still checked.
  broken[broken.size() - 5] = '*';
  const auto bad = rig.audio(broken);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "invalid base64 at byte " + std::to_string(huge.size() - 5));
  // Still the one entry of the good request: the broken one was refused before any recognition.
  EXPECT_EQ(rig.heard->samples.size(), 1u);
}

TEST(DiscordListener, RecognisesOnlyWhenEnabledForDiscordAndReady) {
  Rig rig;
  // Built once, before any settings are made. The rows below change settings and status under the
  // same listener, so it has to look at them for each utterance.
  auto listener = ears::discord_speech_listener(rig.ears, rig.sender());
  const std::vector<float> utterance(6'400, 0.1f);
  const struct {
    const char* config;
    const char* model;
    bool heard;
    const char* why;
  } cases[] = {
      {R"({"enabled":true,"discord":false,"lang":"en"})", "ready", false, "discord off"},
      {R"({"enabled":false,"discord":true,"lang":"en"})", "ready", false, "Max off"},
      {R"({"enabled":true,"discord":true,"lang":"en"})", "downloading", false, "downloading"},
      {R"({"enabled":true,"discord":true,"lang":"en","comments":true})", "ready", true, "open"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(ears::max_config(*rig.ears, Value::parse(c.config)));
    const std::string model = c.model;
    // The model file is in place, so the status has to be set by hand to stand for a running
    // download.
    rig.ears->update_status([&model](ears::SpeechModelStatus& s) { s.model = model; });
    // The log grows over all rows, so each row counts only what it added.
    const std::size_t before = rig.heard->samples.size();
    // The join comes before the log is read: it makes the thread's writes visible here, and the
    // utterance is then fully handled.
    std::thread([&] { listener(utterance); }).join();  // as the bot does, on its own thread
    EXPECT_EQ(rig.heard->samples.size() - before, c.heard ? 1u : 0u) << c.why;
  }
  ASSERT_EQ(rig.sent.size(), 1u);
  EXPECT_EQ(heard_command(rig.sent[0]).text, "Max, last lap");
  EXPECT_TRUE(heard_command(rig.sent[0]).comments);
  EXPECT_EQ(rig.heard->languages.back(), "en");
}

TEST(DiscordListener, FailuresAreLoggedAtDebugAndEmptyTextsDropped) {
  Rig rig;
  ASSERT_TRUE(ears::max_config(*rig.ears, Value::parse(R"({"enabled":true,"discord":true})")));
  auto listener = ears::discord_speech_listener(rig.ears, rig.sender());
  varnell_core::log::Capture log;
  // The listener returns nothing to its caller, so the Debug line is the only trace of a failed
  // recognition.
  rig.heard->recognise_error = "speech recognition failed";
  listener(std::vector<float>(6'400));
  EXPECT_EQ(log.messages("varnell_app_lib", varnell_core::log::Level::Debug),
            std::vector<std::string>{"max (discord): speech recognition failed"});
  // The error has to be cleared first, or the second utterance would fail again and never reach
  // the blank answer.
  rig.heard->recognise_error.reset();
  rig.heard->answer = "   ";
  listener(std::vector<float>(6'400));
  EXPECT_TRUE(rig.sent.empty());
  EXPECT_EQ(rig.heard->languages.back(), "pt");  // no language set: Portuguese
}

// Both roads take the recognition lock: a second utterance waits for the first.
TEST(DiscordListener, RecognitionsOfBothRoadsRunOneAfterTheOther) {
  Rig rig;
  ASSERT_TRUE(ears::max_config(*rig.ears, Value::parse(R"({"enabled":true,"discord":true})")));
  auto listener = ears::discord_speech_listener(rig.ears, [](varnell_core::engine::Command) {});
  // The test holds the lock itself, in place of a recognition that is still running.
  std::unique_lock held(rig.ears->recognition_lock());
  std::thread discord([&] { listener(std::vector<float>(6'400)); });
  // Gives the thread time to reach the lock. A slow machine cannot make the next check fail: a
  // thread that has not started has recorded nothing either.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(rig.heard->samples.empty());
  // Has to come before the join, since the thread cannot end while it waits for this lock.
  held.unlock();
  discord.join();
  EXPECT_EQ(rig.heard->samples.size(), 1u);
}

}  // namespace
