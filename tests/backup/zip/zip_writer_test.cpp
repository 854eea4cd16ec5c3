/*
 * Drives a ZIP writer over real file descriptors and checks the bytes that reach the file. An
 * archive is built in order: open on a descriptor, begin_entry, any number of writes, then finish.
 * The writer works on a descriptor which the tests open and close themselves. One test reads a
 * finished archive back with a byte parser and with unzip; the others make the descriptor fail or
 * drop the writer before finish.
 */
#include "backup/zip/zip_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "support/paths.h"
#include "support/run_command.h"
#include "support/zip_bytes.h"

namespace varnell_core::backup::zip {
namespace {

using varnell_test::TempDir;

// The span only borrows the text, so the string must outlive each use of it.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// O_EXCL makes the call fail on an existing file, so an archive starts from an empty one.
int create(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

TEST(ZipWriter, WritesEntriesWithTheFixedOptionsInPieces) {
  TempDir dir;
  const auto path = dir / "out.zip";
  // 300,000 bytes that hardly compress, then 200,000 that compress very well: 500,000 in all.
  const std::string big = random_bytes(300'000, 1) + std::string(200'000, 'x');
  {
    const int fd = create(path);
    ASSERT_GE(fd, 0);
    auto writer = ZipWriter::open(fd);
    ASSERT_TRUE(writer.ok()) << writer.error();
    ASSERT_TRUE((*writer)->begin_entry("manifest.json").ok());
    ASSERT_TRUE((*writer)->write(bytes_of("{}")).ok());
    // No call closes an entry: the next begin_entry or finish does. This one gets no write and
    // must still read back as an empty entry.
    ASSERT_TRUE((*writer)->begin_entry("empty").ok());
    ASSERT_TRUE((*writer)->begin_entry("tracks/my-track.json").ok());
    // Eight writes make up one entry: seven of 65,536 bytes and a last one of 41,248.
    for (std::size_t at = 0; at < big.size(); at += 65'536) {
      const auto piece = big.substr(at, 65'536);
      ASSERT_TRUE((*writer)->write(bytes_of(piece)).ok());
    }
    auto finished = (*writer)->finish();
    ASSERT_TRUE(finished.ok()) << finished.error();
    ::close(fd);
  }
  const auto zip = varnell_test::parse_zip_bytes(varnell_test::read_file(path));
  EXPECT_EQ(zip.comment_length, 0);
  ASSERT_EQ(zip.entries.size(), 3u);
  const char* names[] = {"manifest.json", "empty", "tracks/my-track.json"};
  const std::string contents[] = {"{}", "", big};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& e = zip.entries[i];
    EXPECT_EQ(e.name, names[i]);
    EXPECT_EQ(e.data, contents[i]) << e.name;
    EXPECT_EQ(e.uncompressed, contents[i].size());
    EXPECT_EQ(e.version_made_by >> 8, 0) << "host";
    for (auto method : {e.method, e.local_method}) EXPECT_EQ(method, 8);
    for (auto flags : {e.flags, e.local_flags}) EXPECT_EQ(flags, 0);
    // The DOS date 0x0021 is 1 January 1980 (year offset 0, month 1, day 1), so the archive does
    // not depend on the clock.
    for (auto date : {e.date, e.local_date}) EXPECT_EQ(date, 0x0021);
    for (auto time : {e.time, e.local_time}) EXPECT_EQ(time, 0);
    EXPECT_TRUE(e.local_zip64) << e.name;
    EXPECT_EQ(e.local_zip64_sizes, 0u) << "below 4 GiB the local sizes are the 32-bit ones";
    EXPECT_EQ(e.local_uncompressed, e.uncompressed);
    EXPECT_EQ(e.local_compressed, e.compressed);
  }
  const auto test = varnell_test::run_command({"/usr/bin/unzip", "-tq", path.string()});
  EXPECT_EQ(test.exit_code, 0) << test.out << test.err;
}

// Writes to /dev/full fail with ENOSPC. Opening the writer still succeeds, and the failure shows
// at the first entry.
TEST(ZipWriter, AFailedStartReadsAsAnIoError) {
  const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  auto writer = ZipWriter::open(fd);
  ASSERT_TRUE(writer.ok());
  auto begun = (*writer)->begin_entry("a");
  ASSERT_FALSE(begun.ok());
  EXPECT_EQ(begun.error(), "i/o error");
  // Destroys the writer while its descriptor is still open; left to the end of the scope, it would
  // go after the close.
  writer->reset();
  ::close(fd);
}

TEST(ZipWriter, AFailedEntryWriteKeepsTheSystemsError) {
  TempDir dir;
  const auto path = dir / "out.zip";
  const int fd = create(path);
  ASSERT_GE(fd, 0);
  auto writer = ZipWriter::open(fd);
  ASSERT_TRUE(writer.ok());
  ASSERT_TRUE((*writer)->begin_entry("big").ok());
  // Files of this process may not grow past 4 KiB for a moment: the write fails with EFBIG.
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  // By default SIGXFSZ ends the process; ignored, it lets the write return EFBIG instead.
  auto* previous = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &small);
  // Random bytes do not shrink, so 1 MiB of them is sure to pass the 4,096 byte limit.
  const std::string noise = random_bytes(1 << 20, 2);
  auto written = (*writer)->write(bytes_of(noise));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);
  // Checked only after the limit and the signal are restored, because a failed ASSERT leaves the
  // function at once.
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "File too large (os error 27)");
  auto finished = (*writer)->finish();
  EXPECT_FALSE(finished.ok());
  ::close(fd);
}

TEST(ZipWriter, AnAbandonedArchiveWritesNothingMore) {
  TempDir dir;
  const auto path = dir / "out.zip";
  const int fd = create(path);
  ASSERT_GE(fd, 0);
  {
    auto writer = ZipWriter::open(fd);
    ASSERT_TRUE(writer.ok());
    ASSERT_TRUE((*writer)->begin_entry("a").ok());
    // The offset after the entry's start is the expected end of the file: destroying the writer
    // without finish must add nothing.
    const auto size_before = ::lseek(fd, 0, SEEK_CUR);
    writer->reset();
    EXPECT_EQ(::lseek(fd, 0, SEEK_END), size_before) << "no directory written";
  }
  ::close(fd);
}

}  // namespace
}  // namespace varnell_core::backup::zip
