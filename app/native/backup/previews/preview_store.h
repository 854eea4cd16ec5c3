#pragma once

// The previews a restore may still use: staged archives held under random tokens between a
// `backup_preview` and the `backup_restore` or `backup_discard` that follows it. In memory
// only, empty at start; at most kMaxPreviews held, each for less than kPreviewLifetime.

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/lib/state/previews_seam.h"
#include "app/native/backup/previews/staging_folder.h"
#include "base/result.h"
#include "platform/monotonic_clock.h"

namespace varnell_app::native::backup::previews {

inline constexpr std::size_t kMaxPreviews = 4;
inline constexpr std::chrono::seconds kPreviewLifetime{1800};

inline constexpr std::string_view kPreviewExpired = "backup preview expired; choose the file again";
inline constexpr std::string_view kTooManyPreviews =
    "too many backup previews; discard a preview first";

// One held preview: its folder and when it was added (the store's clock).
struct StagedPreview {
  StagingFolder folder;
  varnell_core::platform::MonotonicClock::time_point created;
};

// The token store. One lock guards it, held for the whole of each operation below, folder
// removals included, and no other lock is taken under it. An exception that unwinds while it
// is held (the random source failing as a token is drawn) marks the store broken for good:
// add, take and discard then answer kPoisonedLock; clear still empties it. Any thread.
// Destroying the store removes the folders it still holds. The shell holds it behind its
// PreviewsSeam, whose calls are the functions below.
class PreviewStore final : public varnell_app::lib::state::PreviewsSeam {
 public:
  using TokenSource = std::function<std::string()>;

  // `clock` outlives the store; `tokens` draws a fresh token (a UUID v4 by default).
  explicit PreviewStore(varnell_core::platform::MonotonicClock& clock, TokenSource tokens = {});
  PreviewStore(const PreviewStore&) = delete;
  PreviewStore& operator=(const PreviewStore&) = delete;

  // How many previews are held (expired ones not yet purged included).
  std::size_t size() override;
  bool broken();

  varnell_core::Result<std::string> add(std::filesystem::path folder) override;
  varnell_core::Result<std::filesystem::path> take(std::string_view token) override;
  varnell_core::Status<> discard(std::string_view token) override;
  void clear() override;

 private:
  friend varnell_core::Result<std::string> add_backup_preview(PreviewStore&, StagingFolder);
  friend varnell_core::Result<StagingFolder> take_backup_preview(PreviewStore&, std::string_view);
  friend varnell_core::Status<> discard_backup_preview(PreviewStore&, std::string_view);
  friend void clear_backup_previews(PreviewStore&);
  void purge_expired();

  varnell_core::platform::MonotonicClock& clock_;
  TokenSource tokens_;
  std::mutex mutex_;
  bool broken_ = false;  // under mutex_
  std::map<std::string, StagedPreview, std::less<>> entries_;
};

// Keeps `folder` under a new token after the expired entries are purged; refuses with
// kPoisonedLock or kTooManyPreviews (the held previews kept, the new folder removed after the
// lock is released).
varnell_core::Result<std::string> add_backup_preview(PreviewStore& store, StagingFolder folder);
// Hands the token's folder to the caller (a restore attempt owns it from now), or
// kPreviewExpired for any token not held (never issued, expired, taken, discarded, cleared).
varnell_core::Result<StagingFolder> take_backup_preview(PreviewStore& store,
                                                        std::string_view token);
// Removes the token's preview with its folder; an unknown token is no error.
varnell_core::Status<> discard_backup_preview(PreviewStore& store, std::string_view token);
// Removes every preview, broken or not (the mark stays).
void clear_backup_previews(PreviewStore& store);

// The same four on the shell's store behind its seam. A shell without a store keeps no
// preview: an add is refused with kTooManyPreviews (the folder removed), a take answers
// kPreviewExpired, a discard and a clear do nothing.
using SharedPreviews = std::shared_ptr<varnell_app::lib::state::PreviewsSeam>;
varnell_core::Result<std::string> add_backup_preview(const SharedPreviews& store,
                                                     StagingFolder folder);
varnell_core::Result<StagingFolder> take_backup_preview(const SharedPreviews& store,
                                                        std::string_view token);
varnell_core::Status<> discard_backup_preview(const SharedPreviews& store, std::string_view token);
void clear_backup_previews(const SharedPreviews& store);

}  // namespace varnell_app::native::backup::previews
