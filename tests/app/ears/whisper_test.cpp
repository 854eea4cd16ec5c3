#include <gtest/gtest.h>

#include <filesystem>

#include "app/ears/ears.h"
#include "app/ears/transcribe.h"
#include "app/ears/whisper_recognizer.h"
#include "codec/wav.h"
#include "log/log.h"
#include "support/crafted_models.h"
#include "support/paths.h"
#include "support/speech_fixtures.h"

namespace ears = varnell_app::ears;
namespace fs = std::filesystem;

namespace {

using varnell_test::speech_fixtures;

std::vector<float> spoken(const char* name) {
  const std::string bytes = varnell_test::read_file(speech_fixtures() / name);
  const auto audio = varnell_core::codec::read_wav(
      {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  EXPECT_TRUE(audio) << audio.error();
  return audio ? audio->samples : std::vector<float>{};
}

// The tiny model's weights are random, so the words are not checked: the real library loads
// the model once and gives one clip the same text twice (Portuguese runs in the devtools
// test; each real recognition costs seconds).
TEST(WhisperRecognizer, TinyModelLoadsOnceAndRecognisesRepeatably) {
  varnell_test::TempDir dir;
  fs::create_directories(dir / "models");
  fs::copy_file(speech_fixtures() / "tiny-whisper.bin", dir / "models" / "ggml-base-q5_1.bin");
  ears::Ears e(dir / "models", {}, ears::whisper_recognizer());
  const auto english = spoken("max-last-lap-en.wav");
  ASSERT_GT(english.size(), 20'000u);
  const auto first = ears::transcribe(e, english, "en");
  ASSERT_TRUE(first) << first.error();
  const auto again = ears::transcribe(e, english, "en");
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*first, *again);
  EXPECT_EQ(e.context_loads(), 1);
  EXPECT_EQ(e.recognitions(), 2);
}

// Regression: a crafted or corrupted model crashed the program at the first utterance (one
// changed tensor header: SIGSEGV; a vocabulary count of 0x7ffffff0: 2.8 GB first). The
// layout is checked before the library sees the file, which is then not loaded.
TEST(WhisperRecognizer, CraftedHeadersAreRefusedWithoutLoading) {
  namespace crafted = varnell_test::crafted;
  const std::string& model = crafted::tiny_model();
  const std::size_t tensor = crafted::first_tensor_offset(model);
  const struct {
    const char* why;
    std::string bytes;
    const char* logged;
  } cases[] = {
      {"five dimensions in a tensor header", crafted::put_i32(model, tensor, 5),
       "speech model refused: tensor dimensions out of range"},
      {"a vocabulary count of 0x7ffffff0",
       crafted::put_i32(model, crafted::vocabulary_offset(model), 0x7ffffff0),
       "speech model refused: vocabulary count out of range"},
      {"a negative tensor name length", crafted::put_i32(model, tensor + 4, -2),
       "speech model refused: tensor name length out of range"},
  };
  for (const auto& c : cases) {
    varnell_test::TempDir dir;
    varnell_test::write_file(dir / "models" / "ggml-base-q5_1.bin", c.bytes);
    ears::Ears e(dir / "models", {}, ears::whisper_recognizer());
    const varnell_core::log::Capture log;
    const auto text = ears::transcribe(e, std::vector<float>(100), "en");
    ASSERT_FALSE(text) << c.why;
    EXPECT_EQ(text.error(), "speech model could not be loaded") << c.why;
    EXPECT_EQ(e.context_loads(), 0) << c.why;
    EXPECT_EQ(log.messages("varnell_app_lib::ears", varnell_core::log::Level::Warn),
              std::vector<std::string>{c.logged})
        << c.why;
  }
}

TEST(WhisperRecognizer, RefusesAFileThatIsNoModel) {
  varnell_test::TempDir dir;
  varnell_test::write_file(dir / "models" / "ggml-base-q5_1.bin", std::string(4'096, '\x01'));
  ears::Ears e(dir / "models", {}, ears::whisper_recognizer());
  const auto text = ears::transcribe(e, std::vector<float>(100), "en");
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), "speech model could not be loaded");
  EXPECT_EQ(e.context_loads(), 0);
}

}  // namespace
