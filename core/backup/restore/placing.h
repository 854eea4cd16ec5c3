#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"

// What a restore uses while it puts an archive's files into the data directory. Each runs on
// the restore's thread and keeps no state.
namespace varnell_core::backup::restore {

// Whether a file may be written at `destination` (the data directory `root` joined with an
// allow-listed name): the destination must lie below the root, compared component by
// component after lexical normalisation (letter case counts), else "restore destination
// escapes app data"; every folder between the root and the file that exists must be a real
// folder, judged by lstat from the root outward: a link (even one pointing inside) fails
// with "app data destination traverses a symbolic link: " + the path so far, anything else
// with "restore parent is not a directory: " + the path so far; a missing one passes (the
// restore creates it), another failure is the system's text. The root and the last
// component are never looked at; a destination directly in the root touches no file.
Status<> check_restore_destination(const std::filesystem::path& root,
                                   const std::filesystem::path& destination);

// The SHA-256 of the file at `path` as 64 lower-case hex digits, read in 64 KiB chunks. The
// file is opened O_NOFOLLOW|O_NONBLOCK and must be a regular file: a FIFO never stalls it,
// a folder gives the system's "Is a directory" text, another non-file "not a regular file";
// open and read failures are the system's text.
Result<std::string> sha256_file_hex(const std::filesystem::path& path);

// Deletes "gt7.db", "gt7.db-wal" and "gt7.db-shm" of `folder`, each attempted whatever became
// of the others, every failure ignored.
void remove_database_files(const std::filesystem::path& folder);

}  // namespace varnell_core::backup::restore
