#pragma once

// The small file operations behind the file methods: a chosen path's text as a local file,
// a bounded read and a whole write. Blocking: run them on the blocking pool. Any thread.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace varnell_app::native::files {

namespace core = varnell_core;

inline constexpr std::string_view kFileTooLarge = "file is too large";
inline constexpr std::string_view kNotLocalFile = "not a local file";
// The largest text file read by request; a file of exactly this size is read.
inline constexpr std::size_t kMaxTextFileBytes = std::size_t{64} << 20;

// A request's path text as a file: the text itself, or the path of a "file:" URL (its
// percent escapes decoded). Any other URL (a scheme of two or more characters before a ":")
// fails with kNotLocalFile; "C:\x" stays a path.
core::Result<std::filesystem::path> location_of(std::string_view text);

// The whole file when it holds at most `limit` bytes; kFileTooLarge when it holds more (at
// most limit + 1 bytes are ever read); the system's text of a failing open or read.
// Interrupted reads are retried.
core::Result<std::string> read_file_limited(const std::filesystem::path& file, std::size_t limit);

// Writes `bytes` in place, creating the file or truncating it; the system's text of a failing
// open, write or close. Interrupted writes are retried.
core::Status<> write_file_bytes(const std::filesystem::path& file, std::string_view bytes);

}  // namespace varnell_app::native::files
