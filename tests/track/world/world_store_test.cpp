/*
 * Checks how the stored world document, the built-in circuits and the cache together decide what
 * load_world_pack returns, and how refresh_world_tracks replaces that document. Tests put a file
 * in a temporary directory, either directly or through a refresh, then load and look at the build
 * label and the circuit ids. An empty label marks the built-in set, so a stored document carries a
 * label of its own. The cache is shared by the whole process and holds one directory, so a file
 * changed behind it shows up only after a clear, a refresh or a load from elsewhere.
 */
#include "track/world/world_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "codec/gzip.h"
#include "support/circuit_csv.h"
#include "support/paths.h"
#include "track/world/builtin_world.h"
#include "track/world/world_circuits.h"

namespace varnell_core::track::world {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;
using varnell_test::circle_csv;
using varnell_test::TempDir;

// The racetrack database's 25 files as kept in the repository, in ascending key order.
Files real_circuit_files() {
  // Each key serves both as the name handed to the conversion and as the CSV file's base name. The
  // order follows circuit_keys(), which the test of the real circuits relies on when it compares
  // by index.
  Files files;
  for (const auto& key : circuit_keys())
    files.emplace_back(
        std::string(key.key),
        varnell_test::read_file(varnell_test::source_dir() / "data/racetrack-database/tracks" /
                                (std::string(key.key) + ".csv")));
  return files;
}

// Stores a document without going through a refresh, so tests can plant content that a refresh
// would not produce. It leaves the cache alone: write before the directory is first loaded, or
// clear the cache afterwards.
void write_gz(const std::filesystem::path& path, const std::string& json) {
  const auto gz = codec::gzip_compress(
      std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()), 9);
  std::filesystem::create_directories(path.parent_path());
  varnell_test::write_file(path, std::string(gz->begin(), gz->end()));
}

std::vector<std::string> ids_of(const WorldPack& set) {
  std::vector<std::string> ids;
  for (const auto& t : set.tracks) ids.push_back(t.id);
  return ids;
}

TEST(BuiltinWorldTracks, AreTheRacetrackDatabaseThroughTheRefreshConversion) {
  // Fails when data/world/builtin-world.json.gz and its generated source are stale:
  // regenerate with scripts/gen_world.sh.
  const auto expected = build_world_pack(real_circuit_files(), "");
  // The empty label matches the one the built-in set is served with.
  ASSERT_TRUE(expected);
  const auto& builtin = builtin_world_tracks();
  ASSERT_EQ(builtin.size(), 25u);
  EXPECT_TRUE(builtin == expected->tracks);
  EXPECT_TRUE(std::all_of(builtin.begin(), builtin.end(), [](const auto& t) { return t.closed; }));
  EXPECT_EQ(builtin.front().id, "rcd:Austin");
  // Equal addresses show that repeated calls return the same vector, not a fresh copy.
  EXPECT_EQ(&builtin, &builtin_world_tracks());

  const std::string committed =
      varnell_test::read_file(varnell_test::source_dir() / "data/world/builtin-world.json.gz");
  const auto embedded = embedded_world_document();
  // With both end iterators given, std::equal also compares the lengths, so a cut-off array fails.
  // The cast matters where char is signed: byte 0x8b would be -117 there and would not equal 139.
  EXPECT_TRUE(std::equal(committed.begin(), committed.end(), embedded.begin(), embedded.end(),
                         [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
      << "core/track/world/generated/builtin_world.cpp differs from "
         "data/world/builtin-world.json.gz";
}

TEST(LoadWorldPack, WithoutAStoredDocumentServesTheBuiltInCircuits) {
  TempDir dir;
  const auto set = load_world_pack(dir.path());
  ASSERT_TRUE(set);
  EXPECT_EQ(set->format, "orvane-world-tracks");
  EXPECT_EQ(set->version, 1u);
  EXPECT_EQ(set->built, "");
  EXPECT_EQ(set->tracks, builtin_world_tracks());
}

TEST(LoadWorldPack, AnUnusableStoredDocumentCountsAsNone) {
  // The shared tail starts with a comma and closes the object, so a case supplies only the opening
  // fields. If such a document were accepted, its label "x" and its circuit would show up in the
  // result.
  const std::string tracks =
      R"(,"built":"x","tracks":[{"id":"rcd:Own","name":"Own","closed":true,"center":[],"left":[],"right":[]}]})";
  struct Case {
    const char* what;
    std::string json;
  };
  const Case cases[] = {
      {"pack format", R"({"format":"orvane-track-pack","version":1)" + tracks},
      {"version 2", R"({"format":"orvane-world-tracks","version":2)" + tracks},
      {"broken JSON", R"({"format":"orvane-world-tracks","version":1)"},
  };
  for (const auto& c : cases) {
    // A new directory for each case keeps the set cached for the one before from answering.
    TempDir dir;
    write_gz(world_pack_path(dir.path()), c.json);
    const auto set = load_world_pack(dir.path());
    ASSERT_TRUE(set) << c.what;
    EXPECT_EQ(set->built, "") << c.what;
    EXPECT_EQ(set->tracks, builtin_world_tracks()) << c.what;
  }
  TempDir dir;
  std::filesystem::create_directories(world_pack_path(dir.path()).parent_path());
  varnell_test::write_file(world_pack_path(dir.path()), "no gzip");
  EXPECT_EQ(load_world_pack(dir.path())->tracks.size(), 25u);
}

TEST(LoadWorldPack, AStoredFileOver64MiBIsNotRead) {
  TempDir dir;
  const auto path = world_pack_path(dir.path());
  write_gz(path, R"({"format":"orvane-world-tracks","version":1,"built":"big","tracks":[]})");
  // A valid stream with a sparse tail: only the size refuses it.
  std::filesystem::resize_file(path, kMaxWorldDocumentBytes + 1);
  // The fallback's empty label shows that "big" was not read.
  EXPECT_EQ(load_world_pack(dir.path())->built, "");
  // The short stream fits well within 200 bytes, so shrinking the file leaves it whole, followed
  // by zeros that the reader must tolerate.
  std::filesystem::resize_file(path, 200);
  // The load above cached the fallback for this directory, and without a clear it would be
  // returned again.
  clear_world_cache();
  EXPECT_EQ(load_world_pack(dir.path())->built, "big");
}

TEST(LoadWorldPack, StoredCircuitsComeFirstAndReplaceBuiltInsOfTheSameId) {
  TempDir dir;
  write_gz(world_pack_path(dir.path()),
           R"({"format":"orvane-world-tracks","version":1,"built":"s","tracks":[)"
           R"({"id":"rcd:Spa","name":"Mine","closed":true,"center":[],"left":[],"right":[]},)"
           R"({"id":"own","name":"Own","closed":false,"center":[],"left":[],"right":[]}]})");
  const auto set = load_world_pack(dir.path());
  ASSERT_TRUE(set);
  EXPECT_EQ(set->built, "s");
  const auto ids = ids_of(*set);
  // Two stored circuits plus 25 built-ins less the replaced Spa: 2 + 24 = 26. "own" matches no
  // built-in id and so replaces nothing.
  ASSERT_EQ(ids.size(), 2u + 24u);
  EXPECT_EQ(ids[0], "rcd:Spa");
  EXPECT_EQ(set->tracks[0].name, "Mine");
  EXPECT_EQ(ids[1], "own");
  EXPECT_EQ(ids[2], "rcd:Austin");
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "rcd:Spa"), 1);
}

TEST(LoadWorldPack, CachesOneDirectory) {
  TempDir first, second;
  const auto a = load_world_pack(first.path());
  // This compares handles to the set, not its contents: the same object must come back.
  EXPECT_EQ(load_world_pack(first.path()), a);
  EXPECT_EQ(load_world_pack(first.path() / "."), load_world_pack(first.path() / "."));
  // Another directory replaces the slot; the first is then read afresh.
  const auto b = load_world_pack(second.path());
  // Both directories hold no document and so have equal circuits; the handles differ because each
  // load built its own set.
  EXPECT_NE(b, a);
  // No clear is needed here, since the cache now holds the second directory.
  write_gz(world_pack_path(first.path()),
           R"({"format":"orvane-world-tracks","version":1,"built":"later","tracks":[]})");
  const auto again = load_world_pack(first.path());
  EXPECT_NE(again, a);
  EXPECT_EQ(again->built, "later");
  EXPECT_EQ(a->built, "");  // a holder keeps its set
  clear_world_cache();
  // The file has not changed, so a different handle can only come from reading it again.
  EXPECT_NE(load_world_pack(first.path()), again);
}

TEST(RefreshWorldTracks, WritesTheDocumentAndEmptiesTheCache) {
  TempDir dir;
  const auto before = load_world_pack(dir.path());
  const Files files = {
      {"Austin", circle_csv()}, {"austin", circle_csv()}, {"Monza", circle_csv(80)}};
  const auto written = refresh_world_tracks(dir.path(), files, "2026-11-01");
  ASSERT_TRUE(written) << written.error();
  // Three files go in but two are written: keys are case-sensitive, so "austin" matches no circuit
  // and is skipped without failing the rest.
  EXPECT_EQ(*written, 2u);
  const auto path = world_pack_path(dir.path());
  EXPECT_EQ(path.filename(), "world.json.gz");
  // The temporary name must be gone once the refresh has succeeded.
  EXPECT_FALSE(std::filesystem::exists(path.parent_path() / "world.json.gz.tmp"));

  const std::string stored = varnell_test::read_file(path);
  const auto pack = decode_world_pack_gz(
      std::span(reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size()));
  ASSERT_TRUE(pack) << pack.error();
  EXPECT_EQ(*pack, *build_world_pack(files, "2026-11-01"));

  const auto after = load_world_pack(dir.path());
  // No clear_world_cache() comes before this load, so the refresh itself must have dropped the old
  // set.
  ASSERT_NE(after, before);
  EXPECT_EQ(after->built, "2026-11-01");
  const auto ids = ids_of(*after);
  // Two stored circuits replace two built-ins: 2 + 23 = 25. The remaining built-ins keep their
  // order, so with Austin moved to the front BrandsHatch comes next.
  ASSERT_EQ(ids.size(), 25u);
  EXPECT_EQ(ids[0], "rcd:Austin");
  EXPECT_EQ(ids[1], "rcd:Monza");
  EXPECT_EQ(ids[2], "rcd:BrandsHatch");
}

TEST(RefreshWorldTracks, NothingReadableWritesNothing) {
  TempDir dir;
  const Files previous = {{"Spa", circle_csv()}};
  ASSERT_TRUE(refresh_world_tracks(dir.path(), previous, "old"));
  const std::string before = varnell_test::read_file(world_pack_path(dir.path()));
  const auto loaded = load_world_pack(dir.path());
  // The cases are no files at all, only names that match no circuit, and a known name whose single
  // row is not enough for a circuit.
  for (const Files& files : {Files{}, Files{{"austin", circle_csv()}, {"Nowhere", circle_csv()}},
                             Files{{"Monza", "1,2,3,4\n"}}}) {
    const auto result = refresh_world_tracks(dir.path(), files, "new");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "no circuit could be read");
  }
  EXPECT_EQ(varnell_test::read_file(world_pack_path(dir.path())), before);
  // The same handle as before: a refusal must leave the cache as well as the file untouched.
  EXPECT_EQ(load_world_pack(dir.path()), loaded);
}

TEST(RefreshWorldTracks, AFileErrorKeepsTheCache) {
  TempDir dir;
  // A plain file under this name keeps the folder from being created, so the refresh fails at the
  // file system although its circuit is readable.
  varnell_test::write_file(dir / "track-packs", "a file where the folder belongs");
  const auto loaded = load_world_pack(dir.path());
  const auto result = refresh_world_tracks(dir.path(), Files{{"Spa", circle_csv()}}, "x");
  ASSERT_FALSE(result);
  EXPECT_FALSE(result.error().empty());
  // Tells a file error apart from a failed conversion, which has this fixed message.
  EXPECT_NE(result.error(), "no circuit could be read");
  EXPECT_EQ(load_world_pack(dir.path()), loaded);
}

TEST(RefreshWorldTracks, TheTwentyFiveRealCircuits) {
  TempDir dir;
  const auto written = refresh_world_tracks(dir.path(), real_circuit_files(), "2026-11-01");
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, 25u);
  const auto set = load_world_pack(dir.path());
  ASSERT_TRUE(set);
  EXPECT_EQ(set->built, "2026-11-01");
  // All 25 built-ins are replaced by stored circuits of the same id, so none is appended.
  ASSERT_EQ(set->tracks.size(), 25u);
  for (std::size_t i = 0; i < 25; ++i) {
    const auto& t = set->tracks[i];
    EXPECT_EQ(t.id, "rcd:" + std::string(circuit_keys()[i].key));
    EXPECT_EQ(t.name, circuit_keys()[i].name);
    EXPECT_TRUE(t.closed) << t.id;
    EXPECT_GE(t.center.size(), 400u) << t.id;
    EXPECT_EQ(t.left.size(), t.center.size()) << t.id;
  }
}

// A hostile local user plants a link at the document's old temporary name or at the document
// itself: the file it points to stays as it was, and the document ends as our own file.
TEST(WorldRefresh, PlantedLinksAreNeverWrittenThrough) {
  struct Case {
    const char* planted;
    bool symbolic;
  };
  // Covers the temporary name and the final name, each once as a symbolic and once as a hard link.
  const Case cases[] = {{"world.json.gz.tmp", true},
                        {"world.json.gz.tmp", false},
                        {"world.json.gz", true},
                        {"world.json.gz", false}};
  for (const auto& c : cases) {
    TempDir dir;
    clear_world_cache();
    varnell_test::write_file(dir / "outside", "someone else's file");
    std::filesystem::create_directories(dir / "track-packs");
    if (c.symbolic)
      std::filesystem::create_symlink(dir / "outside", dir / "track-packs" / c.planted);
    else
      std::filesystem::create_hard_link(dir / "outside", dir / "track-packs" / c.planted);
    ASSERT_TRUE(refresh_world_tracks(dir.path(), Files{{"Spa", circle_csv()}}, "new")) << c.planted;
    // A hard link shares its data with the outside file, so writing in place through either kind
    // of link would change this text.
    EXPECT_EQ(varnell_test::read_file(dir / "outside"), "someone else's file") << c.planted;
    // symlink_status does not follow links, so a symbolic link left in place would be reported as
    // a link, not as a regular file.
    EXPECT_EQ(std::filesystem::symlink_status(world_pack_path(dir.path())).type(),
              std::filesystem::file_type::regular)
        << c.planted;
    EXPECT_EQ(load_world_pack(dir.path())->built, "new") << c.planted;
  }
}

// Mended fault: a stored document that did not read was replaced without a trace. It is now
// kept beside the new one.
TEST(WorldRefresh, AnUnreadableStoredDocumentIsKeptAside) {
  TempDir dir;
  clear_world_cache();
  varnell_test::write_file(world_pack_path(dir.path()), "not gzip");
  // Nothing was loaded beforehand, so the refresh itself has to notice that the stored document
  // does not read.
  ASSERT_TRUE(refresh_world_tracks(dir.path(), Files{{"Spa", circle_csv()}}, "new"));
  std::vector<std::string> aside;
  for (const auto& e : std::filesystem::directory_iterator(dir / "track-packs"))
    if (e.path().filename().string().starts_with("world.json.gz.unreadable-"))
      aside.push_back(varnell_test::read_file(e.path()));
  // Exactly one file is set aside, with the old bytes unchanged. Only the start of its name is
  // fixed, so the ending may vary.
  EXPECT_EQ(aside, std::vector<std::string>{"not gzip"});
  clear_world_cache();
}

}  // namespace
}  // namespace varnell_core::track::world
