/*
 * Checks the rules a speech model file has to meet before it is loaded. The main table breaks the
 * tiny model in one way per row and compares the exact error, passing bytes to check_model_header
 * without touching the disk. check_model_file is then run on real paths: whole and cut files, a
 * link, a folder and a missing name. The model itself stays as it is, since put_i32 returns a
 * changed copy, so rows do not influence each other.
 */
#include "app/ears/model_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "support/crafted_models.h"
#include "support/paths.h"
#include "support/speech_fixtures.h"

namespace ears = varnell_app::ears;
namespace fs = std::filesystem;

namespace {

namespace crafted = varnell_test::crafted;

// The view borrows the string's memory without copying it, so bytes has to live until the check
// returns.
varnell_core::Status<> check_bytes(const std::string& bytes) {
  return ears::check_model_header(
      {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

TEST(ModelHeader, TheTinyModelAndTheFuzzSeedPass) {
  const auto checked = check_bytes(crafted::tiny_model());
  EXPECT_TRUE(checked) << checked.error();
  // The fuzz target's seed: the smallest file of the same layout.
  const auto seed = ears::check_model_file(varnell_test::source_dir() / "fuzz" / "corpus" /
                                           "speech_model_header" / "smallest_model");
  EXPECT_TRUE(seed) << seed.error();
}

// Each row changes the tiny model the way a crafted or corrupted file does; the check names
// the rule it breaks before whisper.cpp would have been given the file.
TEST(ModelHeader, CraftedAndCorruptedFilesAreRefused) {
  const std::string& model = crafted::tiny_model();
  // The rows below use the layout of a tensor record from here: the number of dimensions at +0,
  // the name length at +4, the type at +8, then the dimensions from +12. A cut at +6 therefore
  // ends inside the name length.
  const std::size_t tensor = crafted::first_tensor_offset(model);
  const std::size_t vocab = crafted::vocabulary_offset(model);
  // A fixed seed gives the same noise in every run, so these rows cannot pass one day and fail the
  // next.
  std::mt19937 random(7);
  std::string noise(4096, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  struct Case {
    const char* why;
    std::string bytes;
    const char* error;
  };
  // Hyperparameters are 32-bit numbers behind the 4-byte magic, so number n lies at 4 + n * 4:
  // attention heads at 16, layers at 20, text width at 28, file type at 44. Eleven of them end at
  // 48, where the mel filter sizes begin, with the FFT bins second at 52.
  const Case cases[] = {
      {"empty", "", "bad magic"},
      {"an HTML page", "<!DOCTYPE html><html>" + std::string(4000, ' '), "bad magic"},
      {"random bytes", noise, "bad magic"},
      {"the magic, then random bytes", model.substr(0, 4) + noise, "hyperparameter out of range"},
      {"cut inside the hyperparameters", model.substr(0, 20), "hyperparameters past the end"},
      {"a vocabulary of 0", crafted::put_i32(model, 4, 0), "hyperparameter out of range"},
      {"no attention heads", crafted::put_i32(model, 4 + 3 * 4, 0), "hyperparameter out of range"},
      {"text width other than the audio's", crafted::put_i32(model, 4 + 6 * 4, 64),
       "hyperparameter out of range"},
      {"an unknown file type", crafted::put_i32(model, 4 + 10 * 4, 5),
       "hyperparameter out of range"},
      {"200 FFT bins", crafted::put_i32(model, 4 + 11 * 4 + 4, 200), "mel filters out of range"},
      {"a vocabulary count of 0x7ffffff0", crafted::put_i32(model, vocab, 0x7ffffff0),
       "vocabulary count out of range"},
      {"a token longer than the file", crafted::put_i32(model, vocab + 4, 0x7fffffff),
       "vocabulary past the end"},
      {"five tensor dimensions", crafted::put_i32(model, tensor, 5),
       "tensor dimensions out of range"},
      {"no tensor dimensions", crafted::put_i32(model, tensor, 0),
       "tensor dimensions out of range"},
      {"a negative name length", crafted::put_i32(model, tensor + 4, -1),
       "tensor name length out of range"},
      {"a tensor type it does not know", crafted::put_i32(model, tensor + 8, 99),
       "tensor type unknown"},
      {"a dimension of 0", crafted::put_i32(model, tensor + 12, 0),
       "tensor dimensions out of range"},
      {"a tensor past 2^31 elements", crafted::put_i32(model, tensor + 12, 0x7fffffff),
       "tensor too large"},
      {"a tensor larger than the bytes left", crafted::put_i32(model, tensor + 16, 1'500'000),
       "tensor data past the end"},
      {"cut in the weights", model.substr(0, model.size() - 1000), "tensor data past the end"},
      {"cut inside a tensor record", model.substr(0, tensor + 6), "tensor record past the end"},
      {"a byte after the last tensor", model + "x", "more tensors than the model has"},
      {"weights without their tensors", model.substr(0, tensor),
       "tensors do not match the hyperparameters"},
      {"one layer more than its tensors", crafted::put_i32(model, 4 + 4 * 4, 2),
       "tensors do not match the hyperparameters"},
  };
  for (const auto& c : cases) {
    const auto checked = check_bytes(c.bytes);
    ASSERT_FALSE(checked) << c.why;
    // The text matters as much as the refusal: a row stopped by some other rule would show that
    // its own rule no longer works.
    EXPECT_EQ(checked.error(), c.error) << c.why;
  }
}

TEST(ModelHeader, FilesAreReadWithoutFollowingALink) {
  varnell_test::TempDir dir;
  varnell_test::write_file(dir / "model.bin", crafted::tiny_model());
  const auto checked = ears::check_model_file(dir / "model.bin");
  EXPECT_TRUE(checked) << checked.error();
  // The first 100,000 bytes end inside the vocabulary, so the error shows that a file goes through
  // the same layout rules as the bytes above.
  varnell_test::write_file(dir / "cut.bin", crafted::tiny_model().substr(0, 100'000));
  EXPECT_EQ(ears::check_model_file(dir / "cut.bin").error(), "vocabulary past the end");
  // The target has just passed, so only the link itself can be the reason for the refusal.
  fs::create_symlink(dir / "model.bin", dir / "link.bin");
  EXPECT_FALSE(ears::check_model_file(dir / "link.bin"));
  EXPECT_FALSE(ears::check_model_file(dir / "missing.bin"));
  EXPECT_EQ(ears::check_model_file(dir.path()).error(), "not a regular file");
}

}  // namespace
