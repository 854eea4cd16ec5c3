/*
 * Covers two file helpers: a read that returns a whole file or nothing, and a write that passes on
 * a full buffer or fails with errno set. The read is tried on one folder holding an entry of each
 * kind, the write on a pipe.
 */
#include "util/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "support/paths.h"
#include "util/write_all.h"

namespace varnell_core::util {
namespace {

using varnell_test::TempDir;
using varnell_test::write_file;

// A regular file up to the limit reads whole; a longer one, a link, a FIFO (without waiting
// for a writer), a folder and a missing name read as none.
TEST(ReadLimitedFile, ReadsOnlyARegularFileWithinTheLimit) {
  TempDir dir;
  const auto file = dir.path() / "doc.json";
  write_file(file, "12345");
  std::filesystem::create_symlink(file, dir.path() / "link.json");
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.path() / "folder");
  write_file(dir.path() / "empty", "");
  struct Case {
    const char* name;
    std::size_t limit;
    std::optional<std::string> want;
  };
  // The limit is inclusive: the five bytes of doc.json read with a limit of 5, while 4 gives none
  // rather than a cut text. An empty file gives an empty string, which is distinct from none.
  const Case cases[] = {
      {"doc.json", 5, "12345"},        {"doc.json", 1000, "12345"},
      {"doc.json", 4, std::nullopt},   {"link.json", 1000, std::nullopt},
      {"fifo", 1000, std::nullopt},    {"folder", 1000, std::nullopt},
      {"missing", 1000, std::nullopt}, {"empty", 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(read_limited_file(dir.path() / c.name, c.limit), c.want) << c.name << " " << c.limit;
}

TEST(WriteAll, WritesTheWholeBufferOrTellsTheError) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string text(3000, 'v');
  // Nothing reads the pipe until this call returns, so the text must fit in the pipe's own buffer
  // or the write would block.
  EXPECT_TRUE(write_all(ends[1], text));
  std::string back(text.size(), '\0');
  std::size_t got = 0;
  // A read may return fewer bytes than asked for, so the parts are gathered until all 3,000 are
  // there.
  while (got < back.size()) {
    const ssize_t n = ::read(ends[0], back.data() + got, back.size() - got);
    ASSERT_GT(n, 0);
    got += static_cast<std::size_t>(n);
  }
  EXPECT_EQ(back, text);
  ::close(ends[0]);
  ::close(ends[1]);
  // Cleared so that the EBADF below can only come from writing to the closed end.
  errno = 0;
  EXPECT_FALSE(write_all(ends[1], "x"));
  EXPECT_EQ(errno, EBADF);
}

}  // namespace
}  // namespace varnell_core::util
