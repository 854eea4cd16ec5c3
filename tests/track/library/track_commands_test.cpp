/*
 * Runs the user-level track commands on a TrackLibrary and checks the notices they return. An
 * empty list means there is nothing to report, which includes an unknown id; a failure gives a key
 * with a detail text. Edits change the list first and save to the folder if there is one, and
 * failed saves are collected in the library until a command or take_save_notices takes them out.
 * Import, export and a change of pack follow the same notice convention.
 */
#include "track/library/track_commands.h"

#include <gtest/gtest.h>

#include <system_error>

#include "support/paths.h"
#include "track/library/library_builders.h"
#include "track/pack/track_pack_cache.h"

namespace lib = varnell_core::track::library;
namespace geo = varnell_core::track::geometry;
namespace pk = varnell_core::track::pack;
using lib::TrackNotice;
using varnell_test::read_file;
using varnell_test::TempDir;
using varnell_test::library::file_text;
using varnell_test::library::loop_record;

namespace {

using Notices = std::vector<TrackNotice>;

// Asking the system for the text keeps the expected notices independent of the platform's wording.
std::string os_text(int error) { return std::error_code(error, std::generic_category()).message(); }

// Returns the same id on every call, so a test can look up its copy by name; a second duplicate
// from it would reuse the id.
lib::NewTrackId ids(std::string id) {
  return [id] { return id; };
}

TEST(TrackCommands, EditsRunOnTheLibraryWithoutNotices) {
  TempDir dir;
  auto library = lib::load_track_library(dir.path());
  library.upsert_track(loop_record("a"));
  EXPECT_EQ(lib::run_track_rename(library, "a", " Ring ", "GP"), Notices{});
  // Given in descending order on purpose: the copy made next must show them sorted.
  EXPECT_EQ(lib::run_track_set_sectors(library, "a", {0.6, 0.3}), Notices{});
  EXPECT_EQ(lib::run_track_duplicate(library, "a", ids("b")), Notices{});
  EXPECT_EQ(library.find_track("b")->name, "Ring (copy)");
  EXPECT_EQ(library.find_track("b")->sectors, (std::vector<double>{0.3, 0.6}));
  EXPECT_EQ(lib::run_track_delete(library, "a"), Notices{});
  EXPECT_EQ(lib::run_track_rename(library, "unknown", "x", "y"), Notices{});
  EXPECT_EQ(geo::track_from_json(read_file(dir / "b.json")).value(), *library.find_track("b"));
}

TEST(TrackCommands, DuplicateAndImportTakeRandomUuidsByDefault) {
  lib::TrackLibrary library;
  library.upsert_track(loop_record("a"));
  lib::run_track_duplicate(library, "a");
  lib::run_track_import(library, file_text(loop_record("file")));
  ASSERT_EQ(library.tracks().size(), 3u);
  // Index 0 is the original "a"; the duplicate and the import are appended after it.
  for (std::size_t i = 1; i < 3; ++i) {
    const auto& id = library.tracks()[i].id;
    EXPECT_EQ(id.size(), 36u);
    // A UUID is written in groups of 8-4-4-4-12, so index 14 (8 + 1 + 4 + 1) is the version digit,
    // and 4 means random.
    EXPECT_EQ(id[14], '4') << id;
  }
  EXPECT_NE(library.tracks()[1].id, library.tracks()[2].id);
}

TEST(TrackCommands, FailedImportIsTheTrackImportNotice) {
  lib::TrackLibrary library;
  EXPECT_EQ(lib::run_track_import(library, std::string(geo::kMaxTrackFileBytes + 1, ' ')),
            (Notices{{"error.trackImport", "track file is too large"}}));
  const auto notices = lib::run_track_import(library, "[]");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].key, "error.trackImport");
  // Only the start is compared, since the rest of the text comes from the parser.
  EXPECT_TRUE(notices[0].detail.starts_with("invalid track file: ")) << notices[0].detail;
  EXPECT_TRUE(library.tracks().empty());
}

// Mended fault: saves on the engine's path failed silently. Each failed save is now an
// "error.fileWrite" notice with the system's text, and the list is still updated.
TEST(TrackCommands, FailedSavesAreFileWriteNotices) {
  TempDir dir;
  auto library = lib::load_track_library(dir.path());
  library.upsert_track(loop_record("a"));
  // A folder at a track file's name: the rename onto it fails.
  std::filesystem::remove(dir / "a.json");
  std::filesystem::create_directory(dir / "a.json");
  // Blocks the file of the copy made below, so that the duplicate's save fails as well.
  std::filesystem::create_directory(dir / "b.json");
  const Notices failed = {{"error.fileWrite", os_text(EISDIR)}};
  // Exactly one notice is expected from each command: it takes its own failures out of the
  // library, so none carry over to the next.
  EXPECT_EQ(lib::run_track_rename(library, "a", "Renamed", ""), failed);
  EXPECT_EQ(library.find_track("a")->name, "Renamed");
  EXPECT_EQ(lib::run_track_set_sectors(library, "a", {0.5}), failed);
  EXPECT_EQ(lib::run_track_duplicate(library, "a", ids("b")), failed);
  EXPECT_NE(library.find_track("b"), nullptr);

  // The learning path saves through upsert_track; its failures are collected the same way.
  library.upsert_track(loop_record("b"));
  EXPECT_EQ(lib::take_save_notices(library), failed);
  // Taking the notices empties the store, so the same failure is not reported twice.
  EXPECT_EQ(lib::take_save_notices(library), Notices{});
}

TEST(TrackCommands, ExportWritesTheFileTextStraightToThePath) {
  TempDir dir;
  lib::TrackLibrary library;
  library.upsert_track(loop_record("a"));
  const auto target = dir / "export.json";
  // The library has no folder here; export writes to the given path regardless.
  EXPECT_EQ(lib::run_track_export(library, "a", target), Notices{});
  EXPECT_EQ(read_file(target), file_text(*library.find_track("a")));
  EXPECT_FALSE(std::filesystem::exists(dir / "export.json.tmp"));

  EXPECT_EQ(lib::run_track_export(library, "missing", dir / "other.json"), Notices{});
  EXPECT_FALSE(std::filesystem::exists(dir / "other.json"));

  // Missing parent folders are not created by an export, hence ENOENT.
  EXPECT_EQ(lib::run_track_export(library, "a", dir / "no" / "such" / "folder.json"),
            (Notices{{"error.fileWrite", os_text(ENOENT)}}));
}

TEST(TrackCommands, PacksChangedInstallsTheGamesPackAndRelinks) {
  TempDir dir;
  // The cache outlives a single test, so it is cleared here and at the end to keep packs from
  // leaking between tests.
  pk::clear_track_pack_cache();
  auto layout = varnell_test::pack::loop_track("gt7:loop", 400);
  const auto bytes = pk::encode_track_pack_gz(varnell_test::pack::pack_of({layout})).value();
  varnell_test::write_file(pk::track_pack_path(dir.path(), "gt7"),
                           std::string(bytes.begin(), bytes.end()));

  auto library = lib::load_track_library(dir / "tracks");
  // Added while no pack is installed, so the link checked below can only come from the relink.
  library.upsert_track(loop_record("a"));
  EXPECT_EQ(lib::run_track_packs_changed(library, "gt7", dir.path()), Notices{});
  ASSERT_NE(library.pack(), nullptr);
  EXPECT_EQ(library.find_track("a")->catalogId, std::optional<std::string>("gt7:loop"));
  EXPECT_EQ(library.find_track("a")->name, layout.name);

  // No pack was written for "f1". The old pack is dropped without a notice, but links already made
  // stay on the tracks.
  EXPECT_EQ(lib::run_track_packs_changed(library, "f1", dir.path()), Notices{});
  EXPECT_EQ(library.pack(), nullptr);
  EXPECT_EQ(library.find_track("a")->catalogId, std::optional<std::string>("gt7:loop"));
  pk::clear_track_pack_cache();
}

}  // namespace
