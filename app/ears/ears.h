#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/ears/recognizer.h"
#include "app/ears/speech_model_build.h"
#include "base/result.h"

// Speech input on the PC: the speech model on disk and its download, and the recognition of
// one utterance at a time for Max, from the web interface's microphone or the Discord bot.
namespace varnell_app::ears {

inline constexpr std::string_view kModelFileName = "ggml-base-q5_1.bin";
inline constexpr std::string_view kEarsLogTarget = "varnell_app_lib::ears";

// The speech model's state as `max_status` reports it.
struct SpeechModelStatus {
  std::string model = "missing";     // "missing", "downloading", "ready" or "error"
  std::uint64_t got = 0;             // bytes received by the running or last download
  std::uint64_t total = 0;           // bytes its content length announced, 0 for none
  std::optional<std::string> error;  // the last failed download's text
};

// What `max_config` sets.
struct EarsSettings {
  std::string lang;  // the voice language ("en", "pt-BR"); empty until the first max_config
  bool enabled = false;
  bool comments = false;
  bool discord = false;
};

// Where the model comes from: the build's VARNELL_SPEECH_MODEL_URL (http or https; redirects
// only to https), VARNELL_SPEECH_MODEL_SHA256 (empty: not checked; otherwise the file's
// SHA-256 as 64 hex digits) and VARNELL_SPEECH_MODEL_MAX_BYTES, the most a download may bring.
struct SpeechModelSource {
  std::string url;
  std::string sha256;
  std::uint64_t max_bytes = kBuildSpeechModelMaxBytes;
};

// The shared speech-input state, created once at start-up and shared (std::shared_ptr) by the
// request handlers, the download thread and the Discord listener. Five parts: the models
// folder (fixed), the recognition context (context mutex), the model status (status mutex),
// the settings (settings mutex) and the recognition lock, held for one whole recognition.
// Lock order: recognition lock, then context mutex; settings mutex, then status mutex.
class Ears {
 public:
  // The status starts "ready" when the model is a regular file in `models_dir` (not a link,
  // not a folder) and "missing" otherwise. A "<model>.part" that an ended process left is
  // removed. Nothing is downloaded by itself.
  Ears(std::filesystem::path models_dir, SpeechModelSource source,
       std::unique_ptr<Recognizer> recognizer);
  // Waits for a running download to end.
  ~Ears();
  Ears(const Ears&) = delete;
  Ears& operator=(const Ears&) = delete;

  const std::filesystem::path& models_dir() const { return models_dir_; }
  std::filesystem::path model_path() const { return models_dir_ / kModelFileName; }
  // The download's temporary file beside the model.
  std::filesystem::path part_path() const {
    return models_dir_ / (std::string(kModelFileName) + ".part");
  }
  const SpeechModelSource& source() const { return source_; }

  SpeechModelStatus status() const;
  // Changes the status under its mutex.
  void update_status(const std::function<void(SpeechModelStatus&)>& change);

  EarsSettings settings() const;
  void set_settings(EarsSettings settings);
  // The language and the comments flag when the Discord road is open: `enabled` and
  // `discord` set and the model "ready" (read under the settings mutex); none otherwise.
  std::optional<EarsSettings> discord_settings() const;

  // Held by `transcribe` for a whole recognition.
  std::mutex& recognition_lock() { return recognition_lock_; }
  // The cached context, loaded from the model file on first use. Errors: "model" (not a
  // regular file there), "path" (not valid UTF-8), the recogniser's load error (nothing
  // cached then). Call with the recognition lock held.
  varnell_core::Result<RecognitionContext*> context();

  // Runs `download` on the download thread, after the previous one has ended.
  void start_download(std::function<void()> download);

  // For tools and tests: successful model loads and recognitions run so far.
  int context_loads() const { return context_loads_.load(); }
  int recognitions() const { return recognitions_.load(); }
  void count_recognition() { ++recognitions_; }

 private:
  const std::filesystem::path models_dir_;
  const SpeechModelSource source_;
  const std::unique_ptr<Recognizer> recognizer_;

  std::mutex context_mutex_;
  std::unique_ptr<RecognitionContext> context_;

  mutable std::mutex status_mutex_;
  SpeechModelStatus status_;

  mutable std::mutex settings_mutex_;
  EarsSettings settings_;

  std::mutex recognition_lock_;

  std::mutex download_mutex_;
  std::thread download_thread_;

  std::atomic<int> context_loads_{0};
  std::atomic<int> recognitions_{0};
};

// The settings' language (a copy) and comments flag, under the settings mutex.
std::string ears_language(const Ears& ears);
bool ears_comments_enabled(const Ears& ears);

// True when `path` is a regular file itself (a link, even to a file, is not).
bool is_regular_model_file(const std::filesystem::path& path);

}  // namespace varnell_app::ears
