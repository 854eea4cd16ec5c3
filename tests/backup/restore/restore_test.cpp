/*
 * Runs whole restores through the fixture and checks the profile, the report and the temporary
 * folder afterwards. Most tests export a source profile, prepare the local one to force a certain
 * choice, restore, and then read back files, database rows and warnings. Together they pin down
 * that local files are kept unless an option replaces them, that a safety archive comes before
 * such a replacement, that a repeated restore adds nothing, and that a failed one takes its
 * additions back. Hooks produce failures that ordinary files cannot, such as an interrupted merge
 * or a refused rename.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "backup/archive/results.h"
#include "backup/restore/restore_archive.h"
#include "backup/restore/restore_fixture.h"
#include "codec/sha256.h"

namespace varnell_test::restore {
namespace {

using core_restore::BackupOptions;
using core_restore::RestoreHooks;

// The count is cast because query_text reads the column as text.
constexpr const char* kSessions = "SELECT CAST(COUNT(*) AS TEXT) FROM sessions";
const std::string kAddress(varnell_core::backup::archive::ADDRESS_WARNING);

// The whole text must match, so a warning that merely contains `text` does not count.
bool has_warning(const varnell_core::model::RestoreReport& report, const std::string& text) {
  return std::find(report.warnings.begin(), report.warnings.end(), text) != report.warnings.end();
}

// The safety archives in the profile's "backups".
std::vector<fs::path> safety_archives(const fs::path& data_dir) {
  std::vector<fs::path> found;
  // Iterating over a missing folder would throw, and a restore that replaces nothing makes no
  // "backups" folder.
  if (!fs::exists(data_dir / "backups")) return found;
  for (const auto& entry : fs::directory_iterator(data_dir / "backups"))
    if (entry.path().filename().string().starts_with("pre-restore-")) found.push_back(entry.path());
  // The order is whatever the directory gives, so index 0 means something only when there is
  // exactly one archive.
  return found;
}

// The first run fills an empty profile and the second finds everything in place. Together they
// show that restoring the same archive twice is harmless and is reported as skips, not additions.
TEST_F(RestoreTest, IntoAnEmptyProfileThenAgain) {
  export_source();
  const auto entries = plain_entries();
  const std::string id = backup_id();
  auto first = restore();
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->filesAdded, entries.size() + 1);  // + "training.json", which the goals made
  EXPECT_EQ(first->sessionsAdded, 1u);
  ASSERT_FALSE(first->warnings.empty());
  EXPECT_EQ(first->warnings.front(), kAddress);
  for (const std::string name : {"settings.json", "settings.bak1", "dashboard.json",
                                 "dashboard-f1.json", "dashboard.bak2", "tracks/monza.json"})
    EXPECT_EQ(read_file(local / name), read_file(source / name)) << name;
  // Recordings go into a folder named after the backup's id: "recordings/2024/r1.gt7rec" becomes
  // "recordings/imported/<id>/2024/r1.gt7rec". Two backups with equal recording names therefore do
  // not meet.
  const fs::path recording = local / "recordings" / "imported" / id / "2024" / "r1.gt7rec";
  EXPECT_EQ(read_file(recording), read_file(source / "recordings/2024/r1.gt7rec"));
  // The source's row held a path in the source profile, so the merge has to rewrite it to the
  // place where the recording now lies.
  EXPECT_EQ(query_text(local, "SELECT recording_path FROM sessions"), recording.string());
  EXPECT_TRUE(fs::exists(local / "training.json"));
  EXPECT_TRUE(temporaries(local).empty());

  const auto before = tree(local);
  auto second = restore();
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->filesAdded, 0u);
  EXPECT_EQ(second->sessionsAdded, 0u);
  // Each file kept, the merge's session and laps, and the two goals already here.
  EXPECT_GE(second->skipped, entries.size() + 1 + 2);
  EXPECT_EQ(second->warnings.front(), kAddress);
  EXPECT_TRUE(has_warning(*second, "Kept local configuration file settings.json."));
  EXPECT_TRUE(has_warning(*second, "Kept local configuration file dashboard-f1.json."));
  EXPECT_TRUE(has_warning(*second, "Kept the local asset at tracks/monza.json."));
  EXPECT_EQ(query_text(local, kSessions), "1");
  // Not const, because operator[] may insert. A file that vanished then reads as empty and fails
  // the comparison. The database files are left out since their bytes may change while their rows
  // stay the same.
  auto after = tree(local);
  for (const auto& [name, content] : before) {
    if (!name.starts_with("gt7.db")) {
      EXPECT_EQ(after[name], content) << name;
    }
  }
}

TEST_F(RestoreTest, SettingsReplacedAfterASafetyArchiveOfOnlyWhatIsReplaced) {
  export_source();
  put(local / "settings.json", R"({"host":"local"})");
  put(local / "settings.bak1", R"({"host":"local-copy"})");
  put(local / "dashboard.json", R"({"widgets":["local"]})");
  // This local session makes the count of zero further down meaningful: the safety archive must
  // not carry the local sessions along.
  exporter::add_session(local, "mine", std::nullopt);
  auto report = restore({.settings = true});
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(read_file(local / "settings.json"), read_file(source / "settings.json"));
  // The numbered copy follows the same option as the settings file it belongs to.
  EXPECT_EQ(read_file(local / "settings.bak1"), read_file(source / "settings.bak1"));
  EXPECT_EQ(read_file(local / "dashboard.json"), R"({"widgets":["local"]})");
  EXPECT_TRUE(has_warning(*report, "Kept local configuration file dashboard.json."));
  const auto archives = safety_archives(local);
  ASSERT_EQ(archives.size(), 1u);
  EXPECT_TRUE(has_warning(*report, "Created a local safety backup before replacing settings: " +
                                       archives[0].string() + "."));
  // The id is that of the archive being restored, so a safety archive's name tells which restore
  // it came before.
  EXPECT_TRUE(archives[0].filename().string().starts_with("pre-restore-" + backup_id() + "-"));
  EXPECT_TRUE(temporaries(local).empty());

  auto safety = varnell_core::backup::validation::open_backup_archive(archives[0]);
  ASSERT_TRUE(safety) << safety.error();
  std::vector<std::string> names;
  for (const auto& file : safety->manifest.files) names.push_back(file.path);
  // "dashboard.json" is absent because its option was off and it was kept. The database entry is
  // there all the same, but without sessions.
  EXPECT_EQ(names, (std::vector<std::string>{"gt7.db", "settings.bak1", "settings.json"}));
  // The last argument is an upper limit on the entry's size, here far above the few bytes
  // expected.
  EXPECT_EQ(*varnell_core::backup::zip::read_archive_entry(
                safety->reader, *safety->reader.find("settings.json"), 1000),
            R"({"host":"local"})");
  EXPECT_EQ(safety->manifest.counts.sessions, 0u);

  // Three more restores leave the three newest safety archives.
  exporter::age(archives[0], 100);  // older than what comes next
  // One earlier archive and three new ones make four, so the oldest has to go. A safety archive is
  // made each time even though the local settings already equal the archive's.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(restore({.settings = true}));
  EXPECT_EQ(safety_archives(local).size(), 3u);
  EXPECT_FALSE(fs::exists(archives[0]));
}

// Both options are on, but an empty profile has nothing to lose: the files are plain additions and
// not even the "backups" folder appears.
TEST_F(RestoreTest, SettingsWithoutLocalSettingsAreAddedWithoutASafetyArchive) {
  export_source();
  auto report = restore({.settings = true, .dashboards = true});
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(read_file(local / "settings.json"), read_file(source / "settings.json"));
  EXPECT_FALSE(fs::exists(local / "backups"));
  for (const auto& warning : report->warnings)
    EXPECT_FALSE(warning.starts_with("Created a local safety backup")) << warning;
}

TEST_F(RestoreTest, DashboardsOfEveryGameAndTheirCopiesFollowTheirOption) {
  export_source();
  // The local contents are not valid JSON, which must not keep them from being saved and replaced.
  for (const std::string name : {"dashboard.json", "dashboard-f1.json", "dashboard.bak2"})
    put(local / name, "local " + name);
  put(local / "settings.json", R"({"host":"local"})");
  auto report = restore({.dashboards = true});
  ASSERT_TRUE(report) << report.error();
  for (const std::string name : {"dashboard.json", "dashboard-f1.json", "dashboard.bak2"})
    EXPECT_EQ(read_file(local / name), read_file(source / name)) << name;
  EXPECT_EQ(read_file(local / "settings.json"), R"({"host":"local"})");
  // One safety archive covers all three replaced dashboards.
  EXPECT_EQ(safety_archives(local).size(), 1u);
}

// When the usual name is taken by other data, the recording gets the first 12 hex digits of its
// SHA-256 digest added before the extension, and the session row points to that name. The local
// file is never overwritten.
TEST_F(RestoreTest, ARecordingBesideADifferentFileTakesItsSecondName) {
  export_source();
  const std::string id = backup_id();
  const fs::path folder = local / "recordings" / "imported" / id / "2024";
  put(folder / "r1.gt7rec", "a different recording");
  auto report = restore();
  ASSERT_TRUE(report) << report.error();
  const std::string digest = varnell_core::codec::sha256_hex(std::string(70'000, 'r'));
  const fs::path second = folder / ("r1-" + digest.substr(0, 12) + ".gt7rec");
  EXPECT_EQ(read_file(second), std::string(70'000, 'r'));
  EXPECT_EQ(read_file(folder / "r1.gt7rec"), "a different recording");
  EXPECT_EQ(query_text(local, "SELECT recording_path FROM sessions"), second.string());

  // Found again by its digest: a second restore adds nothing.
  auto again = restore();
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->filesAdded, 0u);

  // Different data at both names ends the restore before any write.
  put(second, "yet another");
  auto refused = restore();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "generated recording destination already contains different data");
}

// std::filesystem treats ".gt7rec" as a stem without an extension. The second name is therefore
// the full name, the digest part, and then ".gt7rec" again.
TEST_F(RestoreTest, TheBareRecordingNameHasNoExtension) {
  export_source();
  const fs::path bare = dir / "bare.gt7backup";
  // The source's recording renamed ".gt7rec".
  auto opened = varnell_core::backup::validation::open_backup_archive(archive);
  ASSERT_TRUE(opened) << opened.error();
  // A copy is changed so that the opened archive keeps its own names.
  auto manifest = opened->manifest;
  std::vector<validation::File> entries;
  for (auto& file : manifest.files) {
    // The bytes must be read before the rename below, since the reader knows the entry only by its
    // original path.
    auto bytes = varnell_core::backup::zip::read_archive_entry(
        opened->reader, *opened->reader.find(file.path), file.size);
    ASSERT_TRUE(bytes) << bytes.error();
    if (file.path.starts_with("recordings/")) file.path = "recordings/.gt7rec";
    entries.push_back({file.path, *bytes});
  }
  // The manifest is serialized after the loop because it has to list the renamed recording, and is
  // then put in front of the other entries.
  entries.insert(entries.begin(),
                 {"manifest.json", varnell_core::backup::archive::write_manifest_json(manifest)});
  validation::write_zip(bare, entries);
  const fs::path folder = local / "recordings" / "imported" / manifest.id;
  put(folder / ".gt7rec", "different");
  auto report = restore({}, {}, bare);
  ASSERT_TRUE(report) << report.error();
  const std::string digest = varnell_core::codec::sha256_hex(std::string(70'000, 'r'));
  EXPECT_EQ(read_file(folder / (".gt7rec-" + digest.substr(0, 12) + ".gt7rec")),
            std::string(70'000, 'r'));
}

TEST_F(RestoreTest, TrainingOneBytePastItsSizeChangesNothing) {
  export_source();
  RestoreHooks hooks;
  // Lowering the size in the opened index by one makes the real data one byte too long, without
  // building a damaged zip. The hook changes only the opened archive, not the file on disk.
  hooks.after_open = [](varnell_core::backup::zip::BackupArchive& opened) {
    --opened.entries.at("training.json").size;
  };
  auto report = restore({}, hooks);
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error(), "archive entry exceeds manifest size: training.json");
  // The entry's size is checked before anything is placed, so neither the profile nor the
  // temporary folder holds a trace.
  EXPECT_TRUE(tree(local).empty());
  EXPECT_TRUE(tmp.names().empty());
}

TEST_F(RestoreTest, AFailedMergeIntoAProfileWithoutDatabaseLeavesOnlyTheSafetyArchive) {
  export_source();
  put(local / "settings.json", R"({"host":"local"})");
  RestoreHooks hooks;
  // Returning true stops the merge partway, after the safety archive has been written.
  hooks.interrupt_merge = [] { return true; };
  auto report = restore({.settings = true}, hooks);
  ASSERT_FALSE(report);
  EXPECT_TRUE(report.error().starts_with("database merge rolled back: ")) << report.error();
  // The profile had no database before, so the one made for the merge must go too, along with the
  // files that were added. The safety archive is the one thing that stays.
  for (const std::string name : {"gt7.db", "gt7.db-wal", "gt7.db-shm", "tracks/monza.json",
                                 "dashboard.json", "training.json"})
    EXPECT_FALSE(fs::exists(local / name)) << name;
  EXPECT_EQ(read_file(local / "settings.json"), R"({"host":"local"})");
  EXPECT_TRUE(temporaries(local).empty());
  EXPECT_EQ(safety_archives(local).size(), 1u);
  EXPECT_EQ(tmp.names(), std::vector<std::string>{});
}

// By the time settings are swapped in, the sessions are already merged. A failed rename therefore
// cannot fail the whole restore: it is reported as a warning and the local file stays at its name.
TEST_F(RestoreTest, ARenameTheSwapCannotMakeBecomesAWarning) {
  struct Case {
    const char* why;
    // Returns the errno a rename step should fail with, or 0 to let the step go ahead.
    std::function<int(core_restore::SwapStep)> fault;
    bool replaced;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"the exchange refused", [](core_restore::SwapStep) { return EBUSY; }, false,
       "Device or resource busy (os error 16)"},
      {"no exchange on this file system",
       [](core_restore::SwapStep step) {
         // EINVAL from the exchange means the file system cannot swap two names, so the restore
         // falls back to separate renames and still replaces the file.
         return step == core_restore::SwapStep::kExchange ? EINVAL : 0;
       },
       true, ""},
      {"no exchange, and the new file cannot move in",
       [](core_restore::SwapStep step) {
         // The fallback fails as well when the new file is to move in; the local settings must be
         // back at their name afterwards.
         if (step == core_restore::SwapStep::kExchange) return EINVAL;
         return step == core_restore::SwapStep::kMoveIn ? EACCES : 0;
       },
       false, "Permission denied (os error 13)"},
  };
  export_source();
  for (const Case& c : cases) {
    // Written again for each case, because an earlier case may have replaced it. The database and
    // the other files carry over from one case to the next.
    put(local / "settings.json", R"({"host":"local"})");
    RestoreHooks hooks;
    hooks.rename_fault = [&](core_restore::SwapStep step, const fs::path&) {
      return c.fault(step);
    };
    auto report = restore({.settings = true}, hooks);
    ASSERT_TRUE(report) << c.why << ": " << report.error();
    EXPECT_EQ(read_file(local / "settings.json"),
              c.replaced ? read_file(source / "settings.json") : R"({"host":"local"})")
        << c.why;
    const std::string warning =
        "Database data was merged, but " + (local / "settings.json").string() +
        " could not be replaced; retry the restore to finish it: " + c.error;
    EXPECT_EQ(has_warning(*report, warning), !c.replaced) << c.why;
    EXPECT_TRUE(temporaries(local).empty()) << c.why;
  }
}

TEST_F(RestoreTest, ADatabaseLinkedToItselfEndsTheRestoreAndStays) {
  export_source();
  // The target is relative to the link's own folder, so the link leads to itself and opening it
  // fails with ELOOP. The restore must neither delete the link nor add any file next to it.
  fs::create_symlink("gt7.db", local / "gt7.db");
  auto report = restore();
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error(), "Too many levels of symbolic links (os error 40)");
  EXPECT_EQ(tree(local), (std::map<std::string, std::string>{{"gt7.db", "-> gt7.db"}}));
}

// A backup id may come as a "urn:uuid:" form in capitals. The folder must still use the plain
// lowercase id, or the same backup would be imported twice under two names.
TEST_F(RestoreTest, AnIdInAnotherFormRestoresIntoItsCanonicalFolder) {
  export_source();
  const std::string id = backup_id();
  std::string upper = id;
  // The cast matters because toupper is undefined for negative values other than EOF, which a
  // plain char can hold.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const fs::path other = dir / "urn.gt7backup";
  rebuild(other, [&](varnell_core::backup::archive::BackupManifest& manifest) {
    manifest.id = "urn:uuid:" + upper;
  });
  auto report = restore({}, {}, other);
  ASSERT_TRUE(report) << report.error();
  EXPECT_TRUE(fs::exists(local / "recordings" / "imported" / id / "2024" / "r1.gt7rec"));
  // Exporting the restored profile with its recordings shows that the folder name is one the
  // exporter accepts.
  auto exported =
      varnell_core::backup::exporter::write_backup_archive(local, dir / "again.gt7backup", true);
  EXPECT_TRUE(exported) << exported.error();
}

// A restore also sweeps up what killed runs left behind. A file goes only if its name has the
// exact form of a temporary, with a full UUID, and it is old enough; the profile's root, its
// subfolders and the temporary folder are all covered.
TEST_F(RestoreTest, StaleLeftoversGoAndFreshOrLookAlikeOnesStay) {
  export_source();
  const std::string uuid = "0e8b7f52-1c2d-4a3b-9c4d-5e6f7a8b9c0d";
  const std::vector<fs::path> stale = {local / (".restore-" + uuid + ".tmp"),
                                       local / "tracks" / (".restore-old-" + uuid + ".tmp"),
                                       tmp.path() / ("varnell-restore-database-" + uuid + ".db")};
  // The first has a proper name but is too young, the second has no UUID, and the third has one
  // letter too many at its end.
  const std::vector<fs::path> kept = {
      local / (".restore-" + std::string("1e8b7f52-1c2d-4a3b-9c4d-5e6f7a8b9c0d") + ".tmp"),
      local / ".restore-ABC.tmp", local / "tracks" / (".restore-" + uuid + ".tmpx")};
  for (const auto& path : stale) {
    put(path, "x");
    // Two hours is past the age at which the sweep takes a leftover.
    exporter::age(path, 2 * 3600);
  }
  for (const auto& path : kept) put(path, "x");
  exporter::age(kept[1], 2 * 3600);  // a look-alike, however old
  exporter::age(kept[2], 2 * 3600);
  exporter::age(kept[0], 60);  // a minute old
  ASSERT_TRUE(restore());
  for (const auto& path : stale) EXPECT_FALSE(fs::exists(path)) << path;
  for (const auto& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
}

}  // namespace
}  // namespace varnell_test::restore
