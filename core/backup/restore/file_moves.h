#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "backup/restore/restore_types.h"
#include "backup/zip/entry_reading.h"
#include "base/result.h"

// The restore's writes into the data directory. Nothing is ever written at a file's real
// name: each file is extracted beside it into ".restore-" + a fresh UUID + ".tmp" (created
// O_CREAT|O_EXCL|O_NOFOLLOW, 0600), flushed, and renamed into place; the folders that change are
// flushed (after many additions, once each). Callers check every destination with
// check_restore_destination first.
namespace varnell_core::backup::restore {

// Creates the folders from `root` (which must exist) down to `folder`, each 0700, flushing
// the folder a new one was made in; an existing one is left alone (the caller has checked
// that none on the way is a link). The system's text on failure.
Status<> make_folders(const std::filesystem::path& root, const std::filesystem::path& folder);

// fsync of a folder, so that a rename or a new entry in it survives a crash; failures ignored.
void flush_folder(const std::filesystem::path& folder);

// The entry `name` in a new temporary file beside `destination`, checked against the
// manifest on the way (extract_backup_entry's texts), flushed and closed; `first_piece` runs
// once after the first bytes are written. On failure the temporary file is gone.
Result<std::filesystem::path> extract_beside(const zip::BackupArchive& archive,
                                             std::string_view name,
                                             const std::filesystem::path& destination,
                                             const std::function<void()>& first_piece = {});

// Renames `temp` onto `destination` only when nothing stands there (RENAME_NOREPLACE; where
// the file system cannot, a hard link and an unlink, which refuse the same way): true when
// placed, false when something was there (the temporary file is then deleted). Another
// failure deletes the temporary file and gives the system's text. The folder is not flushed:
// a rename lost in a crash only leaves the file to be added again, so callers placing many
// files flush each folder once afterwards.
Result<bool> place_new_file(const std::filesystem::path& temp,
                            const std::filesystem::path& destination);

// Puts `temp` in the place of `destination` in one step (RENAME_EXCHANGE), then deletes the
// displaced file, which now carries the temporary name. Where the file system refuses the
// exchange (EINVAL): the local file moved to ".restore-old-" + UUID + ".tmp", the new one
// renamed in, the old one moved back when that fails, else deleted. A destination that is
// gone takes the new file by a plain placing. On failure the temporary file is deleted, the
// local file is where it was, and the system's text is returned. `exchanged` runs once the
// new file is in place and before the displaced one is deleted.
Status<> swap_into_place(const std::filesystem::path& temp,
                         const std::filesystem::path& destination, const RestoreHooks& hooks,
                         const std::function<void()>& exchanged);

}  // namespace varnell_core::backup::restore
