/*
 * Checks how a stored track pack is kept up to date on disk: which survey bundles it still needs,
 * how new layouts are merged into it, and what remains when a save is refused or fails. Tests that
 * touch the disk work in a temporary folder of their own, usually plant a pack with store(), run a
 * check, save or refresh, and read the file back with stored(). The cache of loaded packs is
 * shared by the whole process, so tests that load or save through it empty it first. Several tests
 * also compare a load before the save with one after it, to see whether the save emptied the
 * cache.
 */
#include "track/pack/build/pack_refresh.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "log/log.h"
#include "support/gt7_dataset.h"
#include "support/paths.h"
#include "track/pack/pack_builders.h"

namespace varnell_core::track::pack::build {
namespace {

namespace ds = varnell_test::dataset;
using varnell_test::TempDir;
using varnell_test::pack::loop_track;
using varnell_test::pack::pack_of;
using varnell_test::pack::with_edges;

// The survey time that stored layouts carry here. Index entries repeat it, go past it or fall
// before it to show when a bundle counts as newer.
constexpr const char* kStamp = "2026-09-15T22:22:00+00:00";

// The name is fixed to gt7 whatever game the pack inside declares; the test with an "f1" pack
// relies on that.
std::filesystem::path stored_path(const TempDir& dir) { return track_pack_path(dir.path(), "gt7"); }

// Writes the file directly instead of through save_track_pack, so nothing is merged and the cache
// is not touched. Call clear_track_pack_cache() as well, or a load may answer from an earlier
// test.
void store(const TempDir& dir, const TrackPack& pack) {
  const auto bytes = encode_track_pack_gz(pack).value();
  varnell_test::write_file(stored_path(dir), std::string(bytes.begin(), bytes.end()));
}

// Reads the file itself, not the cached pack. A file that does not decode has no value, so value()
// throws and the test fails there.
TrackPack stored(const TempDir& dir) { return read_stored_track_pack(stored_path(dir)).value(); }

// Keeps the pack's order, so comparing the result also checks the order of layouts. Tests with
// concurrent saves sort it first, since their order depends on timing.
std::vector<std::string> ids_of(const TrackPack& pack) {
  std::vector<std::string> out;
  for (const auto& t : pack.tracks) out.push_back(t.id);
  return out;
}

TEST(UsableBundlePath, AcceptsOnlyJsonFilesBelowTracks) {
  struct Case {
    const char* path;
    bool usable;
  };
  // Prefix and ending are matched with their case. Two dots in a row are refused even inside a
  // file name, as in "a..json", while a name that is nothing but the ending passes.
  const Case cases[] = {
      {"tracks/a.json", true},
      {"tracks/sub/b.json", true},
      {"tracks/.json", true},
      {"tracks/../a.json", false},
      {"tracks/a..json", false},
      {"other/a.json", false},
      {"/tracks/a.json", false},
      {"tracks/a.JSON", false},
      {"tracks/a.json.gz", false},
      {"tracks/", false},
      {"", false},
      {"Tracks/a.json", false},
  };
  for (const auto& c : cases) EXPECT_EQ(usable_bundle_path(c.path), c.usable) << c.path;
}

// Takes the bundle as a bare JSON value so that malformed ones, such as a number for the file or a
// plain string, can be put in an entry too.
json::Value config(const char* id, json::Value bundle) {
  json::Value c{{"official_id", id}, {"official_name", std::string("Layout ") + id}};
  c["bundle"] = std::move(bundle);
  return c;
}

json::Value bundle(const char* file, const char* updated_at) {
  return {{"file", file}, {"updated_at", updated_at}};
}

TEST(CheckTrackPackIndex, ListsMissingUnsurveyedAndOlderLayoutsSortedOnce) {
  TempDir dir;
  clear_track_pack_cache();
  store(dir,
        pack_of({with_edges(loop_track("gt7:aaaaaa", 40), kStamp), loop_track("gt7:bbbbbb", 40)}));
  // With aaaaaa stored at kStamp, the equal stamp is not listed, while one second later and the
  // same text with a "Z" appended are. bbbbbb is stored without edges, so even a stamp from 2000
  // is listed. cccccc is not stored and appears twice but is listed once. dddddd is not stored
  // either, yet none of its entries names a usable file. The entries start with c, so the expected
  // order also shows the sorting.
  json::Value configs = json::Value::array({
      config("cccccc", bundle("tracks/c.json", "")),
      config("aaaaaa", bundle("tracks/a.json", kStamp)),
      config("aaaaaa", bundle("tracks/a-later.json", "2026-09-15T22:22:01+00:00")),
      config("aaaaaa", bundle("tracks/a-longer.json", "2026-09-15T22:22:00+00:00Z")),
      config("bbbbbb", bundle("tracks/b.json", "2000-01-01")),
      config("cccccc", bundle("tracks/c.json", "")),
      config("dddddd", bundle("tracks/../d.json", "")),
      config("dddddd", bundle("other/d.json", "")),
      config("dddddd", bundle("tracks/d.txt", "")),
      config("dddddd", json::Value{{"file", 5}}),
      config("dddddd", json::Value("tracks/d.json")),
      json::Value("tracks/e.json"),
  });
  const json::Value index{{"configurations", configs}};
  EXPECT_EQ(check_track_pack_index(dir.path(), index),
            (std::vector<std::string>{"tracks/a-later.json", "tracks/a-longer.json",
                                      "tracks/b.json", "tracks/c.json"}));

  // An index of the wrong shape needs no bundles and is no error here, whereas refresh_track_pack
  // refuses it.
  for (const char* text : {"null", "[]", R"({"configurations":{}})", R"("tracks/a.json")"})
    EXPECT_TRUE(check_track_pack_index(dir.path(), json::parse(text).value()).empty()) << text;
}

TEST(CheckTrackPackIndex, ALayoutWithEdgesOnlyInTheStoredFileIsStillNeeded) {
  // A stored file of another game is not loaded, but its stamps are read: the loaded pack
  // lacks the layout, so it is listed whatever the stamps say.
  TempDir dir;
  clear_track_pack_cache();
  // The game "f1" lands in the gt7 file. The stamp equals the one in the index, which would keep
  // the layout off the list if the pack had loaded.
  store(dir, pack_of({with_edges(loop_track("gt7:aaaaaa", 40), kStamp)}, "f1"));
  const json::Value index{
      {"configurations", json::Value::array({config("aaaaaa", bundle("tracks/a.json", kStamp))})}};
  EXPECT_EQ(check_track_pack_index(dir.path(), index), std::vector<std::string>{"tracks/a.json"});
}

TEST(RefreshTrackPack, RefusesAnIndexWithoutConfigurations) {
  TempDir dir;
  const json::Value none = json::Value::object();
  for (const char* text :
       {"null", "[]", "{}", R"({"configurations":{}})", R"({"configurations":[]})"}) {
    const auto out = refresh_track_pack(dir.path(), json::parse(text).value(), none, {}, "x");
    ASSERT_FALSE(out) << text;
    EXPECT_EQ(out.error(), "the track list could not be read") << text;
  }
  // The refusal comes before anything is written: not even the folder is made.
  EXPECT_FALSE(std::filesystem::exists(dir / "track-packs"));
}

TEST(RefreshTrackPack, SavesTheBuiltLayoutsAndAnswersTheNewSummary) {
  TempDir dir;
  clear_track_pack_cache();
  auto surveyed = ds::circuit("e6817f", "Autodromo Nazionale Monza", 0);
  surveyed.reverse_id = "e68180";
  auto plain = ds::circuit("a00001", "Autopolis International Racing Course", 3000);
  auto d = ds::make_dataset({surveyed, plain});
  // The index still names this bundle, but it is not handed over, so the layout is built with its
  // centre line and no edges.
  d.bundles.erase(ds::bundle_path(plain));

  const auto first = refresh_track_pack(dir.path(), d.index, d.signatures,
                                        ds::bundle_views(d.bundles), "2027-01-02");
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->improved, 3u);
  ASSERT_TRUE(first->info);
  // Three layouts, two of them with edges: the reversal counts along with its surveyed forward
  // layout. Once the plain layout gains edges below, the last number becomes 3.
  EXPECT_EQ(*first->info, (TrackPackInfo{"gt7", "2027-01-02", 3, 2}));
  EXPECT_EQ(ids_of(stored(dir)),
            (std::vector<std::string>{"gt7:e6817f", "gt7:e68180", "gt7:a00001"}));
  EXPECT_FALSE(std::filesystem::exists(dir / "track-packs/gt7.json.gz.tmp"));

  // The same data again improves nothing; the installed centre lines are reused.
  const auto again = refresh_track_pack(dir.path(), d.index, d.signatures,
                                        ds::bundle_views(d.bundles), "2027-01-03");
  ASSERT_TRUE(again);
  // Layouts that gain nothing are not counted, but the pack still takes the new build date.
  EXPECT_EQ(again->improved, 0u);
  EXPECT_EQ(again->info->built, "2027-01-03");

  // The plain layout's bundle handed over now: it gains edges.
  const auto full = ds::make_dataset({surveyed, plain});
  const auto better = refresh_track_pack(dir.path(), full.index, full.signatures,
                                         ds::bundle_views(full.bundles), "2027-01-04");
  ASSERT_TRUE(better);
  // Only the plain layout goes from no edges to edges; the surveyed one had them already and does
  // not count again.
  EXPECT_EQ(better->improved, 1u);
  EXPECT_EQ(*better->info, (TrackPackInfo{"gt7", "2027-01-04", 3, 3}));
  // Only the reversal's entry still names the bundle: a reversed layout is never stored with
  // edges of its own, so the stored file has no survey stamp for it.
  EXPECT_EQ(check_track_pack_index(dir.path(), full.index),
            std::vector<std::string>{ds::bundle_path(surveyed)});
}

TEST(SaveTrackPack, CountsNewAndNewlySurveyedLayoutsAndKeepsEarlierOnes) {
  TempDir dir;
  clear_track_pack_cache();
  store(dir,
        pack_of({loop_track("gt7:000001", 40), with_edges(loop_track("gt7:000002", 40), kStamp),
                 loop_track("gt7:000009", 40)}));
  // Loading before the save fills the cache, so the comparison at the end can tell a fresh load
  // from a cached one.
  const auto held = load_track_pack("gt7", dir.path());

  const auto improved = save_track_pack(
      dir.path(),
      pack_of({loop_track("gt7:000003", 40), with_edges(loop_track("gt7:000001", 40), kStamp),
               with_edges(loop_track("gt7:000002", 40), kStamp)}));
  ASSERT_TRUE(improved) << improved.error();
  // Layout 000003 is new and 000001 gains edges. 000002 had edges with the same stamp, so it does
  // not count.
  EXPECT_EQ(*improved, 2u);
  const auto file = stored(dir);
  // Stored layouts keep their places, including 000009, which the new pack lacks; the new 000003
  // is appended although it came first in the pack being saved.
  EXPECT_EQ(ids_of(file),
            (std::vector<std::string>{"gt7:000001", "gt7:000002", "gt7:000009", "gt7:000003"}));
  EXPECT_TRUE(has_edges(file.tracks[0]));
  // The cache was emptied: the next load sees the saved file.
  const auto fresh = load_track_pack("gt7", dir.path());
  EXPECT_NE(fresh, held);
  EXPECT_EQ(fresh->tracks.size(), 4u);
}

TEST(SaveTrackPack, AStoredFileThatDoesNotDecodeIsReplacedByTheNewPackAlone) {
  TempDir dir;
  clear_track_pack_cache();
  varnell_test::write_file(stored_path(dir), "not gzip at all");
  const auto improved = save_track_pack(dir.path(), pack_of({loop_track("gt7:000003", 40)}));
  ASSERT_TRUE(improved);
  // Nothing can be merged from such a file, so the count covers the new layout alone.
  EXPECT_EQ(*improved, 1u);
  EXPECT_EQ(ids_of(stored(dir)), std::vector<std::string>{"gt7:000003"});
}

TEST(SaveTrackPack, NeverWritesALayoutHoldingANonFiniteValue) {
  // Regression: an offset that narrowed to an infinite f32 was written as null, and the next
  // decode refused the whole stored pack.
  TempDir dir;
  clear_track_pack_cache();
  store(dir, pack_of({with_edges(loop_track("gt7:000001", 40), "2026-01-01")}));
  log::Capture capture;

  // The later date tells the two surveys apart: finding 2026-01-01 in the file afterwards shows
  // that the version with the infinite offset was dropped as a whole.
  auto later = with_edges(loop_track("gt7:000001", 40), "2026-06-01");
  later.left[7] = std::numeric_limits<float>::infinity();
  auto bad_center = loop_track("gt7:000002", 40);
  bad_center.center[3].z = -std::numeric_limits<float>::infinity();
  auto bad_label = loop_track("gt7:000004", 40);
  // The third place a bad number can sit: after an edge offset and a centre point, a label's
  // position.
  bad_label.labels.push_back({"Turn", std::numeric_limits<float>::quiet_NaN(), 0});
  const auto improved = save_track_pack(
      dir.path(), pack_of({later, bad_center, loop_track("gt7:000003", 40), bad_label}));
  ASSERT_TRUE(improved);
  EXPECT_EQ(*improved, 1u) << "only the sound new layout counts";

  const auto file = stored(dir);  // decodes
  EXPECT_EQ(ids_of(file), (std::vector<std::string>{"gt7:000001", "gt7:000003"}));
  EXPECT_EQ(file.tracks[0].updated, "2026-01-01") << "the stored survey stays";
  const auto warnings = capture.messages("varnell_core::track::pack", log::Level::Warn);
  // One warning for each layout left out, in the order of the pack being saved; the index checks
  // below depend on that order.
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_NE(warnings[0].find("gt7:000001"), std::string::npos);
  EXPECT_NE(warnings[1].find("gt7:000002"), std::string::npos);
  EXPECT_NE(warnings[2].find("gt7:000004"), std::string::npos);
}

TEST(RefreshTrackPack, ALabelBeyondTheF32RangeLeavesItsLayoutOutOfTheStoredFile) {
  TempDir dir;
  clear_track_pack_cache();
  auto d = ds::make_dataset(
      {ds::circuit("a00001", "Far label", 0), ds::circuit("a00002", "Fine", 3000)});
  // The largest f32 is about 3.4e38, so 1e39 is an ordinary double that becomes infinite when
  // narrowed.
  d.bundles[ds::bundle_path(ds::circuit("a00001", ""))]["corners"][0]["apex"]["x"] = 1e39;
  log::Capture capture;
  const auto out = refresh_track_pack(dir.path(), d.index, d.signatures,
                                      ds::bundle_views(d.bundles), "2027-01-02");
  ASSERT_TRUE(out) << out.error();
  // The whole layout is left out, not just its label, so only a00002 counts.
  EXPECT_EQ(out->improved, 1u);
  EXPECT_EQ(ids_of(stored(dir)), std::vector<std::string>{"gt7:a00002"});
  EXPECT_EQ(capture.messages("varnell_core::track::pack", log::Level::Warn).size(), 1u);
}

TEST(SaveTrackPack, AFailedWriteReportsTheSystemErrorAndKeepsTheCache) {
  struct Case {
    const char* blocker;  // made a folder or a file where the save needs the other
    bool folder;
  };
  const Case cases[] = {
      {"track-packs/gt7.json.gz", true},  // the rename onto it fails
      {"track-packs", false},             // its folder cannot be made
  };
  for (const auto& c : cases) {
    TempDir dir;
    clear_track_pack_cache();
    // A file cannot be renamed onto a folder, and the child "x" keeps the folder from being empty,
    // so a plain remove could not clear it either.
    if (c.folder)
      std::filesystem::create_directories(dir / c.blocker / "x");
    else
      varnell_test::write_file(dir / c.blocker, "");
    const auto held = load_track_pack("gt7", dir.path());
    const auto out = save_track_pack(dir.path(), pack_of({loop_track("gt7:000003", 40)}));
    ASSERT_FALSE(out) << c.blocker;
    EXPECT_FALSE(out.error().empty());
    EXPECT_FALSE(varnell_test::has_temporary_file(dir / "track-packs", "gt7.json.gz.tmp"))
        << c.blocker;
    // The same pack as before the save: the cache is emptied only when a save succeeds, so a
    // failure does not disturb what is already loaded.
    EXPECT_EQ(load_track_pack("gt7", dir.path()), held) << c.blocker;
  }
}

TEST(SaveTrackPack, ConcurrentSavesKeepEachOthersLayouts) {
  // Regression: each save merged into the file it had read, and the later rename dropped the
  // other's layouts.
  for (int round = 0; round < 10; ++round) {
    TempDir dir;
    clear_track_pack_cache();
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k) {
      // k is captured by value because the loop changes it while threads run. A failed ASSERT_TRUE
      // leaves only this lambda; the other threads go on and the test still fails.
      threads.emplace_back([&dir, k] {
        const std::string id = "gt7:00000" + std::to_string(k);
        ASSERT_TRUE(save_track_pack(dir.path(), pack_of({loop_track(id, 400)})));
      });
    }
    for (auto& t : threads) t.join();
    // The threads finish in no fixed order, so the stored order varies from round to round.
    auto ids = ids_of(stored(dir));
    std::sort(ids.begin(), ids.end());
    ASSERT_EQ(ids,
              (std::vector<std::string>{"gt7:000000", "gt7:000001", "gt7:000002", "gt7:000003"}))
        << round;
  }
}

// Mended fault: a stored pack that did not read was silently replaced by the new layouts
// alone. It is now kept beside, with a warning, and the new pack is written.
TEST(SaveTrackPack, AnUnreadableStoredPackIsKeptAside) {
  TempDir dir;
  clear_track_pack_cache();
  store(dir, pack_of({loop_track("gt7:000001", 40)}));
  const std::string whole = varnell_test::read_file(stored_path(dir));
  // Half of a gzip file still begins with a valid header but ends too early to decode, unlike the
  // plain text used in the earlier test.
  const std::string truncated = whole.substr(0, whole.size() / 2);
  varnell_test::write_file(stored_path(dir), truncated);
  log::Capture capture;
  ASSERT_TRUE(save_track_pack(dir.path(), pack_of({loop_track("gt7:000002", 40)})));
  EXPECT_EQ(ids_of(stored(dir)), (std::vector<std::string>{"gt7:000002"}));
  std::vector<std::filesystem::path> aside;
  // The end of the name is not fixed, so the copy is found by its prefix. It must hold the damaged
  // bytes exactly as they were.
  for (const auto& e : std::filesystem::directory_iterator(dir / "track-packs"))
    if (e.path().filename().string().starts_with("gt7.json.gz.unreadable-"))
      aside.push_back(e.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(varnell_test::read_file(aside[0]), truncated);
  EXPECT_EQ(capture.messages("varnell_core::track::pack", log::Level::Warn).size(), 1u);
}

// Mended fault: merges grew the stored pack past its cap; it then stopped loading and the
// next refresh replaced it. A merge beyond the cap is refused and the stored pack stays.
TEST(SaveTrackPack, AMergedPackBeyondTheCapIsNotWritten) {
  TempDir dir;
  clear_track_pack_cache();
  store(dir, pack_of({loop_track("gt7:000001", 40)}));
  const std::string before = varnell_test::read_file(stored_path(dir));
  // About 16 bytes of JSON per centre point: 4.5 million points pass 64 MiB.
  auto huge = loop_track("gt7:000002", 4'500'000);
  const auto out = save_track_pack(dir.path(), pack_of({std::move(huge)}));
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error(), "invalid track pack: document is too large");
  EXPECT_EQ(varnell_test::read_file(stored_path(dir)), before);
}

// A hostile local user plants a link at the pack's old temporary name or at the pack itself:
// the file it points to stays as it was and the pack ends as our own file.
TEST(SaveTrackPack, PlantedLinksAreNeverWrittenThrough) {
  struct Case {
    const char* planted;
    bool symbolic;
  };
  // A symbolic link would lead a write to the outside file by its path, a hard link because both
  // names share one file. Replacing the name, rather than writing into what it refers to, leaves
  // the outside file alone in both cases.
  const Case cases[] = {{"gt7.json.gz.tmp", true},
                        {"gt7.json.gz.tmp", false},
                        {"gt7.json.gz", true},
                        {"gt7.json.gz", false}};
  for (const auto& c : cases) {
    TempDir dir;
    clear_track_pack_cache();
    const auto outside = dir / "outside.bin";
    varnell_test::write_file(outside, "someone else's file");
    std::filesystem::create_directories(dir / "track-packs");
    if (c.symbolic)
      std::filesystem::create_symlink(outside, dir / "track-packs" / c.planted);
    else
      std::filesystem::create_hard_link(outside, dir / "track-packs" / c.planted);
    ASSERT_TRUE(save_track_pack(dir.path(), pack_of({loop_track("gt7:000001", 40)}))) << c.planted;
    EXPECT_EQ(varnell_test::read_file(outside), "someone else's file") << c.planted;
    // symlink_status does not follow links, so a link still sitting at the pack's path would show
    // here instead of passing as the regular file it points to.
    EXPECT_EQ(std::filesystem::symlink_status(stored_path(dir)).type(),
              std::filesystem::file_type::regular)
        << c.planted;
    EXPECT_EQ(ids_of(stored(dir)), (std::vector<std::string>{"gt7:000001"})) << c.planted;
  }
}

// Regression: the refresh lock held within one process only; two processes refreshing one
// data directory lost each other's layouts. Real processes (fork), not threads.
TEST(SaveTrackPack, TwoProcessesKeepEveryLayoutOfBoth) {
  TempDir dir;
  constexpr int kRounds = 20;
  std::vector<pid_t> children;
  for (int process = 0; process < 2; ++process) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Failures are counted and passed on through the exit status, because a failed check
      // recorded in the child would not reach the parent's test result.
      int failures = 0;
      for (int round = 0; round < kRounds; ++round) {
        // The first process writes 100000 to 100019 and the second 200000 to 200019, so the ids
        // never overlap and each missing one points to a lost save.
        const std::string id = "gt7:" + std::to_string(100000 * (process + 1) + round);
        if (!save_track_pack(dir.path(), pack_of({loop_track(id, 200)}))) ++failures;
      }
      ::_exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    // Both children must have ended before the file is read, or later rounds could still be
    // missing from it.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The exit status has a meaning only after a normal exit, so WIFEXITED is tested first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto ids = ids_of(stored(dir));
  std::sort(ids.begin(), ids.end());
  std::vector<std::string> expected;
  for (int process = 0; process < 2; ++process)
    for (int round = 0; round < kRounds; ++round)
      expected.push_back("gt7:" + std::to_string(100000 * (process + 1) + round));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ids, expected);
}

TEST(PackCenterLines, TakesForwardLayoutsWithoutTheClosingCopy) {
  auto open = loop_track("gt7:000002", 20);
  open.closed = false;
  const auto loaded =
      build_pack_geometry(pack_of({loop_track("gt7:000001", 20), open, loop_track("f1:000003", 20),
                                   varnell_test::pack::reverse_of("gt7:000004", "gt7:000001")}));
  const auto lines = pack_center_lines(loaded);
  // The f1 layout and the reversal are left out. The keys lose their "gt7:" prefix, which is the
  // form in which the builder takes installed lines.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines.at("000001").size(), 20u);
  EXPECT_EQ(lines.at("000001").front(), loaded.tracks[0].line.points.front());
  // An open line has no closing copy, so all 20 points stay; dropping the last point from every
  // line would give 19 here.
  EXPECT_EQ(lines.at("000002").size(), 20u);
}

}  // namespace
}  // namespace varnell_core::track::pack::build
