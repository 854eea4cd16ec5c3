/*
 * Checks that a track folder has one lock shared by all spellings of its path, and that saving a
 * track waits for it. The lock tests hold the folder on the test thread, start a second thread
 * that needs it, expect a 200 ms timeout, then unlock and collect the result. The relink tests
 * load a request's library, change the files behind its back and then relink. The result must
 * follow what is on disk at that moment, not the copy loaded earlier.
 */
#include "track/library/folder_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>

#include "support/paths.h"
#include "track/library/library_builders.h"
#include "track/library/track_library.h"
#include "track/pack/pack_geometry.h"

namespace geo = varnell_core::track::geometry;
namespace lib = varnell_core::track::library;
namespace pk = varnell_core::track::pack;
using varnell_test::TempDir;
using varnell_test::library::file_text;
using varnell_test::library::loop_record;
using varnell_test::pack::loop_track;
using varnell_test::pack::pack_of;

namespace {

std::shared_ptr<const pk::LoadedPack> short_loop_pack() {
  return std::make_shared<const pk::LoadedPack>(
      pk::build_pack_geometry(pack_of({loop_track("gt7:loop", 120)})));
}

geo::TrackRecord read_track(const std::filesystem::path& path) {
  return geo::track_from_json(varnell_test::read_file(path)).value();
}

// Whether another thread can take the folder's lock right now (only asked of folders
// nobody holds for long: the future's destructor waits for the thread).
bool free_elsewhere(const std::filesystem::path& folder) {
  // The temporary future is destroyed at the end of this statement, so calling this while the
  // caller holds the same folder's lock would hang rather than return false.
  return std::async(std::launch::async, [&] {
           auto lock = lib::lock_track_folder(folder);
           return true;
         }).wait_for(std::chrono::milliseconds(200)) == std::future_status::ready;
}

TEST(TrackFolderLock, OneLockPerFolderWhateverItsSpelling) {
  TempDir dir;
  std::filesystem::create_directories(dir / "tracks");
  std::filesystem::create_directories(dir / "tracks-ac");
  {
    auto lock = lib::lock_track_folder(dir / "tracks");
    EXPECT_TRUE(free_elsewhere(dir / "tracks-ac"));
    // The same folder spelled another way waits until the lock is let go.
    auto waiter = std::async(std::launch::async, [&] {
      // This gives "<dir>/./tracks/", which differs from the first path as text but names the same
      // directory.
      auto again = lib::lock_track_folder(dir.path() / "." / "tracks" / "");
      return true;
    });
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    // The unlock must come before get(). Leaving it to the scope's end would hang too, because
    // waiter is destroyed before lock and its destructor waits for the thread.
    lock.unlock();
    EXPECT_TRUE(waiter.get());
  }
}

TEST(TrackFolderLock, SavesWaitForTheFoldersLock) {
  TempDir dir;
  // Loading comes before the lock is taken, so the save is the only library call that has to wait
  // for it.
  auto library = lib::load_track_library(dir / "tracks");
  std::atomic<bool> saved{false};
  auto lock = lib::lock_track_folder(dir / "tracks");
  auto writer = std::async(std::launch::async, [&] {
    const auto status = library.save_track(loop_record("a"));
    saved = true;
    return static_cast<bool>(status);
  });
  EXPECT_EQ(writer.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  // The flag is set only after save_track returns, so false here means the save itself is still
  // waiting.
  EXPECT_FALSE(saved);
  lock.unlock();
  EXPECT_TRUE(writer.get());
  EXPECT_TRUE(std::filesystem::exists(dir / "tracks" / "a.json"));
}

// Mended race: a request's library links a copy it loaded earlier; the engine may have saved
// the file since. Only the link goes into the file's current content.
TEST(RequestRelink, AppliesOnlyTheLinkToTheCurrentFile) {
  TempDir dir;
  const auto folder = dir / "tracks";
  std::filesystem::create_directories(folder);
  struct Case {
    std::string name_on_disk;  // what the engine saved meanwhile
    std::string expect_name;
    std::string expect_layout;
  };
  for (const Case& c : {Case{"Renamed", "Renamed", "Mine"},
                        Case{"Unknown Track", "Loop gt7:loop", "Full Course"}}) {
    SCOPED_TRACE(c.name_on_disk);
    const auto first = loop_record("a");
    varnell_test::write_file(folder / "a.json", file_text(first));
    // From here the request holds the first version in memory, with no sectors and the name
    // "Unknown Track".
    auto request = lib::load_track_library(folder);

    auto newer = first;
    newer.name = c.name_on_disk;
    newer.layout = "Mine";
    newer.surfaceLaps = 7;
    newer.sectors = {0.5};
    // A second library on the same folder plays the engine. Its save changes the file but not the
    // request's list.
    lib::TrackLibrary engine(folder, {});
    ASSERT_TRUE(engine.save_track(newer));

    request.relink_request_library(short_loop_pack());
    auto expected = newer;
    expected.catalogId = "gt7:loop";
    expected.name = c.expect_name;
    // Only an unnamed track takes the layout's name and layout. The renamed one keeps "Mine" and
    // gains just the catalogId.
    if (c.name_on_disk == "Unknown Track") expected.layout = c.expect_layout;
    EXPECT_EQ(read_track(folder / "a.json"), expected);
    ASSERT_EQ(request.tracks().size(), 1u);
    // The request's own entry must also pick up the newer laps and sectors, not just the link.
    EXPECT_EQ(request.tracks()[0], expected);
    EXPECT_TRUE(request.take_save_errors().empty());
  }
}

TEST(RequestRelink, LeavesDeletedAndAlreadyLinkedFilesAlone) {
  TempDir dir;
  const auto folder = dir / "tracks";
  std::filesystem::create_directories(folder);
  varnell_test::write_file(folder / "gone.json", file_text(loop_record("gone")));
  // The later creation time puts "kept" after "gone" in the loaded list, which the index checks at
  // the end rely on.
  varnell_test::write_file(folder / "kept.json", file_text(loop_record("kept", 2000)));
  auto request = lib::load_track_library(folder);

  std::filesystem::remove(folder / "gone.json");
  auto linked = loop_record("kept", 2000);
  // The request's stale copy has no link and would match "gt7:loop", so only a fresh look at the
  // file can preserve this one.
  linked.catalogId = "gt7:other";
  const std::string kept_text = file_text(linked);
  varnell_test::write_file(folder / "kept.json", kept_text);

  request.relink_request_library(short_loop_pack());
  EXPECT_FALSE(std::filesystem::exists(folder / "gone.json"));  // not brought back
  EXPECT_EQ(varnell_test::read_file(folder / "kept.json"), kept_text);
  ASSERT_EQ(request.tracks().size(), 2u);
  EXPECT_EQ(request.tracks()[0].catalogId, "gt7:loop");  // this request's map still links
  EXPECT_EQ(request.tracks()[1].catalogId, "gt7:other");
}

}  // namespace
