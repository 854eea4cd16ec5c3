/*
 * Checks the size and SHA-256 that hash_file_within_limit reports against the system's sha256sum,
 * then its limit and its error texts. The files are written fresh in a temporary folder, and the
 * limit is passed per call, so a test can set it exactly at or just below a file's size.
 */
#include "backup/exporter/file_digest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <string>

#include "backup/exporter/export_fixture.h"
#include "support/run_command.h"

namespace varnell_core::backup::exporter {
namespace {

using varnell_test::TempDir;

// The tool prints 64 hex digits and then the file name; only the digits are kept.
std::string sha256sum(const std::filesystem::path& path) {
  const auto out = varnell_test::run_command({"/usr/bin/sha256sum", path.string()});
  return out.out.substr(0, 64);
}

TEST(HashFileWithinLimit, MatchesSha256sumAroundTheReadSize) {
  TempDir dir;
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (std::size_t size : {0, 1, 65'535, 65'536, 65'537, 3 * 65'536 + 5}) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    const auto path = dir / ("f" + std::to_string(size));
    varnell_test::write_file(path, bytes);
    // The limit equals the file's size, so each round also shows that a file exactly at its limit
    // passes.
    auto digest = hash_file_within_limit(path, size);
    ASSERT_TRUE(digest.ok()) << size << ": " << digest.error();
    EXPECT_EQ(digest->size, size);
    EXPECT_EQ(digest->sha256, sha256sum(path)) << size;
  }
}

TEST(HashFileWithinLimit, AFileOneByteAboveTheLimitIsRefused) {
  TempDir dir;
  varnell_test::write_file(dir / "f", std::string(65'537, 'a'));
  EXPECT_TRUE(hash_file_within_limit(dir / "f", 65'537).ok());
  auto over = hash_file_within_limit(dir / "f", 65'536);
  // One byte too many is an error; the file is not cut to the limit and hashed.
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), "file exceeds backup size limit");
  varnell_test::write_file(dir / "empty", "");
  EXPECT_TRUE(hash_file_within_limit(dir / "empty", 0).ok());
  varnell_test::write_file(dir / "one", "x");
  // A limit of 0 is a real limit and does not mean "no limit".
  EXPECT_FALSE(hash_file_within_limit(dir / "one", 0).ok());
}

TEST(HashFileWithinLimit, WhatIsNoReadableFileGivesTheSystemsText) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const std::pair<const char*, const char*> cases[] = {
      {"missing", "No such file or directory (os error 2)"},
      {"folder", "Is a directory (os error 21)"},
      {"fifo", "not a regular file"},  // opened without waiting for a writer
  };
  for (const auto& [name, text] : cases) {
    auto digest = hash_file_within_limit(dir / name, 100);
    ASSERT_FALSE(digest.ok()) << name;
    EXPECT_EQ(digest.error(), text);
  }
}

}  // namespace
}  // namespace varnell_core::backup::exporter
