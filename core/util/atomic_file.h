#pragma once

#include <filesystem>
#include <string_view>

#include "util/result.h"

namespace varnell_core::util {

// Replaces the file at `path` whole or not at all: a reader sees either the old or the new
// complete content, also after a power cut.
//
// Steps: create the parent folders; when `keep` > 0 and the file exists, move the copies
// ".bak1" .. ".bak<keep-1>" up one number (".bak<keep>" is overwritten) and copy the
// current file to ".bak1" (failures there are ignored); write `bytes` to the ".tmp"
// sibling and flush it to the disk; rename it onto `path`; flush the folder (a failure
// there is only logged: the new content is already in place). Copies and the temporary
// file are named by `with_extension`.
//
// Returns the operating system's text of the first failing step among folder creation,
// temporary write and flush, and rename; the target is untouched when one fails.
// No lock: callers serialise their own writes of one path. Any thread.
Status<> write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                           unsigned keep);

// The same replacement without copies, through the sibling whose last extension is replaced
// by `temporary_extension` ("json.tmp" for learned track files, "gz.tmp" for packs). A
// failed rename leaves the temporary file behind; readers of the folder pass over it.
Status<> write_file_replacing(const std::filesystem::path& path, std::string_view bytes,
                              std::string_view temporary_extension);

namespace detail {
// The flush calls, replaceable so that tests can make them fail. Each returns 0 or -1
// with errno set, like fsync(2).
struct SyncCalls {
  int (*sync_file)(int fd);
  int (*sync_dir)(int fd);
};
Status<> write_file_atomic(const std::filesystem::path& path, std::string_view bytes, unsigned keep,
                           const SyncCalls& calls);
Status<> write_file_replacing(const std::filesystem::path& path, std::string_view bytes,
                              std::string_view temporary_extension, const SyncCalls& calls);
}  // namespace detail

}  // namespace varnell_core::util
