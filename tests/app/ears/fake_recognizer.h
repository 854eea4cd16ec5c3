/*
 * Replaces the real recogniser in tests: each successful load hands out a new FakeContext, and
 * recogniser and contexts write to one HeardLog, which the test holds as well to set answers and
 * read what was asked.
 */
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/ears/recognizer.h"

// A recogniser that hears what the test tells it and keeps what it was asked.
namespace varnell_test {

struct HeardLog {
  // Taken by load and recognise only. Tests read the fields without it, so threads that recognise
  // must be finished or held back by then.
  std::mutex mutex;
  int loads = 0;
  std::vector<std::vector<float>> samples;  // of each recognition
  std::vector<std::string> languages;
  std::vector<std::string> prompts;
  std::string answer = "  Max, last lap \n";
  // Empty means success; a text set here fails each load until it is reset.
  std::optional<std::string> load_error;
  std::optional<std::string> recognise_error;
};

class FakeContext final : public varnell_app::ears::RecognitionContext {
 public:
  explicit FakeContext(std::shared_ptr<HeardLog> log) : log_(std::move(log)) {}
  varnell_core::Result<std::string> recognise(
      const varnell_app::ears::RecognitionRequest& request) override {
    std::lock_guard lock(log_->mutex);
    // Copied, and before the error is looked at: a failing recognition leaves its samples too.
    log_->samples.emplace_back(request.samples.begin(), request.samples.end());
    log_->languages.emplace_back(request.language);
    log_->prompts.emplace_back(request.prompt);
    if (log_->recognise_error) return varnell_core::fail(*log_->recognise_error);
    return log_->answer;
  }

 private:
  std::shared_ptr<HeardLog> log_;
};

class FakeRecognizer final : public varnell_app::ears::Recognizer {
 public:
  explicit FakeRecognizer(std::shared_ptr<HeardLog> log) : log_(std::move(log)) {}
  varnell_core::Result<std::unique_ptr<varnell_app::ears::RecognitionContext>> load(
      const std::filesystem::path&) override {
    std::lock_guard lock(log_->mutex);
    // Refused loads count as well.
    ++log_->loads;
    if (log_->load_error) return varnell_core::fail(*log_->load_error);
    return std::unique_ptr<varnell_app::ears::RecognitionContext>(
        std::make_unique<FakeContext>(log_));
  }

 private:
  std::shared_ptr<HeardLog> log_;
};

}  // namespace varnell_test
