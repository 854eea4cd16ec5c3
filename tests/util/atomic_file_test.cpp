/*
 * Checks replacing a file as a whole: the new bytes go to a freshly named temporary file beside
 * the target, are flushed, and are then renamed over it, after which the folder is flushed. Before
 * that, the previous content can be kept as .bak1 and older copies moved up one number. The detail
 * functions take the two flush calls as arguments, which lets tests look at the folder in the
 * middle of a save or make a flush fail. Further tests cover links planted at the names in use and
 * moving a broken file aside.
 */
#include "util/atomic_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

#include "log/log.h"
#include "support/paths.h"
#include "util/file_names.h"

namespace varnell_core::util {
namespace {

using varnell_test::read_file;
using varnell_test::TempDir;
using varnell_test::write_file;

// Every file of a folder with its content.
std::map<std::string, std::string> folder_files(const std::filesystem::path& folder) {
  // Comparing the whole map also catches files that should not be there, such as a temporary file
  // left behind.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files[entry.path().filename().string()] = read_file(entry.path());
  return files;
}

void save(const std::filesystem::path& path, const std::string& bytes, unsigned keep) {
  // A failed ASSERT here leaves only this helper. The test that called it goes on and fails again
  // at its own checks.
  auto result = write_file_atomic(path, bytes, keep);
  ASSERT_TRUE(result.ok()) << result.error();
}

TEST(WithExtension, ReplacesTheLastExtensionOnly) {
  struct Case {
    const char* path;
    const char* extension;
    const char* expected;
  };
  // Only the part after the last dot is replaced. A caller that wants to keep the old extension
  // repeats it, so "json.tmp" turns track.json into track.json.tmp. A name without an extension
  // gets one added, and a trailing dot counts as an empty extension.
  const Case cases[] = {
      {"/d/settings.json", "tmp", "/d/settings.tmp"},
      {"/d/settings.json", "bak1", "/d/settings.bak1"},
      {"/d/dashboard-f1.json", "bak5", "/d/dashboard-f1.bak5"},
      {"/d/track.json", "json.tmp", "/d/track.json.tmp"},
      {"/d/world.json.gz", "gz.tmp", "/d/world.json.gz.tmp"},
      {"/d/notes", "tmp", "/d/notes.tmp"},
      {"/d/.config", "bak1", "/d/.config.bak1"},  // a leading dot is no extension
      {"/d/odd.", "tmp", "/d/odd.tmp"},
      {"gt7.db", "pending.json", "gt7.pending.json"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(with_extension(c.path, c.extension), std::filesystem::path(c.expected)) << c.path;
}

TEST(WriteFileAtomic, FirstSaveCreatesTheFolderAndNoCopy) {
  TempDir dir;
  const auto folder = dir / "data" / "nested";
  // One copy is asked for, but there is no earlier file to keep, so the folder holds just the new
  // file.
  save(folder / "settings.json", "{\"a\":1}", 1);
  EXPECT_EQ(folder_files(folder),
            (std::map<std::string, std::string>{{"settings.json", "{\"a\":1}"}}));
}

TEST(WriteFileAtomic, KeepOneHoldsOnlyThePreviousContent) {
  TempDir dir;
  const auto path = dir / "settings.json";
  save(path, "first", 1);
  save(path, "second", 1);
  EXPECT_EQ(read_file(dir / "settings.bak1"), "first");
  save(path, "third", 1);
  EXPECT_EQ(folder_files(dir.path()),
            (std::map<std::string, std::string>{{"settings.bak1", "second"},
                                                {"settings.json", "third"}}));
}

TEST(WriteFileAtomic, KeepFiveRotatesAndDropsTheOldest) {
  TempDir dir;
  const auto path = dir / "dashboard-f1.json";
  // The first save makes no copy, so six saves fill exactly five: v6 is current and v5 down to v1
  // are the copies 1 to 5. The seventh save pushes v1 out and moves v2 to .bak5.
  for (int i = 1; i <= 6; ++i) save(path, "v" + std::to_string(i), 5);
  EXPECT_EQ(folder_files(dir.path()),
            (std::map<std::string, std::string>{{"dashboard-f1.bak1", "v5"},
                                                {"dashboard-f1.bak2", "v4"},
                                                {"dashboard-f1.bak3", "v3"},
                                                {"dashboard-f1.bak4", "v2"},
                                                {"dashboard-f1.bak5", "v1"},
                                                {"dashboard-f1.json", "v6"}}));
  save(path, "v7", 5);
  EXPECT_EQ(read_file(dir / "dashboard-f1.bak5"), "v2");
  EXPECT_EQ(read_file(dir / "dashboard-f1.bak1"), "v6");
}

TEST(WriteFileAtomic, GapInTheCopiesMovesOnlyThosePresent) {
  TempDir dir;
  write_file(dir / "dashboard.json", "current");
  write_file(dir / "dashboard.bak1", "one");
  write_file(dir / "dashboard.bak3", "three");
  // Each copy moves up by one whether or not its neighbour exists: 1 goes to 2, 3 goes to 4, and
  // the current file becomes 1. The gap is carried along and not closed.
  save(dir / "dashboard.json", "new", 5);
  EXPECT_EQ(folder_files(dir.path()),
            (std::map<std::string, std::string>{{"dashboard.bak1", "current"},
                                                {"dashboard.bak2", "one"},
                                                {"dashboard.bak4", "three"},
                                                {"dashboard.json", "new"}}));
}

TEST(WriteFileAtomic, KeepZeroLeavesCopiesAlone) {
  TempDir dir;
  write_file(dir / "pending.json", "old");
  write_file(dir / "pending.bak1", "stale copy");
  // Keeping zero copies means that copies are not touched, not that existing ones are deleted.
  save(dir / "pending.json", "new", 0);
  EXPECT_EQ(folder_files(dir.path()),
            (std::map<std::string, std::string>{{"pending.bak1", "stale copy"},
                                                {"pending.json", "new"}}));
}

TEST(WriteFileAtomic, MissingTargetSkipsTheRotation) {
  TempDir dir;
  write_file(dir / "settings.bak1", "older");
  // With no current file there is nothing to put into .bak1. Rotating anyway would push out the
  // only older content that is left.
  save(dir / "settings.json", "new", 1);
  EXPECT_EQ(read_file(dir / "settings.bak1"), "older");
}

TEST(WriteFileAtomic, NameWithoutExtensionGainsOne) {
  TempDir dir;
  save(dir / "notes", "first", 1);
  save(dir / "notes", "second", 1);
  EXPECT_EQ(folder_files(dir.path()),
            (std::map<std::string, std::string>{{"notes", "second"}, {"notes.bak1", "first"}}));
}

// What the file flush saw: the temporary file's content and the target at that moment.
struct FlushSeen {
  // The flush function gets nothing but a descriptor, so the path to look at comes in, and the
  // findings go out, through this shared object. A test has to set it afresh before each save.
  std::filesystem::path target;
  std::string temporary;
  std::string target_then;
  bool called = false;
};
FlushSeen flush_seen;

int recording_sync(int fd) {
  flush_seen.called = true;
  // Opening the descriptor's path under /proc opens the file anew, from its start and without
  // moving the writer's position. Bytes still waiting in a buffer of the program would be missing
  // here.
  flush_seen.temporary = read_file("/proc/self/fd/" + std::to_string(fd));
  flush_seen.target_then = read_file(flush_seen.target);
  return 0;
}
int failing_sync(int) {
  errno = EIO;
  return -1;
}
int good_sync(int) { return 0; }

TEST(WriteFileAtomic, FlushesTheWholeTemporaryFileBeforeTheRename) {
  TempDir dir;
  const auto path = dir / "settings.json";
  write_file(path, "old");
  flush_seen = {path, {}, {}, false};
  // The first function flushes the temporary file, the second the folder.
  auto result = detail::write_file_atomic(path, "new content", 1, {recording_sync, good_sync});
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_TRUE(flush_seen.called);
  EXPECT_EQ(flush_seen.temporary, "new content");
  // The target still held the old content during the flush. Renaming first could leave an empty or
  // partial file under the real name after a power loss.
  EXPECT_EQ(flush_seen.target_then, "old");
  EXPECT_EQ(read_file(path), "new content");
}

TEST(WriteFileAtomic, FailedFileFlushIsTheErrorAndLeavesTheTarget) {
  TempDir dir;
  const auto path = dir / "settings.json";
  write_file(path, "old");
  auto result = detail::write_file_atomic(path, "new", 1, {failing_sync, good_sync});
  ASSERT_FALSE(result.ok());
  // The text must be the system's own for the flush error, not that of some later clean-up call.
  EXPECT_EQ(result.error(), std::error_code(EIO, std::generic_category()).message());
  EXPECT_EQ(read_file(path), "old");
  EXPECT_EQ(read_file(dir / "settings.bak1"), "old");  // the copy was refreshed first
}

TEST(WriteFileAtomic, FailedFolderFlushIsLoggedNotAnError) {
  TempDir dir;
  const auto path = dir / "settings.json";
  log::Capture capture;
  // By the time the folder is flushed the rename is done and the new content is in place.
  // Reporting an error would tell the caller that the save had not happened, so a single warning
  // is logged.
  auto result = detail::write_file_atomic(path, "new", 0, {good_sync, failing_sync});
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(read_file(path), "new");
  EXPECT_EQ(capture.messages("varnell_core::util", log::Level::Warn).size(), 1u);
}

// A temporary file that cannot be made (its name is too long for the file system, even for
// root) is the error; the target and the folder stay as they were.
TEST(WriteFileAtomic, TemporaryFileThatCannotBeMadeIsTheError) {
  TempDir dir;
  // The temporary name is 245 characters, the 5 of ".tmp-" and 16 more, 266 in all. Linux file
  // systems commonly allow 255 bytes in a name, so the target fits and its temporary file does
  // not.
  const auto path = dir / (std::string(245, 'a') + ".json");  // 250 bytes; the temporary 266
  write_file(path, "old");
  auto result = write_file_atomic(path, "new", 0);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), std::error_code(ENAMETOOLONG, std::generic_category()).message());
  EXPECT_EQ(folder_files(dir.path()),
            (std::map<std::string, std::string>{{path.filename().string(), "old"}}));
}

// The temporary file is made fresh: whatever sits at the old fixed name (a folder, a file
// another writer is filling) is passed over and left as it was.
TEST(WriteFileAtomic, TemporaryFileIsFreshlyNamedBesideTheTarget) {
  TempDir dir;
  const auto path = dir / "settings.json";
  std::filesystem::create_directory(dir / "settings.tmp");
  write_file(dir / "settings.tmp" / "inside", "x");
  flush_seen = {path, {}, {}, false};
  std::string temporary_name;
  // The lambda below captures nothing, so it cannot reach a local variable. A static pointer gives
  // it the way to the string.
  static std::string* seen_name = nullptr;
  seen_name = &temporary_name;
  auto result = detail::write_file_atomic(
      path, "new", 0,
      {[](int fd) {
         *seen_name = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd))
                          .filename()
                          .string();
         return 0;
       },
       good_sync});
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(read_file(path), "new");
  EXPECT_TRUE(temporary_name.starts_with("settings.tmp-")) << temporary_name;
  // The 16 characters after the dash differ from save to save, which keeps two writers from
  // sharing one temporary file.
  EXPECT_EQ(temporary_name.size(), std::string("settings.tmp-").size() + 16) << temporary_name;
  EXPECT_EQ(read_file(dir / "settings.tmp" / "inside"), "x");
  // Only the owner may read and write the result. The rename carries the temporary file's
  // permissions over to the target.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(WriteFileAtomic, FolderThatCannotBeMadeIsTheErrorAndNothingElseHappens) {
  TempDir dir;
  write_file(dir / "blocker", "a file where a folder should be");
  // A regular file stands where the folder should be, so creating the folder fails before any
  // temporary file or copy is made.
  auto result = write_file_atomic(dir / "blocker" / "settings.json", "new", 1);
  ASSERT_FALSE(result.ok());
  EXPECT_FALSE(result.error().empty());
  EXPECT_EQ(folder_files(dir.path()).size(), 1u);
}

// Learned track files and packs: the temporary file's name starts with the sibling the
// caller names ("json.tmp") and no copy of the previous file is kept.
TEST(WriteFileReplacing, GoesThroughTheNamedTemporaryWithoutCopies) {
  TempDir dir;
  const auto path = dir / "abc.json";
  write_file(path, "old");
  static std::string seen_name;
  auto result = detail::write_file_replacing(
      path, "new", "json.tmp",
      {[](int fd) {
         // The link under /proc names the file behind the descriptor, which is the only moment its
         // name can be seen: after the rename it is gone.
         seen_name = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd))
                         .filename()
                         .string();
         return 0;
       },
       good_sync});
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_TRUE(seen_name.starts_with("abc.json.tmp-")) << seen_name;
  EXPECT_EQ(folder_files(dir.path()), (std::map<std::string, std::string>{{"abc.json", "new"}}));
}

// A hostile local user plants a link where the writer works; the file it points to must
// stay byte for byte what it was, and the target must end as our own regular file.
TEST(WriteFileAtomic, PlantedLinksAreNeverWrittenThrough) {
  struct Case {
    const char* planted;  // the name the link takes
    bool symbolic;
    unsigned keep;
    const char* copy;  // what "settings.bak1" holds afterwards; none: no copy
    const char* why;
  };
  // A link at the target is replaced and yields no copy, even when copies are asked for, since its
  // content is not ours. A link at the copy's name is replaced by a real copy of the old file.
  const Case cases[] = {
      {"settings.tmp", true, 0, nullptr, "the old fixed temporary name, symbolic"},
      {"settings.tmp", false, 0, nullptr, "the old fixed temporary name, hard"},
      {"settings.json", true, 0, nullptr, "the target itself, symbolic"},
      {"settings.json", false, 0, nullptr, "the target itself, hard"},
      {"settings.json", true, 1, nullptr, "the target, with a copy asked for"},
      // Reading the target through the link would copy another program's file into ours.
      {"settings.json", true, 2, nullptr, "the target's read for its .bak1 copy follows no link"},
      {"settings.bak1", true, 1, "old", "the copy's name, symbolic"},
      {"settings.bak1", false, 1, "old", "the copy's name, hard"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const auto outside = dir / "outside.db";
    write_file(outside, "another program's file");
    const auto data = dir / "data";
    std::filesystem::create_directory(data);
    // When the link takes the target's own place there is no earlier file of ours. The names are
    // compared as string views because comparing the pointers would compare addresses.
    if (std::string_view(c.planted) != "settings.json") write_file(data / "settings.json", "old");
    if (c.symbolic)
      std::filesystem::create_symlink(outside, data / c.planted);
    else
      std::filesystem::create_hard_link(outside, data / c.planted);

    auto result = write_file_atomic(data / "settings.json", "new", c.keep);
    ASSERT_TRUE(result.ok()) << c.why << ": " << result.error();
    EXPECT_EQ(read_file(outside), "another program's file") << c.why;
    // symlink_status looks at the entry itself. The plain status would follow a link and report a
    // regular file even if the link were still there.
    EXPECT_EQ(std::filesystem::symlink_status(data / "settings.json").type(),
              std::filesystem::file_type::regular)
        << c.why;
    EXPECT_EQ(read_file(data / "settings.json"), "new") << c.why;
    // A count of 1 shows that the hard link was replaced by a new file. Writing into the old one
    // would have changed the outside file as well.
    EXPECT_EQ(std::filesystem::hard_link_count(data / "settings.json"), 1u) << c.why;
    const auto copy = data / "settings.bak1";
    if (c.copy == nullptr) {
      // Asking through symlink_status also finds a link whose target is missing, which a plain
      // exists would report as absent.
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(copy))) << c.why;
    } else {
      EXPECT_EQ(std::filesystem::symlink_status(copy).type(), std::filesystem::file_type::regular)
          << c.why;
      EXPECT_EQ(read_file(copy), c.copy) << c.why;
    }
  }
}

TEST(MoveAside, RenamesWithTheReasonAndNeverOverAnotherFile) {
  TempDir dir;
  const auto path = dir / "gt7.json.gz";
  write_file(path, "broken");
  auto first = move_aside(path, "unreadable");
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_TRUE(first->filename().string().starts_with("gt7.json.gz.unreadable-"));
  EXPECT_EQ(read_file(*first), "broken");
  EXPECT_FALSE(std::filesystem::exists(path));

  write_file(path, "broken again");
  // The same path and reason are used again right away, so the part after the dash must differ
  // even between two calls in quick succession. Otherwise the second rename would replace the
  // first file.
  auto second = move_aside(path, "unreadable");
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_NE(*first, *second);
  EXPECT_EQ(read_file(*first), "broken");
  EXPECT_EQ(read_file(*second), "broken again");
  EXPECT_FALSE(move_aside(path, "unreadable").ok());  // nothing left to move
}

}  // namespace
}  // namespace varnell_core::util
