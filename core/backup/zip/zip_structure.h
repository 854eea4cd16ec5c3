#pragma once

#include <cstdint>

#include "base/result.h"

// The raw checks of a backup archive's ZIP structure, read straight from the file before any
// reader is trusted with it: the end record fills the file's last 22 bytes, no earlier end
// record could lead a falling-back reader to a larger directory, one disk, at most 10,000
// entries, the directory inside the file, every record well formed with a UTF-8 name of 1 to
// 1,024 bytes unique ignoring ASCII case and no Unix symbolic link. Positions are absolute
// (pread), so the file's own position is never used or changed.
namespace varnell_core::backup::zip {

struct ValidatedDirectory {
  std::uint64_t offset = 0;  // where the central directory starts
  std::uint64_t count = 0;   // 0 to 10,000

  bool operator==(const ValidatedDirectory&) const = default;
};

// Every byte position before `scan_end` that holds an end-record signature whose record (and
// comment) ends inside the file is a candidate: ZIP64 markers in it are refused, and so is a
// count above 10,000 with a directory offset below it when a central-directory header stands
// where a falling-back reader would look (its declared offset, or its position less its
// declared size). Compressed data holds such a signature by chance about once per 4 GiB, so a
// count alone would refuse sound archives.
Status<> scan_fallback_zip_directories(int fd, std::uint64_t length, std::uint64_t scan_end);

Result<ValidatedDirectory> validate_zip_structure(int fd, std::uint64_t length);

}  // namespace varnell_core::backup::zip
