#pragma once

#include <filesystem>

#include "backup/zip/entry_reading.h"
#include "base/result.h"

namespace varnell_core::backup::validation {

// Opens the backup archive at `path` and validates all of it before anything is taken out,
// stopping at the first failure: the file (at most 8 GiB); the raw ZIP structure
// (validate_zip_structure); the reader held to the directory that passed; every entry's name
// (allow-listed, unique ignoring ASCII case), size limit and expansion ratio (2,000) and the
// expanded total (16 GiB), all from directory data before anything is inflated; the manifest
// (at most 4 MiB, its format, version, id, schema 4 to 9, one file per other entry); the
// inventory (paths, digests' form, exact names and sizes); then, in directory order, each
// file's SHA-256 and content (check_backup_entry_content). On failure the file is closed;
// on success the archive owns it. Its caller's thread; nothing cached between calls.
Result<zip::BackupArchive> open_backup_archive(const std::filesystem::path& path);

}  // namespace varnell_core::backup::validation
