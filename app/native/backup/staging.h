#pragma once

// The files of the backup requests outside the data directory: staging folders in the
// shell's cache root, the staged copy of a chosen archive and the delivery of a finished
// export to the file chosen in the save dialog. Blocking: run on the blocking pool. None
// takes a lock.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/native/backup/previews/staging_folder.h"
#include "backup/exporter/unique_fd.h"
#include "base/result.h"
#include "json/json_fwd.h"

namespace varnell_app::lib::state {
struct Shell;
}  // namespace varnell_app::lib::state

namespace varnell_app::native::backup {

using previews::StagingFolder;

// The most a copy may carry: the archive size limit, 8 GiB.
inline constexpr std::uint64_t kArchiveCopyLimit = std::uint64_t{8} << 30;
inline constexpr std::string_view kArchiveTooLarge = "backup exceeds the archive size limit";
inline constexpr std::string_view kDestinationNotRegular =
    "backup destination is not a regular file";

// The shell's cache root when it is absolute, else platform::kCacheDirNotAbsolute.
varnell_core::Result<std::filesystem::path> resolve_cache_root(
    const varnell_app::lib::state::Shell& shell);

// A new "backup-" + UUID folder (0700) in the cache root, made with its missing parents
// (0700; the root itself set to 0700, as every staging folder holds a copy of the whole
// library). The system's text on a failure; an existing folder of that name is one.
varnell_core::Result<StagingFolder> create_staging_folder(
    const varnell_app::lib::state::Shell& shell);

// Copies `source` (closed before it returns, on every path) into `destination` (left open)
// through one 1 MiB buffer. A regular source larger than `limit` is kArchiveTooLarge before
// anything is copied; one that grows meanwhile is cut after `limit` + 1 bytes, and more than
// `limit` copied is kArchiveTooLarge too. The holes of a sparse source stay holes in a
// regular destination (neither read nor written). The byte count, or the system's text of a
// failed read or write.
varnell_core::Result<std::uint64_t> copy_archive_limited(
    varnell_core::backup::exporter::UniqueFd source, int destination,
    std::uint64_t limit = kArchiveCopyLimit);

// The file a dialog reported, as a path: "file://" URLs (empty host or "localhost",
// percent-escapes decoded) become their path; any other text is the path itself. A text or
// URL holding a NUL gives the empty path, which names no file.
std::filesystem::path dialog_path(std::string_view chosen);

// A staging folder holding a copy of the chosen file as "archive.gt7backup" (created new,
// 0600, O_EXCL|O_NOFOLLOW, flushed to the disk). On any failure the folder is gone.
varnell_core::Result<StagingFolder> stage_backup_archive(
    const varnell_app::lib::state::Shell& shell, std::string_view chosen,
    std::uint64_t limit = kArchiveCopyLimit);

// Copies the folder's archive to the chosen destination and answers {"saved":true}. An
// existing destination that is no regular file (a FIFO, a device, a folder) is
// kDestinationNotRegular before anything is written. The copy
// goes to "." + name + "." + UUID + ".tmp" beside the destination (O_CREAT|O_EXCL|O_NOFOLLOW,
// 0600), is flushed, renamed over the destination and the folder flushed: a failure removes
// the temporary file and leaves the destination as it was.
varnell_core::Result<varnell_core::json::Value> deliver_export_archive(
    const StagingFolder& folder, std::string_view destination,
    std::uint64_t limit = kArchiveCopyLimit);

}  // namespace varnell_app::native::backup
