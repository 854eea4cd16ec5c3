// Any bytes as a backup archive's file, opened and validated whole by open_backup_archive
// through a path to a memory file: every failure must be a text, a success must hold one
// inventoried file per entry but the manifest, and no descriptor may stay open afterwards.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "backup/validation/open_archive.h"
#include "memory_file.h"

namespace {

// The lowest free descriptor number.
int lowest_free() {
  const int probe = ::dup(0);
  if (probe < 0) std::abort();
  ::close(probe);
  return probe;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = varnell_fuzz::memory_file(data, size);
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const int free_before = lowest_free();
  {
    auto opened = varnell_core::backup::validation::open_backup_archive(path);
    if (!opened) {
      if (opened.error().empty()) std::abort();
    } else if (opened->entries.size() + 1 != opened->reader.count() ||
               opened->entries.size() != opened->manifest.files.size()) {
      std::abort();
    }
  }
  if (lowest_free() != free_before) std::abort();
  ::close(fd);
  return 0;
}
