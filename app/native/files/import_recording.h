#pragma once

// Copies a recording the user chose into the data directory. Blocking: run it on the
// blocking pool. Any thread.

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/result.h"

namespace varnell_app::native::files {

// The largest recording imported; a file of exactly this size is copied.
inline constexpr std::uint64_t kMaxRecordingBytes = std::uint64_t{2} << 30;

// Copies `source` into `folder` (made with its parents) as "import-<unix secs>.gt7rec", or,
// when that name is taken (by a file, a folder or a link, none of which is touched),
// "import-<secs>-2.gt7rec", "-3" and on. The copy is written to a fresh temporary file
// beside it (never an existing file or link) in chunks of 8192 bytes and renamed into place
// without replacing anything. The new file's path; the system's text of a failing step;
// "file is too large" for a source of more than 2 GiB, leaving nothing behind (a regular
// file's size is checked before any copy).
varnell_core::Result<std::string> import_recording(const std::filesystem::path& source,
                                                   const std::filesystem::path& folder);

// The same with the clock given (`unix_seconds`, 0 before 1970).
varnell_core::Result<std::string> import_recording_at(const std::filesystem::path& source,
                                                      const std::filesystem::path& folder,
                                                      std::int64_t unix_seconds);

}  // namespace varnell_app::native::files
