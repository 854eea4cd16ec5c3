#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

// The speech recogniser behind a seam: whisper.cpp in the program (whisper_recognizer.h), a
// counting fake in the tests.
namespace varnell_app::ears {

// One recognition's inputs. `samples` are mono at 16 kHz in -1..1, already cut to at most
// 8 s and padded to at least 1.25 s.
struct RecognitionRequest {
  std::span<const float> samples;
  std::string_view language;  // "en" or "pt"
  std::string_view prompt;    // the initial prompt priming the command words
  int threads = 1;
};

// A loaded model. `recognise` may be called from any thread, one call at a time (the
// recognition lock of `Ears` serialises them); each call makes its own recognition state.
class RecognitionContext {
 public:
  virtual ~RecognitionContext() = default;
  // The text of every segment joined without separator, as the library gives it (trimming
  // and UTF-8 repair are the caller's), or the library's error text.
  virtual varnell_core::Result<std::string> recognise(const RecognitionRequest& request) = 0;
};

class Recognizer {
 public:
  virtual ~Recognizer() = default;
  // Loads the model file (a regular file the caller has checked), or the error text.
  virtual varnell_core::Result<std::unique_ptr<RecognitionContext>> load(
      const std::filesystem::path& model) = 0;
};

}  // namespace varnell_app::ears
