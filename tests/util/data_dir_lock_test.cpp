/*
 * Exercises the exclusive lock on a data folder: what taking it creates, and how a second taker
 * fares while it is held. Contention is tried both against a forked child and within one process,
 * since a locking scheme can exclude one and not the other. The lock lasts as long as the returned
 * object or the process holding it.
 */
#include "util/data_dir_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include "support/paths.h"

namespace varnell_core::util {
namespace {

using namespace std::chrono_literals;
using varnell_test::TempDir;

TEST(DataDirLock, CreatesTheFolderAndAnOwnLockFile) {
  TempDir dir;
  const auto data = dir / "data" / "com.varnell.app";
  auto held = lock_data_dir(data);
  ASSERT_TRUE(held) << held.error();
  struct stat st {};
  ASSERT_EQ(::lstat((data / "varnell.lock").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Another process holds the lock longer than the wait: the error, never a lost write.
TEST(DataDirLock, AHolderInAnotherProcessMakesTheWaitTimeOut) {
  TempDir dir;
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  // The two pipes put the processes in step: the child reports on `ready` once it has tried the
  // lock, then blocks on `release`. Without the first, the parent could take the lock before the
  // child does.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto held = lock_data_dir(dir.path());
    const char c = held ? '1' : '0';
    (void)!::write(ready[1], &c, 1);
    char ignored;
    (void)!::read(release[0], &ignored, 1);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, '1');

  const auto start = std::chrono::steady_clock::now();
  auto waited = lock_data_dir(dir.path(), 200ms);
  ASSERT_FALSE(waited);
  EXPECT_EQ(waited.error(), "timed out waiting for app data writes");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);

  (void)!::write(release[1], "x", 1);
  int status = 0;
  // Writing to `release` only lets the child go on; until it has been reaped it may still hold the
  // lock, and the take with a zero wait below would fail.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Released with the holder's exit: the next take succeeds at once.
  EXPECT_TRUE(lock_data_dir(dir.path(), 0ms));
  for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

TEST(DataDirLock, ExcludesASecondHolderInTheSameProcessUntilReleased) {
  TempDir dir;
  {
    auto first = lock_data_dir(dir.path());
    ASSERT_TRUE(first);
    // POSIX record locks belong to the whole process and would let this second take through.
    EXPECT_FALSE(lock_data_dir(dir.path(), 20ms));
  }
  EXPECT_TRUE(lock_data_dir(dir.path(), 0ms));
}

TEST(DataDirLock, ALinkAtTheLockFileIsRefused) {
  TempDir dir;
  varnell_test::write_file(dir / "outside", "x");
  std::filesystem::create_directory(dir / "data");
  std::filesystem::create_symlink(dir / "outside", dir / "data" / "varnell.lock");
  auto held = lock_data_dir(dir / "data");
  ASSERT_FALSE(held);
  // ELOOP is what an open with O_NOFOLLOW reports for a link in the last place; the unchanged "x"
  // shows that nothing was written through it.
  EXPECT_EQ(held.error(), std::error_code(ELOOP, std::generic_category()).message());
  EXPECT_EQ(varnell_test::read_file(dir / "outside"), "x");
}

}  // namespace
}  // namespace varnell_core::util
