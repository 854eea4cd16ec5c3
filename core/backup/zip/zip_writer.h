#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

// Writes a backup archive's ZIP container onto a file the caller opened, owns and closes.
// Every entry has the same fixed options: Deflate at level 6, a ZIP64 extended-information
// field in its local header from the start (readers take sizes from the central directory:
// below 4 GiB the local 32-bit sizes are filled and the ZIP64 field stays zero), the MS-DOS
// date 1980-01-01 00:00:00, host 0, flags 0, no encryption, no comment. Sizes and CRC are
// written back into each local header once its entry ends (the file must be seekable), so
// the archive has no data descriptors. One thread.
namespace varnell_core::backup::zip {

// A ZIP library failure as the user reads it: an input/output failure is "i/o error", an
// invalid archive "invalid Zip archive: " + detail, a refused parameter
// "unsupported Zip archive: " + detail.
std::string zip_error_text(int code);

class ZipWriter {
 public:
  // Starts an archive at the file's current position. The descriptor stays the caller's.
  static Result<std::unique_ptr<ZipWriter>> open(int fd);
  // Without finish() the archive is abandoned: nothing more is written to the file.
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Ends the entry being written, if any, and starts the next; zip_error_text on failure.
  Status<> begin_entry(std::string_view name);
  // Appends bytes to the current entry. A failure of the file's own write reads
  // "<system message> (os error N)"; any other failure is zip_error_text.
  Status<> write(std::span<const std::uint8_t> bytes);
  // Ends the last entry, writes the central directory and the end records; zip_error_text.
  // After any failure every call fails with "i/o error" and nothing more is written.
  Status<> finish();

  struct State;  // the callbacks' view of the file

 private:
  ZipWriter(std::unique_ptr<State> state, void* handle);
  Status<> close_entry();

  std::unique_ptr<State> state_;
  void* handle_;  // minizip's zipFile
  bool entry_open_ = false;
  bool failed_ = false;  // after a failure the archive can only be abandoned
};

}  // namespace varnell_core::backup::zip
