#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace varnell_core::util {

// The one way a file is written into the data directory. Replaces the file at `path` whole
// or not at all: a reader sees either the old or the new complete content, also after a
// power cut, and nothing is ever written through a link.
//
// Steps: create the parent folders; when `keep` > 0 and the file exists as a regular file
// (not a link), move the copies ".bak1" .. ".bak<keep-1>" up one number (".bak<keep>" is
// replaced) and write the current content to ".bak1" the same safe way (failures there are
// ignored); write `bytes` to a temporary file made fresh beside the target
// (O_CREAT|O_EXCL|O_NOFOLLOW, mode 0600) and flush it to the disk; rename it onto `path`;
// flush the folder (a failure there is only logged: the new content is already in place).
// The temporary file's name is the sibling named by `with_extension(path, "tmp")` followed
// by "-" and 16 random hex digits ("settings.tmp-0123456789abcdef"), so that two writers
// never share one and a link planted at a predictable name is never opened. A link at
// `path` itself is replaced by the rename, not followed.
//
// Returns the operating system's text of the first failing step among folder creation,
// temporary write and flush, and rename; the target is untouched and the temporary file
// removed when one fails. No lock: callers serialise their own writes of one path
// (read-merge-write also holds the data directory's lock, util/data_dir_lock.h). Any thread.
Status<> write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                           unsigned keep);

// The same replacement without copies, the temporary file's name starting with the sibling
// whose last extension is replaced by `temporary_extension` ("json.tmp" for learned track
// files, "gz.tmp" for packs: "abc.json.tmp-<hex>"). Readers of the folder pass over it.
Status<> write_file_replacing(const std::filesystem::path& path, std::string_view bytes,
                              std::string_view temporary_extension);

// Keeps a file the program can no longer read out of the way of the next write: renames it
// to "<name>.<why>-<unix ms>" ("gt7.json.gz.unreadable-1767225600000") beside it, never
// over an existing name (a later millisecond is tried instead). A link is moved itself.
// The new path, or the operating system's text of the failing rename.
Result<std::filesystem::path> move_aside(const std::filesystem::path& path, std::string_view why);

// A fresh temporary file beside `path`, opened for writing and created by this call (never an
// existing file or link: O_CREAT|O_EXCL|O_NOFOLLOW, mode 0600), named as the temporary files
// above ("<name with temporary_extension>-<16 hex digits>"), its name in `tmp`. The
// descriptor, or -1 with errno set.
int create_temporary_file(const std::filesystem::path& path, std::string_view temporary_extension,
                          std::filesystem::path& tmp);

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
