#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

// Opening a file named by outside input for reading without letting it stall the caller: a
// FIFO planted at the name would block open() until some writer came, and a device or a
// folder is no file to read. Any thread.
namespace varnell_core::util {

inline constexpr std::string_view kNotARegularFile = "not a regular file";

// A read-only descriptor (close-on-exec, blocking reads) of the regular file at `path`, or
// the system's text ("No such file or directory"), or kNotARegularFile for anything else
// that is there. The open itself never waits. The caller closes the descriptor.
Result<int> open_regular_file(const std::filesystem::path& path);

// Fails with kNotARegularFile when the name opens (without waiting) as anything but a
// regular file; passes otherwise, a missing or unreadable name too (the caller's own open
// then tells why).
Status<> refuse_special_file(const std::filesystem::path& path);

// The content of the regular file at `path`, or none: missing, a link, not a regular file,
// longer than `limit` bytes, or unreadable. Never waits on a FIFO; reads at most `limit` + 1
// bytes.
std::optional<std::string> read_limited_file(const std::filesystem::path& path, std::size_t limit);

}  // namespace varnell_core::util
