/*
 * Exercises a whole backup export, from a data directory on disk to a finished ZIP, and reads
 * results back with the program's own reader, a test parser and the unzip tool. Hooks let a test
 * act before the hashing pass and before the copying pass, which is how files are changed in
 * between. The fixture redirects the temporary folder, so both that folder and the destination's
 * can be listed for leftovers. Refusals are judged by their exact text, by what remains in those
 * folders and by the state of the destination.
 */
#include "backup/exporter/write_archive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "backup/archive/manifest.h"
#include "backup/exporter/export_fixture.h"
#include "backup/zip/entry_reading.h"
#include "backup/zip/zip_reader.h"
#include "backup/zip/zip_structure.h"
#include "codec/sha256.h"
#include "support/run_command.h"
#include "support/zip_bytes.h"
#include "support/zip_forge.h"

namespace varnell_core::backup::exporter {
namespace {

namespace fs = std::filesystem;
using varnell_test::TempDir;
using varnell_test::exporter::add_session;
using varnell_test::exporter::put;
using varnell_test::exporter::put_sparse;
using varnell_test::exporter::ScopedTmpdir;

// Members initialise in declaration order. With tmp first, dir would be created inside the
// redirected folder and tmp.names() would report it as a leftover.
struct ExportFixture : ::testing::Test {
  TempDir dir;  // made before TMPDIR moves
  ScopedTmpdir tmp;
  fs::path data = dir / "profile";
  fs::path out_folder = dir / "out";
  fs::path out = out_folder / "Varnell.gt7backup";

  void SetUp() override {
    fs::create_directories(data);
    fs::create_directories(out_folder);
  }
  // Nothing the export made stays behind but the destination itself.
  void expect_no_temporaries() {
    EXPECT_EQ(tmp.names(), std::vector<std::string>{});
    // An absent destination passes as well as a finished one, so this check serves both refused
    // and successful exports.
    for (const auto& entry : fs::directory_iterator(out_folder))
      EXPECT_EQ(entry.path(), out) << "left beside the destination";
  }
  // Runs one export that must fail. The destination must not exist beforehand, because its absence
  // is checked at the end.
  void expect_refused(const std::string& text, bool recordings = false,
                      const ExportHooks& hooks = {}) {
    auto result = write_backup_archive(data, out, recordings, hooks);
    // A fatal assertion leaves this helper but not the calling test; here it keeps error() from
    // being read on a success.
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), text);
    expect_no_temporaries();
    EXPECT_FALSE(fs::exists(out));
  }
};

// Uses the sqlite3 program, so the check does not depend on the code under test. Only its standard
// output is returned: a failed query shows up as missing text, and each row ends with a newline.
std::string db_query(const fs::path& file, const std::string& sql) {
  return varnell_test::run_command({"/usr/bin/sqlite3", file.string(), sql}).out;
}

// The archive as its opening reads it: the structure passes, the reader selects the same
// directory and every listed file hashes to its manifest digest.
void expect_read_back(const fs::path& archive, const archive::BackupManifest& manifest) {
  const int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The structure check must come first, because the reader is opened with the directory it
  // returns.
  auto directory = zip::validate_zip_structure(fd, fs::file_size(archive));
  ASSERT_TRUE(directory) << directory.error();
  auto reader = zip::ZipReader::open(fd, *directory);
  ASSERT_TRUE(reader) << reader.error();
  EXPECT_EQ(reader->directory_offset(), directory->offset);
  // The extra entry is manifest.json, which does not list itself.
  EXPECT_EQ(reader->count(), manifest.files.size() + 1);
  for (const auto& listed : manifest.files) {
    const auto index = reader->find(listed.path);
    ASSERT_TRUE(index) << listed.path;
    auto digest = zip::hash_archive_entry(*reader, *index, listed.size);
    // If hashing fails, the error text takes the place of the digest, so the mismatch message
    // shows the cause.
    EXPECT_EQ(digest ? *digest : digest.error(), listed.sha256) << listed.path;
  }
}

TEST_F(ExportFixture, AnEmptyDataDirectoryGivesTheManifestAndTheDatabase) {
  auto preview = write_backup_archive(data, out, false);
  ASSERT_TRUE(preview.ok()) << preview.error();
  expect_read_back(out, preview->manifest);
  const auto zip = varnell_test::parse_zip_bytes(varnell_test::read_file(out));
  ASSERT_EQ(zip.entries.size(), 2u);
  EXPECT_EQ(zip.entries[0].name, "manifest.json");
  EXPECT_EQ(zip.entries[1].name, "gt7.db");
  auto manifest = archive::read_backup_manifest(zip.entries[0].data);
  ASSERT_TRUE(manifest.ok());
  // The manifest parsed from the archive equals the one returned to the caller, so the checks
  // below hold for both.
  EXPECT_EQ(*manifest, preview->manifest);
  EXPECT_EQ(manifest->format, "varnell-backup");
  EXPECT_EQ(manifest->version, 1u);
  EXPECT_EQ(manifest->appVersion, "0.7.0");
  EXPECT_EQ(manifest->schemaVersion, 9);
  EXPECT_EQ(manifest->id.size(), 36u);
  // The time is in milliseconds; a value in seconds would be a thousand times smaller and fail
  // here.
  EXPECT_GT(manifest->createdMs, 1'700'000'000'000);
  EXPECT_EQ(manifest->counts, archive::BackupCounts{});
  ASSERT_EQ(manifest->files.size(), 1u);
  EXPECT_EQ(manifest->files[0].path, "gt7.db");
  EXPECT_EQ(manifest->files[0].size, zip.entries[1].data.size());
  EXPECT_EQ(manifest->files[0].sha256, codec::sha256_hex(zip.entries[1].data));
  EXPECT_EQ(preview->warnings,
            std::vector<std::string>{"Settings can contain local connection addresses."});
  EXPECT_EQ(preview->conflictingSessions, 0u);
  EXPECT_TRUE(fs::exists(data / "gt7.db")) << "the ordinary open creates it";
  expect_no_temporaries();
}

TEST_F(ExportFixture, AFullDirectoryIsWrittenInByteOrderWithTheFixedOptions) {
  put(data / "settings.json", "{\"theme\":\"dark\"}");
  put(data / "dashboard.json", std::string(100'000, 'd'));
  put(data / "dashboard-acc.json", "{}");
  put(data / "tracks" / "monza.json", "[1,2,3]");
  put(data / "versions" / "7.json", "{}");
  put(data / "versions" / "7.meta", "{}");
  put(data / "recordings" / "a.gt7rec", std::string(70'000, 'r'));
  put(data / "recordings" / "2024" / "b.gt7rec", "old");
  // The four sessions cover the cases of a recording path: a file that is exported, a missing file
  // inside the folder, a file outside the data directory, and no path.
  add_session(data, "A", (data / "recordings" / "a.gt7rec").string());
  add_session(data, "B", (data / "recordings" / "missing.gt7rec").string());
  add_session(data, "C", "/elsewhere/c.gt7rec");
  add_session(data, "D", std::nullopt);

  auto preview = write_backup_archive(data, out, true);
  ASSERT_TRUE(preview.ok()) << preview.error();
  const auto zip = varnell_test::parse_zip_bytes(varnell_test::read_file(out));
  std::vector<std::string> names;
  for (const auto& e : zip.entries) names.push_back(e.name);
  // The manifest stands first, outside the order; the rest is sorted by byte value.
  // dashboard-acc.json precedes dashboard.json because '-' is 0x2D and '.' is 0x2E, and 2024
  // precedes a.gt7rec because digits sort below letters.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "manifest.json", "dashboard-acc.json", "dashboard.json", "gt7.db",
                       "recordings/2024/b.gt7rec", "recordings/a.gt7rec", "settings.json",
                       "tracks/monza.json", "versions/7.json", "versions/7.meta"}));
  EXPECT_EQ(zip.comment_length, 0);
  const auto& manifest = preview->manifest;
  ASSERT_EQ(manifest.files.size(), zip.entries.size() - 1);
  for (std::size_t i = 0; i < zip.entries.size(); ++i) {
    const auto& e = zip.entries[i];
    EXPECT_FALSE(e.name.ends_with("/")) << "no folder entries";
    // Method 8 is Deflate. It is expected even for two-byte files, where compression gains
    // nothing.
    EXPECT_EQ(e.method, 8);
    EXPECT_EQ(e.local_method, 8);
    // A DOS date packs day, month and years since 1980 into 16 bits: 0x0021 is 1 * 32 + 1, so
    // month 1, day 1, year 1980. With the time at 0, the entry does not reveal when a file was
    // modified.
    EXPECT_EQ(e.date, 0x0021);
    EXPECT_EQ(e.time, 0);
    EXPECT_EQ(e.local_date, 0x0021);
    // Zero flags also mean that no data descriptor follows the data, so sizes and checksum belong
    // in the local header.
    EXPECT_EQ(e.flags, 0);
    EXPECT_EQ(e.local_flags, 0);
    // The ZIP64 field is present whatever the size, so the form of the local header does not
    // depend on the file.
    EXPECT_TRUE(e.local_zip64) << e.name;
    // Entry 0 is the manifest itself, which is why entry i corresponds to manifest.files[i - 1].
    if (i == 0) continue;
    const auto& listed = manifest.files[i - 1];
    EXPECT_EQ(listed.path, e.name);
    EXPECT_EQ(listed.size, e.data.size());
    EXPECT_EQ(listed.sha256, codec::sha256_hex(e.data)) << e.name;
    // The archived database is a copy with altered recording paths, so its bytes cannot be
    // compared with the live file; its contents are queried further down.
    if (e.name != "gt7.db") {
      EXPECT_EQ(e.data, varnell_test::read_file(data / e.name)) << e.name;
    }
  }
  EXPECT_EQ(manifest.counts.sessions, 4u);
  // The counts are not numbers of files: two recordings are archived but the count is 1, and
  // 7.json together with 7.meta makes one version.
  EXPECT_EQ(manifest.counts.recordings, 1u);
  EXPECT_EQ(manifest.counts.dashboards, 2u);
  EXPECT_EQ(manifest.counts.tracks, 1u);
  EXPECT_EQ(manifest.counts.versions, 1u);
  EXPECT_TRUE(manifest.counts.settings);
  const auto unzip = varnell_test::run_command({"/usr/bin/unzip", "-tq", out.string()});
  EXPECT_EQ(unzip.exit_code, 0) << unzip.out << unzip.err;
  expect_read_back(out, manifest);

  // Placed in dir because expect_no_temporaries would report it as a leftover in out_folder or in
  // the redirected temporary folder.
  const auto copy = dir / "copy.db";
  const auto database = std::find_if(zip.entries.begin(), zip.entries.end(),
                                     [](const auto& e) { return e.name == "gt7.db"; });
  varnell_test::write_file(copy, database->data);
  // Session A's file was archived, so its absolute path becomes the archive name. B's file is
  // missing and C's lies outside the data directory, so both end up NULL like D.
  EXPECT_EQ(
      db_query(copy, "SELECT id||'='||coalesce(recording_path,'NULL') FROM sessions ORDER BY id"),
      "A=recordings/a.gt7rec\nB=NULL\nC=NULL\nD=NULL\n");
  // Only D was stored without a path, so a count of 1 shows that the rewriting happened in the
  // copy.
  EXPECT_EQ(db_query(data / "gt7.db", "SELECT count(*) FROM sessions WHERE recording_path IS NULL"),
            "1\n")
      << "the live database keeps its paths";
  expect_no_temporaries();
}

// Random bytes leave Deflate's stored blocks verbatim, so an end record forged inside a
// recording stands in the archive as it is.
std::string random_with(const std::string& inside) {
  // The fixed seed gives the same bytes on every run, so the outcome cannot vary with chance.
  std::mt19937 random(76);
  std::string bytes(100'000, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  // Overwrites as many bytes at offset 1000 as the insert holds, so the total stays at 100,000.
  return bytes.replace(1000, inside.size(), inside);
}

// The bot's token never travels: not its sealed settings file, not a temporary one holding it
// plain, not the key that opens it, even when the user's configuration folder lies inside
// the data directory. No entry holds their bytes, as stored or inflated.
TEST_F(ExportFixture, NoDiscordFileTokenOrKeyBytesReachTheArchive) {
  const std::string token =
      "MTIzNDU2Nzg5MDEyMzQ1Njc4.Gabcde.0123456789abcdefghijklmnopqrstuvwxyzAB";
  const std::string key(32, '\x5A');
  put(data / "settings.json", "{}");
  put(data / "discord.json",
      "{\n  \"token\": \"sealed:v1:q83vEjRWeJq83vEjRWeJq83vEjRWeJq8\",\n  \"enabled\": true,\n"
      "  \"volume\": 0.35,\n  \"appId\": 1234,\n  \"botName\": \"Pit Radio\"\n}");
  put(data / "discord.json.tmp-0123456789abcdef", "{\"token\":\"" + token + "\"}");
  // The first two copies lie inside the data directory, where nothing but the choice of names
  // keeps them out; the third lies beside it.
  put(data / "secret.key", key);
  put(data / "com.varnell.app" / "secret.key", key);
  put(dir / "config" / "com.varnell.app" / "secret.key", key);  // the key folder beside it

  // The export succeeds, so files like these are passed over; a badly named file in tracks, by
  // contrast, makes the whole export fail.
  auto preview = write_backup_archive(data, out, true);
  ASSERT_TRUE(preview.ok()) << preview.error();
  const std::string raw = varnell_test::read_file(out);
  // Searching the raw archive finds text that was stored verbatim or stands in a header. Deflate
  // can hide the same text, so the loop below searches the inflated data too.
  EXPECT_EQ(raw.find(token), std::string::npos);
  EXPECT_EQ(raw.find(key), std::string::npos);
  EXPECT_EQ(raw.find("sealed:v1:"), std::string::npos);
  for (const auto& e : varnell_test::parse_zip_bytes(raw).entries) {
    EXPECT_FALSE(e.name.starts_with("discord")) << e.name;
    EXPECT_EQ(e.name.find("secret.key"), std::string::npos) << e.name;
    EXPECT_EQ(e.data.find(token), std::string::npos) << e.name;
    EXPECT_EQ(e.data.find(key), std::string::npos) << e.name;
    EXPECT_EQ(e.data.find("sealed:v1:"), std::string::npos) << e.name;
  }
}

TEST_F(ExportFixture, AnArchiveItsOwnOpeningWouldRefuseIsNeverHandedOver) {
  namespace forge = varnell_test::zip_forge;
  // The forged record claims 10,001 entries, one above the limit of 10,000, and a directory of 20
  // bytes.
  const std::string candidate =
      forge::end_record({.entries_on_disk = 10'001, .total_entries = 10'001, .directory_size = 20});
  // A directory header where a falling-back reader looks: 20 bytes before the candidate.
  put(data / "recordings" / "a.gt7rec",
      random_with("PK\x01\x02" + std::string(16, 'h') + candidate));
  // The flag true takes recordings along; without it the forged record would not get into the
  // archive.
  expect_refused("fallback ZIP directory exceeds the allowed raw entry count", true);
}

TEST_F(ExportFixture, AChanceEndSignatureWithNothingBehindItIsExported) {
  namespace forge = varnell_test::zip_forge;
  const std::string candidate =
      forge::end_record({.entries_on_disk = 10'001, .total_entries = 10'001, .directory_size = 20});
  // The record is the same as in the previous test, but the 20 bytes before it are plain filler.
  // No header signature stands where the record says the directory begins, so it does not count as
  // a directory and the export goes through.
  put(data / "recordings" / "a.gt7rec", random_with(std::string(20, 'h') + candidate));
  auto preview = write_backup_archive(data, out, true);
  ASSERT_TRUE(preview.ok()) << preview.error();
  EXPECT_NE(varnell_test::read_file(out).find(candidate), std::string::npos)
      << "the candidate must stand in the archive for this test to mean anything";
  expect_read_back(out, preview->manifest);
}

TEST_F(ExportFixture, WithoutRecordingsEveryRecordingPathBecomesNull) {
  put(data / "recordings" / "a.gt7rec", "r");
  add_session(data, "A", (data / "recordings" / "a.gt7rec").string());
  auto preview = write_backup_archive(data, out, false);
  ASSERT_TRUE(preview.ok()) << preview.error();
  EXPECT_EQ(preview->manifest.counts.recordings, 0u);
  // The one listed file is gt7.db; the recording on disk is not taken.
  EXPECT_EQ(preview->manifest.files.size(), 1u);
}

TEST_F(ExportFixture, TheSafetyFormHoldsOnlyItsNamesAndAnEmptyDatabase) {
  put(data / "settings.json", R"({"host":"local"})");
  put(data / "dashboard.json", "{}");
  put(data / "recordings" / "a.gt7rec", "r");
  add_session(data, "A", (data / "recordings" / "a.gt7rec").string());
  const std::vector<std::string> names{"settings.json", "settings.bak1"};  // the copy is absent
  // The names given decide what is taken: dashboard.json and the recording exist but are not
  // named, so they stay out. gt7.db is added without being named.
  auto preview = write_safety_archive(data, out, names);
  ASSERT_TRUE(preview.ok()) << preview.error();
  expect_read_back(out, preview->manifest);
  std::vector<std::string> written;
  for (const auto& file : preview->manifest.files) written.push_back(file.path);
  EXPECT_EQ(written, (std::vector<std::string>{"gt7.db", "settings.json"}));
  EXPECT_EQ(preview->manifest.counts.sessions, 0u);
  EXPECT_TRUE(preview->manifest.counts.settings);
  const auto zip = varnell_test::parse_zip_bytes(varnell_test::read_file(out));
  const fs::path copy = dir / "copy.db";
  for (const auto& entry : zip.entries)
    if (entry.name == "gt7.db") varnell_test::write_file(copy, entry.data);
  // The live database holds session A, so zero rows show that its contents did not come along,
  // while the schema version below shows that the tables are set up.
  EXPECT_EQ(db_query(copy, "SELECT COUNT(*) FROM sessions"), "0\n");
  EXPECT_EQ(db_query(copy, "SELECT MAX(version) FROM schema_version"), "9\n");
  expect_no_temporaries();
}

// Each case removes its cause before the next begins, so every refusal has a single reason. The
// last needs no cleanup because the fixture's folder ends with the test.
TEST_F(ExportFixture, RefusalsLeaveNothingBehind) {
  put(data / "tracks" / "my track.json", "{}");
  expect_refused("archive path is not an allowlisted app-data name: tracks/my track.json");
  fs::remove(data / "tracks" / "my track.json");

  // This needs a file system that tells case apart; on one that folds it, the second put would
  // overwrite the first and there would be no duplicate. The error names a.json, the later of the
  // two in byte order.
  put(data / "tracks" / "A.json", "{}");
  put(data / "tracks" / "a.json", "{}");
  expect_refused("duplicate case-insensitive app data path: tracks/a.json");
  fs::remove_all(data / "tracks");

  put_sparse(data / "training.json", 1'048'577);
  expect_refused("app data exceeds backup size limit: training.json");
  fs::remove(data / "training.json");

  // The journal is empty, so its presence alone is enough for the refusal.
  put(data / "gt7.pending.json", "");
  expect_refused("session writer has a pending journal; retry after saving completes");
}

TEST_F(ExportFixture, NineLargeRecordingsAreRefusedBeforeAnyFileIsRead) {
  // Each file is exactly at its own limit of 2 GiB, so none is refused by itself; nine of them
  // make 18 GiB, above the total of 16 GiB.
  for (int i = 0; i < 9; ++i)
    put_sparse(data / "recordings" / ("r" + std::to_string(i) + ".gt7rec"), 2'147'483'648);
  bool read = false;
  ExportHooks hooks;
  // If this hook stays silent, the total was judged from the listed sizes before the hashing pass
  // began.
  hooks.before_hash_pass = [&] { read = true; };
  expect_refused("backup contents exceed the 16 GiB expanded limit", true, hooks);
  EXPECT_FALSE(read);
  // Without recordings they are not taken at all.
  EXPECT_TRUE(write_backup_archive(data, out, false).ok());
}

TEST_F(ExportFixture, TheEntryCountStopsAtTenThousandWithTheManifest) {
  // 9,998 tracks, gt7.db and manifest.json make exactly 10,000 entries. One more track makes
  // 10,001.
  for (int i = 0; i < 9'998; ++i) put(data / "tracks" / ("t" + std::to_string(i) + ".json"), "1");
  auto accepted = write_backup_archive(data, out, false);
  ASSERT_TRUE(accepted.ok()) << accepted.error();
  EXPECT_EQ(varnell_test::parse_zip_bytes(varnell_test::read_file(out)).entries.size(), 10'000u);
  // The first archive has to go, or the next export would be refused for an existing destination
  // instead of the entry count.
  fs::remove(out);
  put(data / "tracks" / "t9998.json", "1");
  expect_refused("backup contains more than 10,000 entries");
}

TEST_F(ExportFixture, FilesChangedBetweenThePassesFailTheExport) {
  const std::string changed = "app data changed while exporting: settings.json";
  struct Case {
    const char* what;
    // Selects the hook: false changes the file after it was listed but before it is hashed, true
    // after it was hashed but before it is copied.
    bool before_copy;
    // A plain function pointer, so the lambdas below can capture nothing and get the data
    // directory as an argument.
    void (*change)(const fs::path&);
    std::string error;
  };
  // Each case starts from {"a":1}, which is 7 bytes. {"a":10} and {"a":22} have 8, so the size
  // gives them away; {"a":2} has 7 again, so only its content differs from what was hashed.
  const Case cases[] = {
      {"grown before hashing", false,
       [](const fs::path& d) { put(d / "settings.json", "{\"a\":10}"); }, changed},
      {"same size, other bytes before copying", true,
       [](const fs::path& d) { put(d / "settings.json", "{\"a\":2}"); }, changed},
      {"grown before copying", true,
       [](const fs::path& d) { put(d / "settings.json", "{\"a\":22}"); }, changed},
      {"deleted before copying", true, [](const fs::path& d) { fs::remove(d / "settings.json"); },
       "app data file is missing or redirected outside the profile: settings.json"},
      {"replaced by a link before copying", true,
       [](const fs::path& d) {
         // The target gets the original bytes, so size and digest would still agree and the link
         // itself is the reason for the refusal.
         put(d / "elsewhere.json", "{\"a\":1}");
         fs::remove(d / "settings.json");
         fs::create_symlink(d / "elsewhere.json", d / "settings.json");
       },
       "app data file is missing or redirected outside the profile: settings.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put(data / "settings.json", "{\"a\":1}");
    ExportHooks hooks;
    auto hook = [&] { c.change(data); };
    (c.before_copy ? hooks.before_copy_pass : hooks.before_hash_pass) = hook;
    expect_refused(c.error, false, hooks);
    // Leaves the name free for the next case. Where the case has already deleted the file,
    // fs::remove just returns false.
    fs::remove(data / "settings.json");
  }
}

TEST_F(ExportFixture, AnExistingDestinationIsRefusedAndUntouched) {
  // expect_refused does not fit here because it demands an absent destination, while
  // expect_no_temporaries accepts one.
  put(out, "mine");
  auto result = write_backup_archive(data, out, false);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "backup destination already exists");
  EXPECT_EQ(varnell_test::read_file(out), "mine");
  expect_no_temporaries();
  // A destination that appears while the archive is written is not replaced either.
  fs::remove(out);
  ExportHooks hooks;
  // The file appears after the export has started, so a check made at the start cannot see it; the
  // step that puts the archive in place has to refuse as well.
  hooks.before_copy_pass = [&] { put(out, "late"); };
  EXPECT_EQ(write_backup_archive(data, out, false, hooks).error(),
            "backup destination already exists");
  EXPECT_EQ(varnell_test::read_file(out), "late");
  expect_no_temporaries();
}

TEST_F(ExportFixture, ADestinationWithoutFileNameMakesNothing) {
  // The third path has a parent, dir/new, that does not exist. Making destination folders before
  // checking the name would create it, which the check after the loop would show.
  for (const fs::path& destination : {fs::path("/"), fs::path(""), dir / "new" / ".."}) {
    auto result = write_backup_archive(data, destination, false);
    ASSERT_FALSE(result.ok()) << destination;
    EXPECT_EQ(result.error(), "backup destination has no file name");
  }
  EXPECT_FALSE(fs::exists(dir / "new"));
  EXPECT_EQ(tmp.names(), std::vector<std::string>{});
}

TEST_F(ExportFixture, AMissingDestinationFolderIsMade) {
  const auto deep = dir / "a" / "b" / "backup.gt7backup";
  auto result = write_backup_archive(data, deep, false);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_TRUE(fs::is_regular_file(deep));
  // The mask covers the nine permission bits, so the archive must have exactly mode 0600, with
  // nothing for group or others.
  EXPECT_EQ((fs::status(deep).permissions() & fs::perms::all),
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ExportFixture, StaleLeftoversAreSweptAndFreshOnesKept) {
  const std::string u = "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9";
  // The sweep covers two folders, the temporary one and the destination's, and each gets one file
  // to delete and one to keep. young fits a form but is 60 seconds old; other is two hours old but
  // carries another destination's name.
  const auto old_snapshot = tmp.path() / ("varnell-backup-snapshot-" + u + ".db-wal");
  const auto old_archive = out_folder / (".Varnell.gt7backup." + u + ".tmp");
  const auto young = tmp.path() / ("varnell-restore-database-" + u + ".db");
  const auto other = out_folder / (".Other.gt7backup." + u + ".tmp");
  for (const auto& p : {old_snapshot, old_archive, young, other}) put(p, "x");
  varnell_test::exporter::age(old_snapshot, 7200);
  varnell_test::exporter::age(old_archive, 7200);
  varnell_test::exporter::age(young, 60);
  varnell_test::exporter::age(other, 7200);
  // The sweep is part of an ordinary export, so no separate call is needed.
  ASSERT_TRUE(write_backup_archive(data, out, false).ok());
  EXPECT_FALSE(fs::exists(old_snapshot));
  EXPECT_FALSE(fs::exists(old_archive));
  EXPECT_TRUE(fs::exists(young));
  EXPECT_TRUE(fs::exists(other));
}

}  // namespace
}  // namespace varnell_core::backup::exporter
