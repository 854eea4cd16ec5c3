#include <gtest/gtest.h>

#include <filesystem>

#include "app/ears/ears.h"
#include "app/ears/transcribe.h"
#include "app/ears/whisper_recognizer.h"
#include "codec/wav.h"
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
