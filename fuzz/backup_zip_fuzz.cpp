// Any bytes as a backup archive's file (a memory file): the ZIP structure checks with the
// fallback scan, our reader over the directory they validated, and every entry hashed against
// its declared size and read whole within 1 MiB. Every failure must be a text; a hash never
// takes more than the declared size and one chunk from its stream.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "backup/zip/entry_reading.h"
#include "backup/zip/zip_reader.h"
#include "backup/zip/zip_structure.h"
#include "memory_file.h"

namespace zip = varnell_core::backup::zip;

namespace {

void require_text(const std::string& text) {
  if (text.empty()) std::abort();
}

// Counts what the hash takes from the reader's stream.
class CountingStream final : public zip::ZipEntryStream {
 public:
  explicit CountingStream(zip::ZipEntryStream& inner) : inner_(inner) {}
  varnell_core::Result<std::size_t> read(std::span<std::uint8_t> out) override {
    auto got = inner_.read(out);
    if (got) taken += *got;
    return got;
  }
  std::uint64_t taken = 0;

 private:
  zip::ZipEntryStream& inner_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = varnell_fuzz::memory_file(data, size);
  auto directory = zip::validate_zip_structure(fd, size);
  if (!directory) {
    require_text(directory.error());
    ::close(fd);
    return 0;
  }
  if (directory->count > 10'000 || directory->offset > size) std::abort();
  auto reader = zip::ZipReader::open(fd, *directory);  // owns the file from here
  if (!reader) {
    require_text(reader.error());
    return 0;
  }
  if (reader->count() != directory->count || reader->directory_offset() != directory->offset)
    std::abort();
  for (std::uint64_t i = 0; i < reader->count(); ++i) {
    const std::uint64_t declared = reader->entry(i).size;
    auto hashed = zip::hash_archive_entry(*reader, i, declared);
    if (!hashed) require_text(hashed.error());
    if (auto stream = reader->open_entry(i)) {
      CountingStream counted(**stream);
      auto again = zip::hash_entry_stream(counted, declared);
      if (again.ok() != hashed.ok() || counted.taken > declared + 65'536) std::abort();
    }
    auto read = zip::read_archive_entry(*reader, i, 1 << 20);
    if (read) {
      if (read->size() != declared) std::abort();
    } else {
      require_text(read.error());
    }
  }
  return 0;
}
