/*
 * Keeps the speech model's status, the settings, the loaded recognition context and the download
 * thread, each behind its own mutex, for callers on several threads. Status and settings are
 * handed out as copies, which may be out of date once the lock is released. The context goes out
 * as a plain pointer, owned here and kept until destruction.
 */
#include "app/ears/ears.h"

#include <system_error>
#include <utility>

#include "codec/utf8.h"

namespace varnell_app::ears {

using varnell_core::fail;
using varnell_core::Result;

bool is_regular_model_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::regular;
}

Ears::Ears(std::filesystem::path models_dir, SpeechModelSource source,
           std::unique_ptr<Recognizer> recognizer)
    : models_dir_(std::move(models_dir)),
      source_(std::move(source)),
      recognizer_(std::move(recognizer)) {
  if (is_regular_model_file(model_path())) status_.model = "ready";
  // No download runs yet in this process: a temporary file there is a dead one's.
  std::error_code ignored;
  std::filesystem::remove(part_path(), ignored);
}

Ears::~Ears() {
  std::lock_guard lock(download_mutex_);
  if (download_thread_.joinable()) download_thread_.join();
}

SpeechModelStatus Ears::status() const {
  std::lock_guard lock(status_mutex_);
  return status_;
}

void Ears::update_status(const std::function<void(SpeechModelStatus&)>& change) {
  // The callback runs with the status mutex held, so it must not call status(), update_status() or
  // discord_settings() on the same object: that would lock the mutex twice.
  std::lock_guard lock(status_mutex_);
  change(status_);
}

EarsSettings Ears::settings() const {
  std::lock_guard lock(settings_mutex_);
  return settings_;
}

void Ears::set_settings(EarsSettings settings) {
  std::lock_guard lock(settings_mutex_);
  settings_ = std::move(settings);
}

std::optional<EarsSettings> Ears::discord_settings() const {
  std::lock_guard lock(settings_mutex_);
  if (!settings_.enabled || !settings_.discord) return std::nullopt;
  {
    std::lock_guard status_lock(status_mutex_);
    if (status_.model != "ready") return std::nullopt;
  }
  return settings_;
}

Result<RecognitionContext*> Ears::context() {
  std::lock_guard lock(context_mutex_);
  // Once loaded, the context is returned without another look at the disk, so replacing or
  // deleting the model file has no effect on it.
  if (context_) return context_.get();
  const std::filesystem::path path = model_path();
  if (!is_regular_model_file(path)) return fail("model");
  if (!varnell_core::codec::is_valid_utf8(path.native())) return fail("path");
  auto loaded = recognizer_->load(path);
  if (!loaded) return fail(std::move(loaded).error());
  context_ = std::move(*loaded);
  ++context_loads_;
  return context_.get();
}

void Ears::start_download(std::function<void()> download) {
  std::lock_guard lock(download_mutex_);
  // Assigning over a std::thread that is still joinable ends the program, so the old one is joined
  // first, and the caller blocks while it runs. The download itself must not call start_download,
  // as it would join its own thread.
  if (download_thread_.joinable()) download_thread_.join();
  download_thread_ = std::thread(std::move(download));
}

std::string ears_language(const Ears& ears) { return ears.settings().lang; }
bool ears_comments_enabled(const Ears& ears) { return ears.settings().comments; }

}  // namespace varnell_app::ears
