// The backup archive's readers on large inputs, each with how far its peak resident memory
// rose (bound: 1 MiB each): the fallback scan of a 1 GiB random file from the page cache
// (bound: 1 GB/s or more), validate_zip_structure of 10,000 entries (bound: 50 ms), and
// hash_archive_entry of a 256 MiB deflated random entry (bound: 250 MB/s or more).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "backup/zip/entry_reading.h"
#include "backup/zip/zip_reader.h"
#include "backup/zip/zip_structure.h"
#include "codec/deflate.h"
#include "resident_memory.h"
#include "support/zip_forge.h"

namespace {

namespace fs = std::filesystem;
namespace zip = varnell_core::backup::zip;
namespace forge = varnell_test::zip_forge;

// A scratch file removed at exit.
struct ScratchFile {
  // The name carries the process id, so two runs of the benchmark at the same time do not share or
  // delete each other's file.
  fs::path path;
  explicit ScratchFile(const std::string& name)
      : path(fs::temp_directory_path() /
             ("varnell-bench-" + std::to_string(::getpid()) + "-" + name)) {}
  ~ScratchFile() { fs::remove(path); }
};

// Writes the whole buffer or throws. One write may take fewer bytes than asked, so the loop moves
// the pointer and the remaining size on by what was taken; a result of zero or less ends it with
// an exception. A size of 0 writes nothing.
void write_all(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t put = ::write(fd, bytes, size);
    if (put <= 0) throw std::runtime_error("write failed");
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
}

// Fills the buffer eight bytes at a time from a seeded generator, so the same size and seed give
// the same bytes. When the size is not a multiple of 8, the last size % 8 bytes stay zero.
std::vector<std::uint8_t> random_bytes(std::size_t size, std::uint64_t seed) {
  std::vector<std::uint8_t> bytes(size);
  std::mt19937_64 random(seed);
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    const std::uint64_t value = random();
    std::memcpy(bytes.data() + i, &value, 8);
  }
  return bytes;
}

// Subtracts the resident size taken before the loop from the peak after it. The caller must read
// VmRSS and then call reset_peak just before its loop, or the peak would still include the setup.
void report_growth(benchmark::State& state, long before_kib) {
  state.counters["peak_growth_KiB"] =
      static_cast<double>(varnell_bench::status_kib("VmHWM") - before_kib);
}

void BM_FallbackScan1GiB(benchmark::State& state) {
  static ScratchFile file("scan.bin");
  constexpr std::uint64_t kSize = 1ull << 30;
  // The library may call this function several times; the static file is written by the first call
  // and reused by the later ones.
  if (!fs::exists(file.path)) {
    const int fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Blocks of 16 MiB keep the setup's memory small: 64 of them make up 1 GiB. The offset is the
    // seed, so the blocks differ from one another.
    for (std::uint64_t done = 0; done < kSize; done += 1 << 24) {
      const auto block = random_bytes(1 << 24, done);
      write_all(fd, block.data(), block.size());
    }
    ::close(fd);
  }
  const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
  // A ZIP end record without a comment is 22 bytes long, so kSize - 22 is the last offset at which
  // one still fits in the file.
  auto warm = zip::scan_fallback_zip_directories(fd, kSize, kSize - 22);  // into the page cache
  // Taken after the warm-up call, so memory which that call leaves resident belongs to the
  // baseline and not to the growth.
  const long before = varnell_bench::status_kib("VmRSS");
  varnell_bench::reset_peak();
  for (auto _ : state) {
    auto scanned = zip::scan_fallback_zip_directories(fd, kSize, kSize - 22);
    benchmark::DoNotOptimize(scanned);
  }
  report_growth(state, before);
  ::close(fd);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_FallbackScan1GiB)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_ValidateZipStructure10000(benchmark::State& state) {
  std::vector<forge::Entry> entries;
  // The entries are stored and empty, so the archive is nearly all headers and names: the time
  // goes into the structure, not into content.
  for (int i = 0; i < 10'000; ++i)
    entries.push_back({.name = "recordings/2024/session-" + std::to_string(i) + ".gt7rec",
                       .content = "",
                       .method = 0});
  const std::string bytes = forge::forge(entries).bytes;
  const int fd = forge::memory_file(bytes);
  // The entries and the archive's bytes are still held here and count in the baseline, so they do
  // not show as growth of the validation.
  const long before = varnell_bench::status_kib("VmRSS");
  varnell_bench::reset_peak();
  for (auto _ : state) {
    auto checked = zip::validate_zip_structure(fd, bytes.size());
    if (!checked) state.SkipWithError(checked.error().c_str());
    benchmark::DoNotOptimize(checked);
  }
  report_growth(state, before);
  ::close(fd);
}
BENCHMARK(BM_ValidateZipStructure10000)->Unit(benchmark::kMillisecond);

void BM_HashDeflatedEntry256MiB(benchmark::State& state) {
  static ScratchFile file("entry.zip");
  constexpr std::size_t kSize = 256u << 20;
  // Declared outside the block below because the block only exists to free the content and its
  // deflated copy, hundreds of MiB, before the baseline is read.
  std::uint32_t crc = 0;
  {
    const auto content = random_bytes(kSize, 76);
    // ZIP records the CRC-32 of the uncompressed bytes, so it is taken from the content before
    // deflating.
    crc = static_cast<std::uint32_t>(::crc32_z(0, content.data(), content.size()));
    const auto packed = varnell_core::codec::deflate_raw(content, 6);
    if (!packed) throw std::runtime_error("deflate failed");
    const int fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const auto compressed = static_cast<std::uint32_t>(packed->size());
    // The local and the central header describe the same entry and must agree in method, CRC,
    // sizes and name.
    const std::string local = forge::local_header(
        {.method = 8, .crc = crc, .compressed = compressed, .size = kSize, .name = "a.gt7rec"});
    const std::string central = forge::central_header(
        {.method = 8, .crc = crc, .compressed = compressed, .size = kSize, .name = "a.gt7rec"});
    write_all(fd, local.data(), local.size());
    write_all(fd, packed->data(), packed->size());
    // The single entry starts at offset 0, so the directory begins right after its local header
    // and its data: local.size() + packed->size().
    const std::string tail =
        central + forge::end_record({.entries_on_disk = 1,
                                     .total_entries = 1,
                                     .directory_size = static_cast<std::uint32_t>(central.size()),
                                     .directory_offset = static_cast<std::uint32_t>(
                                         local.size() + packed->size())});
    write_all(fd, tail.data(), tail.size());
    ::close(fd);
  }
  const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
  auto directory = zip::validate_zip_structure(fd, fs::file_size(file.path));
  if (!directory) {
    state.SkipWithError(directory.error().c_str());
    return;
  }
  // The reader is opened from the directory that the validation returned, so the validation has to
  // succeed first; fd is the same for both.
  auto reader = zip::ZipReader::open(fd, *directory);
  if (!reader) {
    state.SkipWithError(reader.error().c_str());
    return;
  }
  // One untimed pass first, so that first-use costs fall outside the loop and the baseline below.
  auto warm = zip::hash_archive_entry(*reader, 0, kSize);
  const long before = varnell_bench::status_kib("VmRSS");
  varnell_bench::reset_peak();
  for (auto _ : state) {
    auto digest = zip::hash_archive_entry(*reader, 0, kSize);
    if (!digest) state.SkipWithError(digest.error().c_str());
    benchmark::DoNotOptimize(digest);
  }
  report_growth(state, before);
  // Counts uncompressed bytes: the rate is that of the 256 MiB content, not of the deflated data.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_HashDeflatedEntry256MiB)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
