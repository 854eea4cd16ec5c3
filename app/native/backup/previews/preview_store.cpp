/*
 * Holds staged folders under tokens in a map and removes a folder when its entry expires, is
 * discarded or is cleared. The functions taking a PreviewStore& do the work under the store's
 * mutex; the class methods wrap them with bare paths, and the SharedPreviews overloads go through
 * the seam and handle a null pointer. Nothing runs on a timer: expired entries go when an add,
 * take or discard purges them first.
 */
#include "app/native/backup/previews/preview_store.h"

#include <utility>

#include "base/poisoned_lock.h"
#include "util/uuid.h"

namespace varnell_app::native::backup::previews {

namespace core = varnell_core;
using core::fail;

PreviewStore::PreviewStore(core::platform::MonotonicClock& clock, TokenSource tokens)
    : clock_(clock), tokens_(tokens ? std::move(tokens) : TokenSource(core::util::new_uuid_v4)) {}

std::size_t PreviewStore::size() {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

bool PreviewStore::broken() {
  std::lock_guard lock(mutex_);
  return broken_;
}

// Under the lock. An entry added after this reading (a clock that went back) stays.
void PreviewStore::purge_expired() {
  const auto now = clock_.now();
  for (auto it = entries_.begin(); it != entries_.end();) {
    // With the 1800 second lifetime, an entry created at 100 s is kept at 1899 s and erased at
    // 1900 s.
    if (it->second.created <= now && now - it->second.created >= kPreviewLifetime)
      it = entries_.erase(it);  // removes its folder
    else
      ++it;
  }
}

core::Result<std::string> add_backup_preview(PreviewStore& store, StagingFolder folder) {
  std::string refusal;
  {
    std::lock_guard lock(store.mutex_);
    // Declared after lock and so destroyed before it: during an unwind broken_ is set while the
    // mutex is still held.
    core::base::PoisonOnUnwind poison(store.broken_);
    if (store.broken_) {
      refusal = core::base::kPoisonedLock;
    } else {
      store.purge_expired();
      // Tested after the purge, so stale entries don't count: with four live previews a fifth is
      // refused, with one of the four expired it is accepted.
      if (store.entries_.size() >= kMaxPreviews) {
        refusal = kTooManyPreviews;
      } else {
        // Drawn before folder is moved from, so if the source throws, the parameter still owns the
        // folder and removes it.
        std::string token = store.tokens_();
        const auto created = store.clock_.now();
        // A token drawn twice replaces (and removes) the earlier entry.
        store.entries_.insert_or_assign(token, StagedPreview{std::move(folder), created});
        return token;
      }
    }
  }
  folder.reset();  // the refused folder goes once the lock is released
  return fail(std::move(refusal));
}

core::Result<StagingFolder> take_backup_preview(PreviewStore& store, std::string_view token) {
  std::lock_guard lock(store.mutex_);
  core::base::PoisonOnUnwind poison(store.broken_);
  if (store.broken_) return fail(std::string(core::base::kPoisonedLock));
  store.purge_expired();
  const auto it = store.entries_.find(token);
  if (it == store.entries_.end()) return fail(std::string(kPreviewExpired));
  // The move leaves the entry owning nothing, so the erase drops only the map node; erasing first
  // would delete the folder being handed out.
  StagingFolder folder = std::move(it->second.folder);
  store.entries_.erase(it);
  return folder;
}

core::Status<> discard_backup_preview(PreviewStore& store, std::string_view token) {
  std::lock_guard lock(store.mutex_);
  core::base::PoisonOnUnwind poison(store.broken_);
  if (store.broken_) return fail(std::string(core::base::kPoisonedLock));
  store.purge_expired();
  if (const auto it = store.entries_.find(token); it != store.entries_.end())
    store.entries_.erase(it);
  return core::ok_status();
}

void clear_backup_previews(PreviewStore& store) {
  std::lock_guard lock(store.mutex_);
  core::base::PoisonOnUnwind poison(store.broken_);
  store.entries_.clear();
}

core::Result<std::string> PreviewStore::add(std::filesystem::path folder) {
  return add_backup_preview(*this, StagingFolder(std::move(folder)));
}

core::Result<std::filesystem::path> PreviewStore::take(std::string_view token) {
  VARNELL_ASSIGN_OR_RETURN(StagingFolder folder, take_backup_preview(*this, token));
  // The caller gets a bare path, and with it the duty to remove the folder.
  return folder.release();
}

core::Status<> PreviewStore::discard(std::string_view token) {
  return discard_backup_preview(*this, token);
}

void PreviewStore::clear() { clear_backup_previews(*this); }

core::Result<std::string> add_backup_preview(const SharedPreviews& store, StagingFolder folder) {
  if (!store) {
    folder.reset();
    return fail(std::string(kTooManyPreviews));
  }
  // The seam carries plain paths, so no object owns the folder until PreviewStore::add wraps the
  // path again; a refusal there still removes it.
  return store->add(folder.release());
}

core::Result<StagingFolder> take_backup_preview(const SharedPreviews& store,
                                                std::string_view token) {
  if (!store) return fail(std::string(kPreviewExpired));
  VARNELL_ASSIGN_OR_RETURN(std::filesystem::path folder, store->take(token));
  return StagingFolder(std::move(folder));
}

core::Status<> discard_backup_preview(const SharedPreviews& store, std::string_view token) {
  if (!store) return core::ok_status();
  return store->discard(token);
}

void clear_backup_previews(const SharedPreviews& store) {
  if (store) store->clear();
}

}  // namespace varnell_app::native::backup::previews
