#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "backup/archive/results.h"
#include "base/result.h"

namespace varnell_core::backup::exporter {

// Points between the passes where tests change files under a running export.
struct ExportHooks {
  std::function<void()> before_hash_pass;
  std::function<void()> before_copy_pass;
};

// Writes one backup archive of the data directory to `destination`: refuses while the
// session writer has a journal, sweeps stale temporaries (in the temporary folder and beside
// the destination), collects the app data (recordings when asked), snapshots "gt7.db",
// sorts by name, checks the format's limits, hashes every file, writes "manifest.json" and
// then every file (re-read, re-hashed and compared) into a temporary archive beside the
// destination (O_EXCL, 0600), flushes it, checks its ZIP structure as opening it will
// (validate_zip_structure; its text ends the export) and renames it onto the destination only when
// none exists there (RENAME_NOREPLACE: "backup destination already exists"). Every
// temporary file is gone when it returns, whatever the outcome. The preview carries the
// manifest written, ADDRESS_WARNING and no conflicting sessions.
Result<archive::BackupPreview> write_backup_archive(const std::filesystem::path& data_dir,
                                                    const std::filesystem::path& destination,
                                                    bool include_recordings,
                                                    const ExportHooks& hooks = {});

// The safety form a restore writes before it replaces local files: the same archive, holding
// only the files of `names` that exist (offered through add_export_file, in this order), no
// recording, and as "gt7.db" an empty database of the current schema, so the archive opens
// like any other without carrying the library. The local "gt7.db" is never opened.
Result<archive::BackupPreview> write_safety_archive(const std::filesystem::path& data_dir,
                                                    const std::filesystem::path& destination,
                                                    std::span<const std::string> names,
                                                    const ExportHooks& hooks = {});

}  // namespace varnell_core::backup::exporter
