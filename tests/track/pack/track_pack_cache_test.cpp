/*
 * Checks how a game's pack is found, merged and kept in the process-wide cache. Each test writes a
 * gzip file into a temporary data folder, then loads through load_track_pack or
 * track_pack_summary, which lay the stored pack over the built-in one. The cache is keyed by game
 * and folder and does not notice a changed file, so a test that rewrites one has to clear the
 * cache to see the new content.
 */
#include "track/pack/track_pack_cache.h"

#include <gtest/gtest.h>

#include <fstream>

#include "json/json.h"
#include "support/paths.h"
#include "track/pack/builtin_pack.h"
#include "track/pack/pack_builders.h"

namespace pk = varnell_core::track::pack;
using varnell_test::TempDir;
using varnell_test::pack::loop_track;
using varnell_test::pack::pack_of;
using varnell_test::pack::reverse_of;
using varnell_test::pack::with_edges;

namespace {

// The cache is process-wide: every test starts from an empty one.
class TrackPackCache : public ::testing::Test {
 protected:
  void SetUp() override { pk::clear_track_pack_cache(); }
  // Clearing afterwards as well keeps packs of deleted temporary folders from staying behind for
  // other tests in the process.
  void TearDown() override { pk::clear_track_pack_cache(); }

  // Writes the file only and leaves the cache alone, which the sharing test relies on. The string
  // is built from a range because the compressed bytes may contain zeros.
  static void store(const std::filesystem::path& data_dir, const pk::TrackPack& pack,
                    const std::string& game = "gt7") {
    const auto bytes = pk::encode_track_pack_gz(pack).value();
    varnell_test::write_file(pk::track_pack_path(data_dir, game),
                             std::string(bytes.begin(), bytes.end()));
  }

  // Two surveyed loops, one plain loop, a surveyed loop's reverse and a short layout.
  static pk::TrackPack stored_pack() {
    return pack_of({with_edges(loop_track("gt7:a", 40), "2026-09-01"),
                    with_edges(loop_track("gt7:b", 40), "2026-09-01"), loop_track("gt7:c", 40),
                    reverse_of("gt7:ra", "gt7:a"), loop_track("gt7:short", 9)},
                   "gt7", "2026-11-20");
  }
};

TEST_F(TrackPackCache, PackFileLivesInTrackPacks) {
  EXPECT_EQ(pk::track_pack_path("/data", "gt7"),
            std::filesystem::path("/data/track-packs/gt7.json.gz"));
}

TEST_F(TrackPackCache, BuiltInPackAloneAnswersItsEmptySummary) {
  TempDir dir;
  const auto info = pk::track_pack_summary("gt7", dir.path());
  ASSERT_TRUE(info);
  EXPECT_EQ(*info, (pk::TrackPackInfo{"gt7", "2026-12-15", 0, 0}));
  // The keys come out in alphabetical order, not in the order of the struct's fields.
  EXPECT_EQ(pk::track_pack_info_value(info).dump(),
            R"({"built":"2026-12-15","game":"gt7","layouts":0,"surveyed":0})");
  EXPECT_TRUE(pk::track_pack_info_value(std::nullopt).is_null());
  // Without a data folder the built-in pack still answers.
  ASSERT_TRUE(pk::track_pack_summary("gt7", std::nullopt));
}

// The summary shows 2026-12-15 because the built-in stamp is later than the stored pack's
// 2026-11-20, and the merge keeps the later one.
TEST_F(TrackPackCache, StoredPackIsMergedOntoTheBuiltInOne) {
  TempDir dir;
  store(dir.path(), stored_pack());
  const auto info = pk::track_pack_summary("gt7", dir.path());
  ASSERT_TRUE(info);
  // a, b, c and the derived reverse of a; the 9-point layout is left out. Surveyed: a, b, ra.
  EXPECT_EQ(*info, (pk::TrackPackInfo{"gt7", "2026-12-15", 4, 3}));
  const auto pack = pk::load_track_pack("gt7", dir.path());
  EXPECT_EQ(pack->tracks.back().id, "gt7:ra");
}

// The stored file is a sound f1 pack, so the null result comes from the missing built-in pack: a
// stored pack is only ever an overlay.
TEST_F(TrackPackCache, GameWithoutBuiltInPackHasNoPackAndItsFileIsNotUsed) {
  TempDir dir;
  store(dir.path(), pack_of({loop_track("f1:a", 40)}, "f1"), "f1");
  EXPECT_EQ(pk::load_track_pack("f1", dir.path()), nullptr);
  EXPECT_FALSE(pk::track_pack_summary("f1", dir.path()));
}

TEST_F(TrackPackCache, StoredFilesThatDoNotFitAreIgnored) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // A readable pack that names f1 but is placed under the gt7 path; the game inside the file must
  // agree with the one asked for.
  const auto other_game =
      pk::encode_track_pack_gz(pack_of({loop_track("gt7:a", 40)}, "f1")).value();
  auto bad_version = pack_of({loop_track("gt7:a", 40)});
  // The writer encodes this version without complaint; it is the loading side that turns it away.
  bad_version.version = 2;
  const auto unsupported = pk::encode_track_pack_gz(bad_version).value();
  const Case cases[] = {
      {"another game", std::string(other_game.begin(), other_game.end())},
      {"another version", std::string(unsupported.begin(), unsupported.end())},
      {"not gzip", "{\"format\":\"orvane-track-pack\"}"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    pk::clear_track_pack_cache();
    TempDir dir;
    varnell_test::write_file(pk::track_pack_path(dir.path(), "gt7"), c.bytes);
    const auto pack = pk::load_track_pack("gt7", dir.path());
    // A bad file must not cost the caller the built-in pack, so the result is never null here,
    // only empty of tracks.
    ASSERT_NE(pack, nullptr) << c.what;
    EXPECT_TRUE(pack->tracks.empty()) << c.what;
    EXPECT_EQ(pack->built, "2026-12-15") << c.what;
  }
}

TEST_F(TrackPackCache, HitsShareOnePackAndAClearLeavesHoldersTheirs) {
  TempDir dir;
  store(dir.path(), stored_pack());
  const auto held = pk::load_track_pack("gt7", dir.path());
  ASSERT_NE(held, nullptr);
  // Compares pointers, not contents: a hit must hand out the same object.
  EXPECT_EQ(pk::load_track_pack("gt7", dir.path()), held);
  // Folders are compared component by component: a doubled separator is the same key.
  const std::filesystem::path doubled =
      dir.path().parent_path().string() + "//" + dir.path().filename().string();
  EXPECT_EQ(pk::load_track_pack("gt7", doubled), held);

  // The file now holds one track, but the next load still answers with the old object, because a
  // hit does not look at the disk.
  store(dir.path(), pack_of({loop_track("gt7:z", 40)}));
  EXPECT_EQ(pk::load_track_pack("gt7", dir.path()), held);  // not before a clear

  pk::clear_track_pack_cache();
  const auto fresh = pk::load_track_pack("gt7", dir.path());
  // The old pack is still held, so its address cannot be reused and the comparison proves a new
  // object.
  ASSERT_NE(fresh, held);
  ASSERT_EQ(fresh->tracks.size(), 1u);
  EXPECT_EQ(fresh->tracks[0].id, "gt7:z");
  // The held pack is untouched and still usable.
  ASSERT_EQ(held->tracks.size(), 4u);
  EXPECT_EQ(held->tracks[0].id, "gt7:a");
  // Forty chords on a circle of radius 100 add up to about 627.7, so the geometry is still intact
  // after the clear.
  EXPECT_GT(held->tracks[0].line.total_length(), 600);
}

// The first folder's four tracks must not leak into the second folder or into the entry without a
// folder.
TEST_F(TrackPackCache, EachDataDirectoryHasItsOwnEntry) {
  TempDir one, two;
  store(one.path(), stored_pack());
  EXPECT_EQ(pk::load_track_pack("gt7", one.path())->tracks.size(), 4u);
  EXPECT_TRUE(pk::load_track_pack("gt7", two.path())->tracks.empty());
  EXPECT_TRUE(pk::load_track_pack("gt7", std::nullopt)->tracks.empty());
}

TEST_F(TrackPackCache, StoredFileAbove64MiBIsRefusedBeforeItIsRead) {
  TempDir dir;
  const auto path = pk::track_pack_path(dir.path(), "gt7");
  std::filesystem::create_directories(path.parent_path());
  { std::ofstream(path, std::ios::binary).put('x'); }
  // One byte over the cap. The stream above is closed by its own block first, so the file is no
  // longer open for writing when it grows.
  std::filesystem::resize_file(path, pk::kMaxTrackPackBytes + 1);  // sparse: no disk used
  const auto read = pk::read_stored_track_pack(path);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "invalid track pack: document is too large");
  // Loading swallows the error that read_stored_track_pack reports and falls back to the built-in
  // pack.
  EXPECT_TRUE(pk::load_track_pack("gt7", dir.path())->tracks.empty());
}

}  // namespace
