/*
 * Drives open_backup_archive over archives on disk and pins which check refuses each one, with its
 * full text. Cases about the manifest go through write_backup, which lets a change be made after
 * the sizes and digests are computed; cases about sizes, ratios and names go through forged ZIP
 * records, so gigabytes can be claimed without being stored. Since the checks run in a fixed
 * order, an error from a later check also shows that the earlier ones passed. Refusals must also
 * leave the number of open descriptors as it was.
 */
#include "backup/validation/open_archive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "backup/archive/archive_names.h"
#include "backup/validation/archive_builder.h"
#include "support/paths.h"
#include "support/zip_forge.h"

namespace varnell_core::backup::validation {
namespace {

namespace fs = std::filesystem;
namespace forge = varnell_test::zip_forge;
using varnell_test::TempDir;
using varnell_test::validation::File;
using varnell_test::validation::open_descriptors;
using varnell_test::validation::write_backup;
using varnell_test::validation::write_zip;
using Manifest = archive::BackupManifest;

// The order matters to the cases below: front() in a manifest made from these is settings.json and
// back() is dashboard.json, and the expected errors name the file accordingly.
const std::vector<File> kFiles = {{"settings.json", R"({"theme":"dark"})"},
                                  {"dashboard.json", "[1,2,3]"}};

void write_bytes(const fs::path& path, const std::string& bytes) {
  varnell_test::write_file(path, bytes);
}

// Extends an empty file with ftruncate, so 8 GiB of length needs next to no disk space. A failed
// assertion leaves this helper only; the calling test records it and goes on.
void sparse(const fs::path& path, std::uint64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  ::close(fd);
}

// An entry whose records claim `size` expanded bytes over `compressed` bytes of deflate data
// that are never inflated (the checks stop first).
forge::Entry claimed(std::string name, std::uint32_t size, std::size_t compressed) {
  forge::Entry entry;
  entry.name = std::move(name);
  // 8 is the ZIP method number for deflate and 0 that for stored. With deflate the two sizes may
  // differ, which the ratio cases depend on.
  entry.method = 8;
  entry.data = std::string(compressed, 'x');
  // Set apart from the data, so that the records claim this size whatever the bytes would really
  // expand to.
  entry.size = size;
  return entry;
}

// `make` writes the archive at the path it is given, or writes nothing for the case of a missing
// file. `why` labels the failures, as several cases share an error text.
struct ArchiveCase {
  const char* why;
  std::function<void(const fs::path&)> make;
  std::string error;  // "" opens
};

// Captures by copy because the returned function runs later, in the test's loop, when the
// arguments are gone. An empty `change` leaves the manifest as computed, since write_backup tests
// it before calling.
std::function<void(const fs::path&)> backup(std::function<void(Manifest&)> change,
                                            std::vector<File> files = kFiles) {
  return [=](const fs::path& path) { write_backup(path, files, change); };
}

// Writes just the given entries and adds no manifest. A case that gets through the size, ratio and
// name checks therefore ends in "backup manifest is missing", which is the sign of passing here.
std::function<void(const fs::path&)> forged(std::vector<forge::Entry> entries) {
  return [=](const fs::path& path) { write_bytes(path, forge::forge(entries).bytes); };
}

TEST(OpenBackupArchive, RefusesEachFaultWithItsText) {
  const std::uint32_t two_gib = 1u << 31;
  // Eight claims of 2 GiB add up to exactly 16 GiB. Each has 2,147,483,648 / 2000 + 1 = 1,073,742
  // compressed bytes, and 2,000 times that is 2,147,484,000, just above the claim, so the ratio
  // check lets them through and only the total is under test.
  std::vector<forge::Entry> sixteen_gib;
  for (int i = 0; i < 8; ++i)
    sixteen_gib.push_back(
        claimed("recordings/r" + std::to_string(i) + ".gt7rec", two_gib, two_gib / 2000 + 1));
  std::vector<forge::Entry> past_sixteen = sixteen_gib;
  // One stored byte takes the total past the limit, on a name and ratio that are otherwise
  // accepted.
  past_sixteen.push_back({.name = "settings.json", .content = "1", .method = 0});

  // A manifest without files, padded with spaces to exactly kMaxManifestBytes. The padding is
  // valid JSON and an archive of this entry alone matches its empty list, so it opens; one more
  // space fails on size.
  const std::string padded_manifest = [] {
    std::string text = archive::write_manifest_json(varnell_test::validation::manifest_for({}));
    return text + std::string(archive::kMaxManifestBytes - text.size(), ' ');
  }();

  // Limits are tried on both sides: 20,000 bytes from 10 are a ratio of 2,000 and pass, 20,001 do
  // not, and schemas 4 to 9 open while 3 and 10 are refused. The training.json claim has a ratio
  // of about 105, so it meets its own size limit and not the ratio. Several manifest cases replace
  // a listed file instead of adding one, because a different number of files is reported first, as
  // an inventory mismatch, and would hide the check meant.
  const std::vector<ArchiveCase> cases = {
      {"an export's archive", backup({}), ""},
      {"8 GiB pass the length check",
       [](const fs::path& p) { sparse(p, archive::kMaxArchiveBytes); },
       "invalid or truncated ZIP archive"},
      {"one byte more", [](const fs::path& p) { sparse(p, archive::kMaxArchiveBytes + 1); },
       "compressed backup exceeds the 8 GiB limit"},
      {"no such file", [](const fs::path&) {},
       "cannot open backup: No such file or directory (os error 2)"},
      {"no entries", forged({}), "backup entry count is outside allowed limits"},
      {"ratio 2,000 exactly", forged({claimed("settings.json", 20'000, 10)}),
       "backup manifest is missing"},
      {"ratio past 2,000", forged({claimed("settings.json", 20'001, 10)}),
       "archive entry expansion ratio exceeds 2,000: settings.json"},
      {"stored always passes the ratio",
       forged({{.name = "settings.json", .content = std::string(30'000, ' '), .method = 0}}),
       "backup manifest is missing"},
      {"16 GiB expanded exactly", forged(sixteen_gib), "backup manifest is missing"},
      {"one byte more", forged(past_sixteen), "backup contents exceed the 16 GiB expanded limit"},
      {"a name off the allow-list", forged({{.name = "notes.txt", .content = "x"}}),
       "archive path is not an allowlisted app-data name: notes.txt"},
      {"an entry over its own limit", forged({claimed("training.json", (1u << 20) + 1, 10'000)}),
       "archive entry exceeds its size limit: training.json"},
      {"manifest of 4 MiB is read",
       [&](const fs::path& p) {
         write_zip(p, {{"manifest.json", padded_manifest}});
       },
       ""},
      {"manifest one byte more",
       [&](const fs::path& p) {
         write_zip(p, {{"manifest.json", padded_manifest + " "}});
       },
       "backup manifest exceeds 4 MiB"},
      {"manifest no JSON",
       [](const fs::path& p) {
         write_zip(p, {{"manifest.json", "{"}});
       },
       "invalid backup manifest: EOF while parsing an object at line 1 column 1"},
      {"format in other case", backup([](Manifest& m) { m.format = "Varnell-Backup"; }),
       "unknown backup format"},
      {"version 2", backup([](Manifest& m) { m.version = 2; }),
       "unsupported backup format version 2"},
      {"schema 3", backup([](Manifest& m) { m.schemaVersion = 3; }),
       "unsupported database schema 3"},
      {"schema 4", backup([](Manifest& m) { m.schemaVersion = 4; }), ""},
      {"schema 9", backup([](Manifest& m) { m.schemaVersion = 9; }), ""},
      {"schema 10", backup([](Manifest& m) { m.schemaVersion = 10; }),
       "unsupported database schema 10"},
      {"schema negative", backup([](Manifest& m) { m.schemaVersion = -1; }),
       "unsupported database schema -1"},
      {"id upper-case", backup([](Manifest& m) { m.id = "0E8B7F52-1C2D-4A3B-9C4D-5E6F7A8B9C0D"; }),
       ""},
      {"id braced", backup([](Manifest& m) { m.id = "{0e8b7f52-1c2d-4a3b-9c4d-5e6f7a8b9c0d}"; }),
       ""},
      {"id urn",
       backup([](Manifest& m) { m.id = "URN:UUID:0e8b7f52-1c2d-4a3b-9c4d-5e6f7a8b9c0d"; }), ""},
      {"id 32 digits", backup([](Manifest& m) { m.id = "0e8b7f521c2d4a3b9c4d5e6f7a8b9c0d"; }), ""},
      {"id 35 characters",
       backup([](Manifest& m) { m.id = "0e8b7f52-1c2d-4a3b-9c4d-5e6f7a8b9c0"; }),
       "invalid backup ID"},
      {"an unlisted entry", backup([](Manifest& m) { m.files.pop_back(); }),
       "manifest inventory does not match archive entries"},
      {"manifest.json listed instead",
       backup([](Manifest& m) { m.files.back().path = "manifest.json"; }),
       "manifest must not inventory itself"},
      {"manifest.json listed besides", backup([](Manifest& m) {
         // The size and the 64-digit hash are well formed, but three listed files against two
         // archived ones already fail the inventory check. The case before it keeps the number
         // equal and so reaches the error about the manifest listing itself.
         m.files.push_back({"manifest.json", 1, std::string(64, 'a')});
       }),
       "manifest inventory does not match archive entries"},
      {"a path listed twice", backup([](Manifest& m) { m.files.back() = m.files.front(); }),
       "duplicate manifest path: settings.json"},
      {"a listed path off the allow-list",
       backup([](Manifest& m) { m.files.back().path = "../settings.json"; }),
       "unsafe archive path: ../settings.json"},
      {"a path in other case, off the allow-list",
       backup([](Manifest& m) { m.files.front().path = "Settings.json"; }),
       "archive path is not an allowlisted app-data name: Settings.json"},
      {"a path in other case, both allow-listed",
       backup([](Manifest& m) { m.files.back().path = "tracks/Monza.json"; },
              {{"settings.json", "{}"}, {"tracks/monza.json", "{}"}}),
       "manifest entry is missing from ZIP: tracks/Monza.json"},
      {"a size that differs", backup([](Manifest& m) { m.files.front().size += 1; }),
       "manifest size mismatch for settings.json"},
      {"digest of 63 characters", backup([](Manifest& m) { m.files.front().sha256.pop_back(); }),
       "invalid SHA-256 for settings.json"},
      {"digest with g", backup([](Manifest& m) { m.files.front().sha256[10] = 'g'; }),
       "invalid SHA-256 for settings.json"},
      {"digest upper-case", backup([](Manifest& m) {
         // Changes the letters a to f and leaves digits alone; the digest must be compared without
         // regard to case.
         for (char& c : m.files.front().sha256) c = static_cast<char>(std::toupper(c));
       }),
       ""},
      {"a document that is no JSON", backup({}, {{"settings.json", "{"}}),
       "invalid JSON document settings.json: EOF while parsing an object at line 1 column 1"},
  };
  for (const ArchiveCase& c : cases) {
    TempDir dir;
    const fs::path path = dir / "archive.gt7backup";
    c.make(path);
    // Counted after the archive is made and just before it is opened, so the difference is due to
    // the opening alone. The listing of /proc/self/fd holds a descriptor of its own during both
    // counts, which cancels out.
    const std::size_t descriptors = open_descriptors();
    auto opened = open_backup_archive(path);
    if (c.error.empty()) {
      EXPECT_TRUE(opened.ok()) << c.why << ": " << (opened ? "" : opened.error());
    } else {
      ASSERT_FALSE(opened.ok()) << c.why;
      EXPECT_EQ(opened.error(), c.error) << c.why;
      // Compared for refusals only, since after a success `opened` is still alive at this point.
      EXPECT_EQ(open_descriptors(), descriptors) << c.why << ": the file stays open";
    }
  }
}

// A listed digest that is not the stored bytes' fails after everything else passed.
TEST(OpenBackupArchive, DigestMismatchNamesThePathAndClosesTheFile) {
  TempDir dir;
  const fs::path path = dir / "archive.gt7backup";
  write_backup(path, kFiles, [](Manifest& m) {
    // The digest of "[1,2,4]" is well formed, and the stored "[1,2,3]" keeps its listed size, so
    // neither the format check nor the size check can fail before the bytes are hashed.
    m.files.back().sha256 = varnell_core::codec::sha256_hex("[1,2,4]");
  });
  const std::size_t descriptors = open_descriptors();
  auto opened = open_backup_archive(path);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), "SHA-256 mismatch for dashboard.json");
  EXPECT_EQ(open_descriptors(), descriptors);
}

TEST(OpenBackupArchive, EntriesHoldExactlyTheManifestFiles) {
  TempDir dir;
  const fs::path path = dir / "archive.gt7backup";
  write_backup(path, kFiles);
  auto opened = open_backup_archive(path);
  ASSERT_TRUE(opened.ok()) << opened.error();
  ASSERT_EQ(opened->entries.size(), kFiles.size());
  // Entries are looked up by path and must equal the manifest's record in full. With the equal
  // count above, this rules out extra entries too.
  for (const auto& file : opened->manifest.files) EXPECT_EQ(opened->entries.at(file.path), file);
  EXPECT_FALSE(opened->entries.contains("manifest.json"));
}

// The first failing file in directory order is reported, whatever order the manifest has.
TEST(OpenBackupArchive, ChecksFilesInDirectoryOrder) {
  TempDir dir;
  const fs::path path = dir / "archive.gt7backup";
  // Both documents are broken, so either could be reported. The swap lists dashboard.json first in
  // the manifest while settings.json stays first in the ZIP, which makes the two orders give
  // different errors.
  write_backup(path, {{"settings.json", "{"}, {"dashboard.json", "["}},
               [](Manifest& m) { std::swap(m.files.front(), m.files.back()); });
  auto opened = open_backup_archive(path);
  ASSERT_FALSE(opened.ok());
  // 36 characters are the message up to and including the colon after the name; the parser's text
  // behind it is not of interest here.
  EXPECT_EQ(opened.error().substr(0, 36), "invalid JSON document settings.json:");
}

}  // namespace
}  // namespace varnell_core::backup::validation
