#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "backup/exporter/unique_fd.h"
#include "base/result.h"

// Files of the data directory as an export may read them: regular files reached from the
// directory by plain names, no link on the way (the directory itself may be reached through
// one), resolving inside it.
namespace varnell_core::backup::exporter {

// What was looked up: the size, and the inode a later open must find.
struct TrustedFile {
  std::uint64_t size = 0;
  dev_t device = 0;
  ino_t inode = 0;
};

inline constexpr std::string_view kOutsideRoot = "app data path is outside its trusted root";
inline constexpr std::string_view kMissingOrRedirected =
    "app data file is missing or redirected outside the profile: ";

// The regular file at `path` below `root`, or none when the root is missing or no folder,
// a component is missing, not a plain name, a link, a folder on the way is not one, the last
// one is anything but a regular file (a FIFO would stall the reader), or the file resolves
// outside the resolved root. Fails with kOutsideRoot when `path` does not begin with the
// root's components ("/" and "\" separate, "." and repeated separators count for nothing),
// and with the system's text ("<message> (os error N)") for any failure other than absence
// (ENOENT, ENOTDIR) or of resolving the root. Reads nothing but metadata.
Result<std::optional<TrustedFile>> trusted_file_metadata(const std::filesystem::path& root,
                                                         const std::filesystem::path& path);

// Opens `path` read-only without following a final link or waiting on a FIFO; it must be a
// regular file and, with `expected`, that very inode. Otherwise kMissingOrRedirected + name;
// another open failure is the system's text.
Result<UniqueFd> open_checked_file(const std::filesystem::path& path, std::string_view name,
                                   const std::optional<TrustedFile>& expected);

}  // namespace varnell_core::backup::exporter
