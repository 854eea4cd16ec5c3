/*
 * Forges small ZIP archives in memory, writes them to disk and checks what backup zip and backup
 * entry make of them. The forge can declare a size that differs from the content, which gives the
 * entry test a false header to work with. Each test reuses one file path, so every write replaces
 * the archive for the commands after it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "codec/sha256.h"
#include "support/paths.h"
#include "support/run_command.h"
#include "support/zip_forge.h"

namespace {

namespace fs = std::filesystem;
namespace forge = varnell_test::zip_forge;
using varnell_test::run_devtools;
using varnell_test::TempDir;

TEST(BackupZipCommand, ListsTheValidatedDirectoryOrRefuses) {
  TempDir dir;
  const forge::Archive archive = forge::forge({{.name = "manifest.json", .content = "{}"},
                                               {.name = "gt7.db", .content = "db", .method = 0}});
  const auto file = dir / "a.gt7backup";
  varnell_test::write_file(file, archive.bytes);
  const auto listed = run_devtools({"backup", "zip", file.string()});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  // "{}" deflates to 3 + 8 + 8 + 7 = 26 bits, so 4 bytes, while method 0 stores "db" as its 2
  // bytes.
  EXPECT_EQ(listed.out, R"({"count":2,"entries":[{"compressed":4,"name":"manifest.json","size":2},)"
                        R"({"compressed":2,"name":"gt7.db","size":2}],"offset":)" +
                            std::to_string(archive.directory_offset) + "}\n");

  // One byte after the end of the archive is enough for a refusal.
  varnell_test::write_file(file, archive.bytes + "x");
  const auto refused = run_devtools({"backup", "zip", file.string()});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err, "error: ZIP comments or trailing bytes are not supported\n");
  EXPECT_EQ(run_devtools({"backup", "zip"}).exit_code, 2);
}

TEST(BackupEntryCommand, HashesOrReadsAgainstTheGivenSize) {
  TempDir dir;
  const auto file = dir / "a.gt7backup";
  // The entry holds 11 bytes but declares 10.
  varnell_test::write_file(file, forge::forge({{.content = "0123456789x", .size = 10}}).bytes);
  const auto expanding = run_devtools({"backup", "entry", file.string(), "0", "--expect", "10"});
  EXPECT_EQ(expanding.exit_code, 1);
  EXPECT_EQ(expanding.err, "error: ZIP entry expands beyond declared size\n");
  const auto limited = run_devtools({"backup", "entry", file.string(), "0", "--limit", "10"});
  // The limit equals the declared size, so it is not what stops the read; this mode reports the
  // same entry with another message than --expect.
  EXPECT_EQ(limited.err, "error: truncated ZIP entry\n");

  // Now the declared size and the content agree at 10 bytes, and both modes must give the digest
  // of the unpacked text.
  varnell_test::write_file(file, forge::forge({{.content = "0123456789"}}).bytes);
  const std::string digest = varnell_core::codec::sha256_hex("0123456789");
  const auto hashed = run_devtools({"backup", "entry", file.string(), "0", "--expect", "10"});
  EXPECT_EQ(hashed.out, R"({"sha256":")" + digest + "\"}\n") << hashed.err;
  const auto read = run_devtools({"backup", "entry", file.string(), "0", "--limit", "10"});
  EXPECT_EQ(read.out, R"({"bytes":10,"sha256":")" + digest + "\"}\n") << read.err;
  EXPECT_EQ(run_devtools({"backup", "entry", file.string(), "0", "--size", "10"}).exit_code, 2);
}

}  // namespace
