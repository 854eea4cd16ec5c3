#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

// The end of the log for the settings page's export (the diagnostic_log request).
namespace varnell_core::log {

// The last `limit` bytes of "gt7.log.1" followed by "gt7.log" in the logs folder, older lines
// first, read without loading more than that: the end of "gt7.log" and, when it is shorter
// than `limit`, the end of "gt7.log.1". The older rotated files are never read. When bytes
// were left out, the text starts after its first line feed (so at a line start; empty when
// that line feed is the last byte; whole when it has none). A file that is missing, a link,
// no regular file or unreadable counts as empty; a read failing part-way keeps what it read.
// Raw bytes: the caller decides how to show invalid UTF-8. Any thread, while the logger may
// be appending (the text then ends wherever the file ended when read).
std::string read_log_tail(const std::filesystem::path& logs_dir, std::size_t limit);

}  // namespace varnell_core::log
