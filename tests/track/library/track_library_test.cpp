/*
 * Covers the library of learned tracks: file names, loading, editing, saving, importing and
 * linking to pack layouts. Most tests load a library from a temporary folder, change it, then
 * parse the written file again to check that disk and memory agree. A library without a folder
 * works on its list alone. Edits change the list even when the save fails; the error text is held
 * until it is taken or logged. Pack links depend on geometry, so the tests use circles that do or
 * do not match the pack's loop.
 */
#include "track/library/track_library.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "log/log.h"
#include "support/paths.h"
#include "track/library/library_builders.h"
#include "track/pack/pack_geometry.h"

namespace model = varnell_core::model;

namespace lib = varnell_core::track::library;
namespace geo = varnell_core::track::geometry;
namespace pk = varnell_core::track::pack;
namespace vlog = varnell_core::log;
using varnell_core::model::GameId;
using varnell_test::read_file;
using varnell_test::TempDir;
using varnell_test::write_file;
using varnell_test::library::file_text;
using varnell_test::library::loop_record;

namespace {

// The log target by which captured warnings are filtered, so that other modules' messages do not
// count.
constexpr std::string_view kTarget = "varnell_core::track::library";

std::vector<std::string> ids_of(const lib::TrackLibrary& library) {
  std::vector<std::string> ids;
  for (const auto& t : library.tracks()) ids.push_back(t.id);
  return ids;
}

geo::TrackRecord stored(const std::filesystem::path& file) {
  return geo::track_from_json(read_file(file)).value();
}

// One loop that matches loop_record's default radius. Its own name lets a test tell whether a
// track took the layout's identity.
std::shared_ptr<const pk::LoadedPack> test_ring_pack() {
  auto layout = varnell_test::pack::loop_track("gt7:loop", 400);
  layout.name = "Test Ring";
  layout.layout = "Full Course";
  return std::make_shared<const pk::LoadedPack>(
      pk::build_pack_geometry(varnell_test::pack::pack_of({layout})));
}

TEST(TrackLibraryFiles, FoldersPerGameAndSanitisedFileNames) {
  // Gt7 uses the plain "tracks" folder; the other games tested add their own suffix.
  EXPECT_EQ(lib::learned_track_dir("/d", GameId::Gt7), std::filesystem::path("/d/tracks"));
  EXPECT_EQ(lib::learned_track_dir("/d", GameId::Acc), std::filesystem::path("/d/tracks-acc"));
  EXPECT_EQ(lib::learned_track_dir("/d", GameId::IRacing),
            std::filesystem::path("/d/tracks-iracing"));
  EXPECT_EQ(lib::track_file_name("a/b:c"), "abc.json");
  // Dots, spaces and both kinds of slash are dropped, not replaced, so the result has no path
  // part: "../x y\Z-9" becomes "xyZ-9".
  EXPECT_EQ(lib::track_file_name("../x y\\Z-9"), "xyZ-9.json");
  // Without a folder there is no path to give.
  EXPECT_FALSE(lib::TrackLibrary().track_file_path("a"));
}

TEST(TrackLibraryFiles, TrackIsStoredUnderItsSanitisedIdThroughATemporaryFile) {
  TempDir dir;
  auto library = lib::load_track_library(dir / "tracks");
  library.upsert_track(loop_record("a/b:c"));
  EXPECT_TRUE(library.take_save_errors().empty());
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir / "tracks"))
    names.push_back(e.path().filename().string());
  // Comparing the whole listing also shows that no temporary file is left behind.
  EXPECT_EQ(names, (std::vector<std::string>{"abc.json"}));
  // The record keeps the full id; only the file name is reduced.
  EXPECT_EQ(stored(dir / "tracks" / "abc.json").id, "a/b:c");
}

// A hostile local user plants a link at a learned track's old temporary name or at the
// file itself: the file it points to stays as it was, the save succeeds and the track file
// ends as our own regular file.
TEST(TrackLibraryFiles, PlantedLinksAreNeverWrittenThrough) {
  struct Case {
    const char* planted;
    bool symbolic;
  };
  const Case cases[] = {
      {"abc.json.tmp", true}, {"abc.json.tmp", false}, {"abc.json", true}, {"abc.json", false}};
  for (const auto& c : cases) {
    TempDir dir;
    write_file(dir / "outside.json", "someone else's file");
    // Loading comes first because it creates the "tracks" folder in which the link is planted.
    auto library = lib::load_track_library(dir / "tracks");
    if (c.symbolic)
      std::filesystem::create_symlink(dir / "outside.json", dir / "tracks" / c.planted);
    else
      std::filesystem::create_hard_link(dir / "outside.json", dir / "tracks" / c.planted);
    ASSERT_TRUE(library.save_track(loop_record("abc"))) << c.planted;
    // A hard link shares its content with outside.json, so writing "abc.json" in place would
    // change both; the save has to put a new file at that name.
    EXPECT_EQ(read_file(dir / "outside.json"), "someone else's file") << c.planted;
    // symlink_status does not follow links. Plain status would report the target's type and hide a
    // link that was still there.
    EXPECT_EQ(std::filesystem::symlink_status(dir / "tracks" / "abc.json").type(),
              std::filesystem::file_type::regular)
        << c.planted;
    EXPECT_EQ(stored(dir / "tracks" / "abc.json").id, "abc") << c.planted;
  }
}

TEST(TrackLibraryLoad, OnlyValidJsonFilesLoadAndABrokenOneIsSkippedWithOneWarning) {
  TempDir dir;
  const auto folder = dir / "tracks";
  std::filesystem::create_directories(folder);
  // Written before "early", so the expected order must come from the creation times.
  write_file(folder / "late.json", file_text(loop_record("late", 3000)));
  write_file(folder / "early.json", file_text(loop_record("early", 1000)));
  // The next four files hold valid tracks and are passed over for their names alone, without a
  // warning. The extension must be exactly ".json" in lower case, and a file named just ".json"
  // has no extension by the filesystem library's rules.
  write_file(folder / "left.json.tmp", file_text(loop_record("tmp")));
  write_file(folder / "notes.txt", file_text(loop_record("txt")));
  write_file(folder / "UPPER.JSON", file_text(loop_record("upper")));
  write_file(folder / ".json", file_text(loop_record("dot")));
  write_file(folder / "broken.json", "{\"schemaVersion\": 1,");
  auto few = loop_record("few");
  // Well-formed JSON with too few points is refused just like broken JSON.
  few.points.resize(5);
  write_file(folder / "few.json", file_text(few));

  // The capture has to exist before the load, which is when the warnings are logged.
  vlog::Capture capture;
  const auto library = lib::load_track_library(folder);
  EXPECT_EQ(ids_of(library), (std::vector<std::string>{"early", "late"}));
  auto warnings = capture.messages(kTarget, vlog::Level::Warn);
  // Folder iteration has no defined order, so the warnings are sorted before they are compared.
  std::sort(warnings.begin(), warnings.end());
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "skipping invalid track file " + (folder / "broken.json").string(),
                          "skipping invalid track file " + (folder / "few.json").string()}));
  EXPECT_EQ(library.folder(), folder);
  EXPECT_EQ(library.pack(), nullptr);
}

TEST(TrackLibraryLoad, EqualCreationTimesKeepTheFolderOrderAndAMissingFolderIsMade) {
  TempDir dir;
  const auto folder = dir / "a" / "tracks-f1";
  std::filesystem::create_directories(folder);
  for (const char* id : {"t1", "t2", "t3", "t4"})
    write_file(folder / (std::string(id) + ".json"), file_text(loop_record(id, 5)));
  write_file(folder / "first.json", file_text(loop_record("first", 1)));
  // Tracks created at the same time must stay in the order the folder lists them. That order is
  // unspecified, so it is read from the folder itself; "first", with its earlier time, goes ahead.
  std::vector<std::string> folder_order = {"first"};
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().stem() != "first") folder_order.push_back(e.path().stem().string());
  EXPECT_EQ(ids_of(lib::load_track_library(folder)), folder_order);

  EXPECT_TRUE(lib::load_track_library(dir / "new" / "tracks").tracks().empty());
  EXPECT_TRUE(std::filesystem::is_directory(dir / "new" / "tracks"));
}

TEST(TrackLibrarySectors, BoundariesAreCleanedSortedThinnedAndCutTo32) {
  struct Case {
    std::vector<double> in;
    std::vector<double> out;
  };
  std::vector<double> many;
  // Forty values from 1/41 to 40/41, all inside the range and about 0.024 apart, so only the limit
  // of 32 removes any of them.
  for (int i = 1; i <= 40; ++i) many.push_back(i / 41.0);
  // In the first case 1.0 and -0.1 fall outside the open range 0 to 1, and sorting leaves 0.2,
  // 0.5, 0.50005, 0.8. The third lies only 0.00005 after 0.5 and is dropped. A gap of 0.00011 is
  // kept in the third case, so the smallest allowed gap lies between the two. Zero and NaN are
  // dropped as well, and the limit keeps the lowest 32 values.
  const Case cases[] = {
      {{0.5, 0.2, 0.50005, 1.0, -0.1, 0.8}, {0.2, 0.5, 0.8}},
      {{0.0, std::numeric_limits<double>::quiet_NaN(), 0.3}, {0.3}},
      {{0.3, 0.30011}, {0.3, 0.30011}},
      {{}, {}},
      {many, std::vector<double>(many.begin(), many.begin() + 32)},
  };
  for (const auto& c : cases) EXPECT_EQ(lib::normalize_sector_boundaries(c.in), c.out);

  TempDir dir;
  auto library = lib::load_track_library(dir.path());
  library.upsert_track(loop_record("t"));
  EXPECT_TRUE(library.set_track_sectors("t", {0.5, 0.2, 0.50005, 1.0, -0.1, 0.8}));
  EXPECT_EQ(stored(dir / "t.json").sectors, (std::vector<double>{0.2, 0.5, 0.8}));
  EXPECT_TRUE(library.set_track_sectors("t", many));
  // Reading the folder again checks that the loader accepts a file with the full 32 boundaries.
  EXPECT_EQ(lib::load_track_library(dir.path()).tracks().at(0).sectors.size(), 32u);  // still loads
  EXPECT_FALSE(library.set_track_sectors("nope", {0.5}));
}

TEST(TrackLibraryEdit, RenameTrimsAndCutsNamesAndSavesThem) {
  TempDir dir;
  auto library = lib::load_track_library(dir.path());
  library.upsert_track(loop_record("t"));
  // Spaces and tabs go from both ends, while an empty result is allowed for the layout, as the
  // blank one below shows.
  EXPECT_TRUE(library.rename_track("t", "  Fuji \t", " GP "));
  EXPECT_EQ(stored(dir / "t.json").name, "Fuji");
  EXPECT_EQ(stored(dir / "t.json").layout, "GP");
  // The name of 100 characters is cut to 80.
  EXPECT_TRUE(library.rename_track("t", std::string(100, 'n'), "   "));
  EXPECT_EQ(library.find_track("t")->name, std::string(80, 'n'));
  EXPECT_EQ(stored(dir / "t.json").layout, "");
  EXPECT_FALSE(library.rename_track("x", "a", "b"));
}

TEST(TrackLibraryEdit, DuplicateAddsACopyUnderTheNewIdInItsOwnFile) {
  TempDir dir;
  auto library = lib::load_track_library(dir.path());
  // These fields are filled so that the comparison shows the copy carries them over.
  auto original = loop_record("orig");
  original.sectors = {0.5};
  original.catalogId = "gt7:x";
  original.gameTrack = "fuji";
  library.upsert_track(original);
  const auto copy = library.duplicate_track("orig", "dup-1");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->name, "Unknown Track (copy)");
  // Only the id and the name may differ from the original; sectors, link and game track stay.
  auto expected = original;
  expected.id = "dup-1";
  expected.name = "Unknown Track (copy)";
  EXPECT_EQ(*copy, expected);
  EXPECT_EQ(ids_of(library), (std::vector<std::string>{"orig", "dup-1"}));
  EXPECT_EQ(stored(dir / "dup-1.json"), expected);
  EXPECT_EQ(stored(dir / "orig.json"), original);
  EXPECT_FALSE(library.duplicate_track("none", "dup-2"));
}

TEST(TrackLibraryEdit, DeleteRemovesEveryEntryAndTheFileEvenOfAnUnlistedId) {
  TempDir dir;
  auto library = lib::load_track_library(dir.path());
  library.upsert_track(loop_record("a"));
  write_file(dir / "ghost.json", "not a track");
  // The result says whether the id was in the list. The file goes either way, and its content is
  // not looked at.
  EXPECT_FALSE(library.delete_track("ghost"));
  EXPECT_FALSE(std::filesystem::exists(dir / "ghost.json"));
  EXPECT_TRUE(library.delete_track("a"));
  EXPECT_TRUE(library.tracks().empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "a.json"));
}

TEST(TrackLibraryEdit, WithoutAFolderTracksLiveInTheListOnly) {
  lib::TrackLibrary library;
  library.upsert_track(loop_record("a"));
  EXPECT_TRUE(library.rename_track("a", "Named", ""));
  EXPECT_EQ(library.find_track("a")->name, "Named");
  // No folder means that no save is tried, so there is no error to collect.
  EXPECT_TRUE(library.take_save_errors().empty());
}

// Mended fault: a failed save was dropped silently. It is now kept for the caller, while the
// in-memory list still changes.
TEST(TrackLibrarySave, AFailedSaveIsReportedAndTheListStillChanges) {
  TempDir dir;
  auto library = lib::load_track_library(dir.path());
  std::filesystem::create_directory(dir / "a.json");  // the rename onto it fails
  // save_track hands its error straight to the caller and does not add it to the collected ones.
  const auto saved = library.save_track(loop_record("a"));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), std::error_code(EISDIR, std::generic_category()).message());

  library.upsert_track(loop_record("a"));
  EXPECT_EQ(ids_of(library), (std::vector<std::string>{"a"}));
  library.rename_track("a", "New", "");
  // Two entries: one from upsert_track and one from rename_track. The direct save_track failure
  // above is not among them.
  EXPECT_EQ(library.take_save_errors(), (std::vector<std::string>(2, saved.error())));
  EXPECT_TRUE(library.take_save_errors().empty());

  // The earlier errors have been taken, so this makes one new failure for log_save_errors to
  // report.
  library.rename_track("a", "Again", "");
  vlog::Capture capture;
  library.log_save_errors();
  EXPECT_EQ(capture.messages(kTarget, vlog::Level::Warn),
            (std::vector<std::string>{"could not save a track file: " + saved.error()}));
}

TEST(TrackLibraryImport, TheSizeLimitIsCheckedBeforeParsing) {
  lib::TrackLibrary library;
  std::string at_limit = file_text(loop_record("x"));
  // Trailing spaces are valid JSON whitespace, so the text still parses at exactly the limit.
  at_limit.resize(geo::kMaxTrackFileBytes, ' ');
  EXPECT_TRUE(library.import_track_file(at_limit, "id-1"));
  const std::string over(geo::kMaxTrackFileBytes + 1, '{');  // would not even parse
  // The size message, not a parse error, shows which check comes first.
  const auto refused = library.import_track_file(over, "id-2");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "track file is too large");
}

TEST(TrackLibraryImport, ImportedTracksAreCleanedAndStoredUnderTheNewId) {
  TempDir dir;
  auto library = lib::load_track_library(dir.path());
  auto file = loop_record("foreign");
  // A wrong length on purpose: import works it out again from the points instead of trusting the
  // file.
  file.lengthM = 5;
  file.source = "pack";
  file.catalogId = "gt7:old";
  // Import cuts to 80 characters without trimming, so the "x" at position 100 is lost and 80
  // spaces remain. rename_track, by contrast, trims.
  file.name = std::string(99, ' ') + "x";
  file.layout = "Layout";
  file.sectors = {0.25};
  file.surfaceLaps = 3;
  const auto imported = library.import_track_file(file_text(file), "new-id");
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_EQ(imported->id, "new-id");
  EXPECT_NEAR(imported->lengthM, geo::track_line_lengths(file.points).total_length(), 1e-9);
  EXPECT_EQ(imported->source, "telemetry");
  EXPECT_FALSE(imported->catalogId);  // no pack: no link
  EXPECT_EQ(imported->name, std::string(80, ' '));
  EXPECT_EQ(imported->sectors, file.sectors);
  EXPECT_EQ(imported->surfaceLaps, 3u);
  // The creation time comes from the file, so an imported track keeps its age and is not dated to
  // the import.
  EXPECT_EQ(imported->created, file.created);
  EXPECT_EQ(stored(dir / "new-id.json"), *imported);
}

TEST(TrackLibraryImport, FaultsHaveTheirTexts) {
  lib::TrackLibrary library;
  auto few = loop_record("few");
  // Parses as a record but is refused by the check on the number of points, so the text differs
  // from that of a parse error.
  few.points.resize(4);
  auto flat = loop_record("flat");
  flat.points.assign(12, {5, 5});  // valid as read, but its recomputed length is 0
  struct Case {
    std::string bytes;
    std::string error;
  };
  // Each expected text is only a prefix. Parser errors go on with a position, which is checked
  // separately below.
  const Case cases[] = {
      {"{\"schemaVersion\": 1,\n  \"id\": 5}", "invalid track file: invalid type: integer `5`"},
      {"", "invalid track file: "},
      {file_text(few), "track has too few points"},
      {file_text(flat), "invalid track length"},
  };
  for (const auto& c : cases) {
    const auto imported = library.import_track_file(c.bytes, "id");
    ASSERT_FALSE(imported) << c.bytes;
    EXPECT_TRUE(imported.error().starts_with(c.error)) << imported.error();
  }
  EXPECT_NE(library.import_track_file("{\"id\": 5}", "id").error().find(" at line 1 column "),
            std::string::npos);
  // None of the refused imports may leave an entry in the list.
  EXPECT_TRUE(library.tracks().empty());
}

TEST(TrackLibraryPack, ImportAndRelinkTakeTheMatchingLayout) {
  TempDir dir;
  auto library = lib::load_track_library(dir.path());
  auto named = loop_record("named", 1);
  named.name = "My Ring";
  auto linked = loop_record("linked", 2);
  linked.catalogId = "gt7:elsewhere";
  // Three times the pack loop's radius, so this track must not match.
  const auto far = loop_record("far", 3, 300);
  for (const auto& t : {named, linked, far}) library.upsert_track(t);

  // Relinking with no pack leaves the tracks as they are.
  library.relink_library_to_packs(nullptr);
  EXPECT_EQ(library.tracks().at(0), named);

  library.relink_library_to_packs(test_ring_pack());
  EXPECT_EQ(library.find_track("named")->catalogId, std::optional<std::string>("gt7:loop"));
  EXPECT_EQ(library.find_track("named")->name, "My Ring");  // named tracks keep their name
  // An existing link is kept even though this pack has no such entry and the circle would match
  // "gt7:loop".
  EXPECT_EQ(library.find_track("linked")->catalogId, linked.catalogId);
  EXPECT_FALSE(library.find_track("far")->catalogId);
  // A relink also saves the changed track, so the link is there after the next load.
  EXPECT_EQ(stored(dir / "named.json").catalogId, std::optional<std::string>("gt7:loop"));
  EXPECT_EQ(ids_of(library), (std::vector<std::string>{"named", "linked", "far"}));

  auto file = loop_record("foreign");
  // Unlike a link already in the library, one that arrives in an imported file is discarded and
  // matched afresh against the current pack.
  file.catalogId = "gt7:stale";
  const auto imported = library.import_track_file(file_text(file), "imp");
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_EQ(imported->catalogId, std::optional<std::string>("gt7:loop"));
  EXPECT_EQ(imported->name, "Test Ring");  // an unnamed track takes the layout's identity
  EXPECT_EQ(imported->layout, "Full Course");

  // Already linked to that entry: no change to report.
  EXPECT_FALSE(library.link_track_to_pack(*imported));
}

}  // namespace
