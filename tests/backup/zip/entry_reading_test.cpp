/*
 * Checks extract_backup_entry, which streams one entry to a descriptor or a write callback while
 * holding it to the size and digest the manifest lists. Bytes are written before the digest can be
 * judged, so a failed call may leave part or all of the content in the destination, and the table
 * pins how much. The archives are put together by hand from forged bytes and a separate list,
 * which lets the two disagree. A last test covers the list of temporary paths.
 */
#include "backup/zip/entry_reading.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "backup/zip/zip_structure.h"
#include "codec/sha256.h"
#include "support/zip_forge.h"

namespace {

using namespace varnell_test::zip_forge;
namespace zip = varnell_core::backup::zip;
using varnell_core::backup::archive::BackupEntry;

// Three chunks of 65,536 bytes make 196,608, which leaves 3,392 for the fourth.
const std::string kContent(200'000, 'c');  // four chunks

// An opened archive of the forged entries whose manifest lists `listed`.
zip::BackupArchive open_archive(const std::vector<Entry>& entries,
                                const std::vector<BackupEntry>& listed) {
  const std::string bytes = forge(entries).bytes;
  const int fd = memory_file(bytes);
  auto directory = zip::validate_zip_structure(fd, bytes.size());
  if (!directory) throw std::runtime_error(directory.error());
  auto reader = zip::ZipReader::open(fd, *directory);
  if (!reader) throw std::runtime_error(reader.error());
  zip::BackupArchive archive{{}, std::move(reader).value(), {}};
  // Each listed entry goes into both the manifest and the lookup by path. Nothing compares it with
  // the forged bytes here, so a case can list a wrong size or digest.
  for (const BackupEntry& entry : listed) {
    archive.manifest.files.push_back(entry);
    archive.entries.emplace(entry.path, entry);
  }
  return archive;
}

// Rewinds first, since writing leaves the offset at the end of what was written. A read error ends
// the loop like the end of the file, and so shows up as a shorter text.
std::string file_text(int fd) {
  std::string text;
  ::lseek(fd, 0, SEEK_SET);
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  return text;
}

struct ExtractCase {
  const char* label;
  std::string content;  // what the archive holds for "gt7.db"
  BackupEntry listed;
  std::string name;     // asked for
  std::string error;    // "" succeeds
  std::size_t written;  // bytes in the destination afterwards
};

TEST(ExtractBackupEntry, EdgeCases) {
  const std::string digest = varnell_core::codec::sha256_hex(kContent);
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string changed = kContent;
  // The length stays the same and the byte lies in the third chunk, so only the digest, known
  // after all 200,000 bytes are written, can tell.
  changed[150'000] = 'C';
  // The size is checked before each chunk is written. With 150,000 listed, two chunks leave
  // 131,072 bytes and the third would reach 196,608, so it is refused unwritten; with 1,000 listed
  // even the first chunk is too long and nothing is written. A listed size one too large shows
  // only at the end, when everything is out.
  const std::vector<ExtractCase> cases = {
      {"whole", kContent, {"gt7.db", kContent.size(), digest}, "gt7.db", "", kContent.size()},
      {"upper-case digest",
       kContent,
       {"gt7.db", kContent.size(), upper},
       "gt7.db",
       "",
       kContent.size()},
      {"empty", "", {"gt7.db", 0, varnell_core::codec::sha256_hex("")}, "gt7.db", "", 0},
      {"other letter case",
       kContent,
       {"gt7.db", kContent.size(), digest},
       "GT7.db",
       "archive file is missing: GT7.db",
       0},
      {"first chunk too long",
       kContent,
       {"gt7.db", 1000, digest},
       "gt7.db",
       "archive entry exceeds manifest size: gt7.db",
       0},
      {"longer than listed",
       kContent,
       {"gt7.db", 150'000, digest},
       "gt7.db",
       "archive entry exceeds manifest size: gt7.db",
       131'072},
      {"shorter than listed",
       kContent,
       {"gt7.db", kContent.size() + 1, digest},
       "gt7.db",
       "archive entry changed after validation: gt7.db",
       kContent.size()},
      {"changed after validation",
       changed,
       {"gt7.db", kContent.size(), digest},
       "gt7.db",
       "archive entry changed after validation: gt7.db",
       kContent.size()},
  };
  for (const ExtractCase& c : cases) {
    const zip::BackupArchive archive =
        open_archive({{.name = "gt7.db", .content = c.content}}, {c.listed});
    const int destination = memory_file("");
    auto written = zip::extract_backup_entry(archive, c.name, destination);
    if (c.error.empty()) {
      // gtest evaluates the streamed message only when the check fails, so error() is not asked of
      // a success.
      EXPECT_TRUE(written) << c.label << ": " << written.error();
      if (written) {
        EXPECT_EQ(*written, c.content.size()) << c.label;
      }
    } else {
      EXPECT_EQ(written ? std::string("written") : written.error(), c.error) << c.label;
    }
    // Checked for failures as well as successes, because the partial output is part of what is
    // pinned.
    EXPECT_EQ(file_text(destination).size(), c.written) << c.label;
    ::close(destination);
  }
}

TEST(ExtractBackupEntry, ANameOutsideTheManifestIsMissing) {
  // The ZIP does hold "gt7.db", but the list is empty: the lookup goes by the manifest's entries,
  // not by the ZIP directory.
  const zip::BackupArchive archive = open_archive({{.name = "gt7.db", .content = "x"}}, {});
  const int destination = memory_file("");
  auto written = zip::extract_backup_entry(archive, "gt7.db", destination);
  ::close(destination);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "archive file is missing: gt7.db");
}

TEST(ExtractBackupEntry, WriteFailuresAreTheirOwnText) {
  const zip::BackupArchive archive =
      open_archive({{.name = "gt7.db", .content = kContent}},
                   {{"gt7.db", kContent.size(), varnell_core::codec::sha256_hex(kContent)}});
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ::close(pipe_ends[0]);
  // Writing to a pipe without a reader raises SIGPIPE, which ends the process by default. Ignored,
  // the write fails with EPIPE instead. The old handler is put back before the assertions, so a
  // failing one cannot leave the signal ignored.
  const auto previous = ::signal(SIGPIPE, SIG_IGN);
  auto into_pipe = zip::extract_backup_entry(archive, "gt7.db", pipe_ends[1]);
  ::signal(SIGPIPE, previous);
  ::close(pipe_ends[1]);
  ASSERT_FALSE(into_pipe);
  EXPECT_EQ(into_pipe.error(), "Broken pipe (os error 32)");

  std::size_t offered = 0;
  auto into_nothing = zip::extract_backup_entry(
      archive, "gt7.db",
      [&](std::span<const std::uint8_t> bytes) -> varnell_core::Result<std::size_t> {
        offered += bytes.size();
        return std::size_t{0};
      });
  ASSERT_FALSE(into_nothing);
  EXPECT_EQ(into_nothing.error(), "failed to write whole buffer");
  // Exactly one chunk was offered: a write that takes nothing ends the call instead of being tried
  // again.
  EXPECT_EQ(offered, 65'536u);
}

TEST(ExtractBackupEntry, APartialWriteContinuesWithTheRest) {
  const zip::BackupArchive archive =
      open_archive({{.name = "gt7.db", .content = kContent}},
                   {{"gt7.db", kContent.size(), varnell_core::codec::sha256_hex(kContent)}});
  std::string taken;
  auto written = zip::extract_backup_entry(
      archive, "gt7.db",
      [&](std::span<const std::uint8_t> bytes) -> varnell_core::Result<std::size_t> {
        // Taking at most 1,000 bytes makes a full chunk need 66 calls, 65 of 1,000 and one of 536.
        // A writer that dropped or repeated the rest would spoil the comparison below.
        const std::size_t some = std::min<std::size_t>(bytes.size(), 1000);
        taken.append(reinterpret_cast<const char*>(bytes.data()), some);
        return some;
      });
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(taken, kContent);
}

TEST(StagedTempPaths, CopiesEveryTemporaryPathInOrder) {
  EXPECT_TRUE(zip::staged_temp_paths({}).empty());
  const std::vector<zip::StagedReplacement> staged = {{"/d/a.json", "/d/.a.restore-1.tmp"},
                                                      {"/d/b.json", "/d/.b.restore-2.tmp"}};
  EXPECT_EQ(zip::staged_temp_paths(staged),
            (std::vector<std::filesystem::path>{"/d/.a.restore-1.tmp", "/d/.b.restore-2.tmp"}));
  // The source still holds its path, so the paths were copied out and not moved.
  EXPECT_EQ(staged[0].temp, "/d/.a.restore-1.tmp");
}

}  // namespace
