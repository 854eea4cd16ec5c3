/*
 * Checks how staged backup folders are owned on disk and kept under tokens. A StagingFolder
 * removes its tree when it is dropped. Adding one to the PreviewStore hands it over, a take hands
 * it on to the caller, and a discard, a clear, an expiry or a refused add drops it, so whether a
 * folder still exists tells who owns it. The store holds at most four entries and expires them at
 * 1,800 seconds on a manual clock. An exception while a token is drawn leaves it refusing
 * everything but a clear.
 */
#include "app/native/backup/previews/preview_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <stdexcept>
#include <vector>

#include "support/manual_clock.h"
#include "support/paths.h"

namespace varnell_app::native::backup::previews {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A staging folder with its archive, as a preview job leaves it.
StagingFolder staged(const varnell_test::TempDir& dir, const std::string& name) {
  const fs::path path = dir.path() / name;
  fs::create_directory(path);
  varnell_test::write_file(path / "archive.gt7backup", "PK");
  // From here the returned object owns the directory: dropping it deletes what was just written.
  return StagingFolder(path);
}

// The store is declared last and so destroyed first, while the clock it reads and the directory
// holding its folders still exist.
struct StoreFixture {
  varnell_test::TempDir dir;
  varnell_test::ManualClock clock;
  PreviewStore store{clock};
  std::string add(const std::string& name) {
    auto token = add_backup_preview(store, staged(dir, name));
    EXPECT_TRUE(token) << token.error();
    // A refused add has already been recorded as a failure above; the empty string just lets the
    // test run on.
    return token ? *token : std::string();
  }
};

TEST(StagingFolder, DroppingRemovesTheTreeAndAMoveHandsItOver) {
  varnell_test::TempDir dir;
  const fs::path path = dir.path() / "backup-a";
  {
    StagingFolder first = staged(dir, "backup-a");
    fs::create_directories(path / "inner");
    fs::create_symlink(dir.path(), path / "link");  // removed, never followed
    // After the move the source has an empty path, so neither its destruction nor the assignment
    // below can remove the folder that the second object now owns.
    StagingFolder second = std::move(first);
    EXPECT_TRUE(first.path().empty());
    first = StagingFolder();  // owns nothing: removes nothing
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(second.archive(), path / "archive.gt7backup");
  }
  // The second object has gone out of scope and taken the whole tree with it, nested folder
  // included. The next check shows that the target of the symlink was left alone.
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::exists(dir.path()));
  StagingFolder gone(dir.path() / "never-made");  // nothing there: no fault
}

// A folder the removal cannot take whole (nested deeper than the remover walks) stays behind,
// and the discard that dropped it succeeds all the same.
TEST(StagingFolder, AFolderThatCannotBeRemovedStaysSilently) {
  StoreFixture f;
  StagingFolder folder = staged(f.dir, "backup-deep");
  fs::path deep = folder.path();
  // Seventy nested levels are more than the removal will go down, so it gives up part way.
  for (int level = 0; level < 70; ++level) deep /= "d";
  fs::create_directories(deep);
  auto token = add_backup_preview(f.store, std::move(folder));
  ASSERT_TRUE(token);
  // The discard reports success and the entry leaves the store, so the leftover folder can be seen
  // only on disk.
  EXPECT_TRUE(discard_backup_preview(f.store, *token));
  EXPECT_TRUE(fs::exists(f.dir / "backup-deep"));
  EXPECT_EQ(f.store.size(), 0u);
}

TEST(PreviewStore, TokensAreDistinctLowerCaseUuids) {
  StoreFixture f;
  // The third group starts with 4, the UUID version, and the fourth with 8, 9, a or b, the variant
  // bits. Capital letters do not match.
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> tokens;
  for (const char* name : {"backup-1", "backup-2", "backup-3", "backup-4"}) {
    const std::string token = f.add(name);
    EXPECT_EQ(token.size(), 36u);
    EXPECT_TRUE(std::regex_match(token, form)) << token;
    tokens.insert(token);
  }
  // A set drops duplicates, so a size of four means that all four tokens differ.
  EXPECT_EQ(tokens.size(), 4u);
}

TEST(PreviewStore, AFifthIsRefusedAndRemovedUnlessAnOldOneExpired) {
  StoreFixture f;
  const std::string oldest = f.add("backup-1");
  // Makes the first entry 10 s older than the other three, so that it can expire alone.
  f.clock.advance(10s);
  for (const char* name : {"backup-2", "backup-3", "backup-4"}) f.add(name);
  // The folder is handed over even when the store is full, so the refusal removes it; the caller
  // does not get it back.
  auto fifth = add_backup_preview(f.store, staged(f.dir, "backup-5"));
  ASSERT_FALSE(fifth);
  EXPECT_EQ(fifth.error(), "too many backup previews; discard a preview first");
  EXPECT_FALSE(fs::exists(f.dir / "backup-5"));
  EXPECT_EQ(f.store.size(), 4u);
  for (const char* name : {"backup-1", "backup-2", "backup-3", "backup-4"})
    EXPECT_TRUE(fs::exists(f.dir / name)) << name;

  f.clock.advance(1790s);  // the oldest is 1,800 s old, the others 1,790 s
  // The add purges before it counts: four entries less the expired one leave three, so the new one
  // fits.
  ASSERT_TRUE(add_backup_preview(f.store, staged(f.dir, "backup-5")));
  EXPECT_FALSE(fs::exists(f.dir / "backup-1"));
  EXPECT_TRUE(fs::exists(f.dir / "backup-2"));
  auto taken = take_backup_preview(f.store, oldest);
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error(), "backup preview expired; choose the file again");
}

TEST(PreviewStore, ATakeAt1799SecondsWorksAndAt1800ItIsExpiredAndRemoved) {
  StoreFixture f;
  const std::string kept = f.add("backup-kept");
  const std::string late = f.add("backup-late");
  f.clock.advance(1799s);
  // The result lives to the end of the test, which keeps the taken folder on disk while the clock
  // moves on.
  auto taken = take_backup_preview(f.store, kept);
  ASSERT_TRUE(taken) << taken.error();
  EXPECT_EQ(taken->path(), f.dir / "backup-kept");
  EXPECT_TRUE(fs::exists(f.dir / "backup-kept")) << "the taker owns it now";
  // 1,799 s plus 1 s is exactly 1,800 s, the first age that counts as expired.
  f.clock.advance(1s);
  auto expired = take_backup_preview(f.store, late);
  ASSERT_FALSE(expired);
  EXPECT_EQ(expired.error(), "backup preview expired; choose the file again");
  EXPECT_FALSE(fs::exists(f.dir / "backup-late")) << "the purge of the same call removed it";
}

TEST(PreviewStore, EveryTokenServesOneTakeAndDiscardNeverFails) {
  StoreFixture f;
  const std::string token = f.add("backup-1");
  const std::string other = f.add("backup-2");
  {
    // The inner scope ends the taker's ownership, so the folder is removed there and not by the
    // store.
    auto first = take_backup_preview(f.store, token);
    ASSERT_TRUE(first);
  }
  EXPECT_FALSE(fs::exists(f.dir / "backup-1"));
  auto second = take_backup_preview(f.store, token);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "backup preview expired; choose the file again");
  // A discard succeeds whether the token was taken, never issued, still live or already discarded,
  // so a caller may repeat it.
  EXPECT_TRUE(discard_backup_preview(f.store, token));  // taken
  EXPECT_TRUE(discard_backup_preview(f.store, "never-issued"));
  EXPECT_TRUE(discard_backup_preview(f.store, other));
  EXPECT_FALSE(fs::exists(f.dir / "backup-2"));
  EXPECT_TRUE(discard_backup_preview(f.store, other));  // discarded already
  EXPECT_EQ(f.store.size(), 0u);
}

TEST(PreviewStore, ClearRemovesEveryPreview) {
  StoreFixture f;
  const std::vector<std::string> tokens = {f.add("backup-1"), f.add("backup-2")};
  clear_backup_previews(f.store);
  EXPECT_FALSE(fs::exists(f.dir / "backup-1"));
  EXPECT_FALSE(fs::exists(f.dir / "backup-2"));
  // A cleared token answers the same text as an expired one.
  for (const auto& token : tokens) {
    auto taken = take_backup_preview(f.store, token);
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error(), "backup preview expired; choose the file again");
  }
}

// An entry whose time lies after the clock's reading cannot be judged and stays.
TEST(PreviewStore, AnEntryFromTheFutureStays) {
  StoreFixture f;
  // Moves ahead first so that the entry gets a late time. Going back 3,601 s then puts the reading
  // 1 s before the start.
  f.clock.advance(3600s);
  const std::string token = f.add("backup-1");
  f.clock.advance(-3601s);  // the reading falls behind the entry's
  EXPECT_TRUE(discard_backup_preview(f.store, "other"));
  EXPECT_TRUE(fs::exists(f.dir / "backup-1"));
  // If the age were taken without its sign, it would be 3,601 s, past the limit of 1,800 s, and
  // this take would be refused.
  EXPECT_TRUE(take_backup_preview(f.store, token));
}

// The random source failing while a token is drawn marks the store broken for good; a clear
// still empties it.
TEST(PreviewStore, AnExceptionUnderTheLockBreaksTheStore) {
  varnell_test::TempDir dir;
  varnell_test::ManualClock clock;
  bool fail_next = false;
  // The token source is passed in and captures the flag by reference, so the test can switch the
  // failure on and off while the store is in use.
  PreviewStore store(clock, [&fail_next] {
    if (fail_next) throw std::runtime_error("no random bytes");
    return std::string("fixed-token");
  });
  ASSERT_TRUE(add_backup_preview(store, staged(dir, "backup-1")));
  fail_next = true;
  EXPECT_THROW((void)add_backup_preview(store, staged(dir, "backup-2")), std::runtime_error);
  // The folder passed to the add is dropped while the exception unwinds, so a throw leaves no more
  // behind than a refusal does.
  EXPECT_FALSE(fs::exists(dir / "backup-2"));
  EXPECT_TRUE(store.broken());
  // The source works again, so the refusals below come from the broken mark and not from a new
  // failure.
  fail_next = false;
  auto refused = add_backup_preview(store, staged(dir, "backup-3"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "poisoned lock: another task failed inside");
  EXPECT_FALSE(fs::exists(dir / "backup-3"));
  auto taken = take_backup_preview(store, "fixed-token");
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error(), "poisoned lock: another task failed inside");
  // Even a discard, which otherwise succeeds for any token, fails once the store is broken.
  auto discarded = discard_backup_preview(store, "fixed-token");
  ASSERT_FALSE(discarded);
  EXPECT_EQ(discarded.error(), "poisoned lock: another task failed inside");
  EXPECT_TRUE(fs::exists(dir / "backup-1"));
  // Clearing removes the folder but does not mend the store, which still reports itself as broken.
  clear_backup_previews(store);
  EXPECT_FALSE(fs::exists(dir / "backup-1"));
  EXPECT_TRUE(store.broken());
}

// Two previews under one token: the later replaces the earlier, whose folder goes.
TEST(PreviewStore, ARepeatedTokenReplacesTheEarlierEntry) {
  varnell_test::TempDir dir;
  varnell_test::ManualClock clock;
  PreviewStore store(clock, [] { return std::string("same"); });
  ASSERT_TRUE(add_backup_preview(store, staged(dir, "backup-1")));
  // The entry is replaced, not refused or doubled: the size stays 1 and the token now leads to the
  // second folder.
  ASSERT_TRUE(add_backup_preview(store, staged(dir, "backup-2")));
  EXPECT_FALSE(fs::exists(dir / "backup-1"));
  EXPECT_EQ(store.size(), 1u);
  auto taken = take_backup_preview(store, "same");
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->path(), dir / "backup-2");
}

}  // namespace
}  // namespace varnell_app::native::backup::previews
