#include "app/native/backup/staging.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "json/json.h"
#include "platform/data_dir.h"
#include "support/paths.h"
#include "support/shell_fixture.h"

namespace varnell_app::native::backup {
namespace {

namespace fs = std::filesystem;
using varnell_core::backup::exporter::UniqueFd;

UniqueFd open_read(const fs::path& path) { return UniqueFd(::open(path.c_str(), O_RDONLY)); }

std::size_t count_entries(const fs::path& folder) {
  std::error_code ignored;
  std::size_t n = 0;
  for (auto it = fs::directory_iterator(folder, ignored); it != fs::directory_iterator(); ++it) ++n;
  return n;
}

// Regression: a file past the limit was copied up to the limit before it was refused (a
// 9 GiB file put 7.8 GB into the cache). Its size is now asked first and nothing is copied.
TEST(CopyArchiveLimited, ALimitPassesAndOneByteMoreIsRefusedBeforeCopying) {
  varnell_test::TempDir dir;
  varnell_test::write_file(dir / "src", std::string(20000, 'a'));
  const struct {
    std::uint64_t limit;
    bool ok;
  } cases[] = {{20000, true}, {19999, false}, {8192, false}, {0, false}, {1u << 20, true}};
  for (const auto& c : cases) {
    UniqueFd out(::open((dir / "dst").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    auto copied = copy_archive_limited(open_read(dir / "src"), out.get(), c.limit);
    EXPECT_EQ(copied.ok(), c.ok) << c.limit;
    if (c.ok) {
      EXPECT_EQ(*copied, 20000u);
      EXPECT_EQ(fs::file_size(dir / "dst"), 20000u);
    } else {
      EXPECT_EQ(copied.error(), "backup exceeds the archive size limit");
      EXPECT_EQ(fs::file_size(dir / "dst"), 0u) << "refused before a byte was copied";
    }
  }
  UniqueFd out(::open((dir / "empty-dst").c_str(), O_WRONLY | O_CREAT, 0600));
  varnell_test::write_file(dir / "empty", "");
  EXPECT_EQ(copy_archive_limited(open_read(dir / "empty"), out.get(), 0).value(), 0u);
}

// A source of several copy buffers (1 MiB each) and a part whose size cannot be asked first
// (a pipe, as a file that grows while it is copied): each limit stops the copy at limit + 1
// bytes wherever that falls in a buffer, and what was copied is the source's start.
TEST(CopyArchiveLimited, ASourceOfSeveralBuffersIsCutAtTheLimitPlusOne) {
  varnell_test::TempDir dir;
  constexpr std::uint64_t kMiB = 1 << 20;
  std::string source(3 * kMiB + 5, '\0');
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>(i * 7 + i / 251);
  // The source through a pipe, fed by a thread that stops when the copy stops reading.
  ::signal(SIGPIPE, SIG_IGN);
  std::thread writer;
  const auto open_read = [&source, &writer](const fs::path&) {
    int ends[2];
    if (::pipe(ends) != 0) return UniqueFd(-1);
    writer = std::thread([fd = ends[1], &source] {
      for (std::size_t at = 0; at < source.size();) {
        const ssize_t n = ::write(fd, source.data() + at, source.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      ::close(fd);
    });
    return UniqueFd(ends[0]);
  };
  const struct {
    std::uint64_t limit;
    bool ok;
    const char* why;
  } cases[] = {
      {3 * kMiB + 5, true, "the whole source, its last buffer part-filled"},
      {3 * kMiB + 4, false, "one byte short: the last byte is the one too many"},
      {kMiB - 1, false, "limit + 1 is exactly one buffer"},
      {kMiB, false, "limit + 1 is one byte into the second buffer"},
      {2 * kMiB + 17, false, "inside the third buffer"},
      {8 * kMiB, true, "a limit far past the source"},
  };
  for (const auto& c : cases) {
    UniqueFd out(::open((dir / "dst").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    auto copied = copy_archive_limited(open_read(dir / "src"), out.get(), c.limit);
    writer.join();
    ASSERT_EQ(copied.ok(), c.ok) << c.why;
    if (c.ok)
      EXPECT_EQ(*copied, source.size()) << c.why;
    else
      EXPECT_EQ(copied.error(), "backup exceeds the archive size limit") << c.why;
    const std::string written = varnell_test::read_file(dir / "dst");
    EXPECT_EQ(written.size(), std::min<std::uint64_t>(source.size(), c.limit + 1)) << c.why;
    EXPECT_TRUE(written == source.substr(0, written.size())) << c.why;
  }
}

TEST(DialogPath, FileUrlsBecomePaths) {
  EXPECT_EQ(dialog_path("/home/u/a b.gt7backup"), fs::path("/home/u/a b.gt7backup"));
  EXPECT_EQ(dialog_path("file:///home/u/a%20b.gt7backup"), fs::path("/home/u/a b.gt7backup"));
  EXPECT_EQ(dialog_path("FILE://localhost/x%2"), fs::path("/x%2"));
  EXPECT_EQ(dialog_path("file://host/x"), fs::path("file://host/x"));
  EXPECT_EQ(dialog_path("file:///tmp/a%00b"), fs::path());
  EXPECT_EQ(dialog_path(std::string_view("/tmp/a\0b", 8)), fs::path());
}

struct StageRig {
  varnell_test::TempDir dir;
  fs::path cache = dir.path() / "cache" / "com.varnell.app";
  varnell_test::ShellFixture fixture{dir.path() / "data", nullptr, nullptr,
                                     varnell_test::backup_parts(cache)};
};

TEST(StageBackupArchive, CopiesPrivatelyAndLeavesNothingOnAFailure) {
  StageRig rig;
  varnell_test::write_file(rig.dir / "empty.gt7backup", "");
  auto staged = stage_backup_archive(*rig.fixture.shell, (rig.dir / "empty.gt7backup").string());
  ASSERT_TRUE(staged) << staged.error();
  EXPECT_EQ(staged->path().parent_path(), rig.cache);
  EXPECT_TRUE(staged->path().filename().string().starts_with("backup-"));
  EXPECT_EQ(staged->path().filename().string().size(), 7u + 36u);
  EXPECT_EQ(fs::file_size(staged->archive()), 0u) << "an empty file is staged as it is";
  EXPECT_EQ(fs::status(rig.cache).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(rig.cache.parent_path()).permissions() & fs::perms::all,
            fs::perms::owner_all);
  staged = varnell_core::fail(std::string("dropped"));
  EXPECT_EQ(count_entries(rig.cache), 0u);

  varnell_test::write_file(rig.dir / "big.gt7backup", std::string(5000, 'z'));
  auto too_big =
      stage_backup_archive(*rig.fixture.shell, (rig.dir / "big.gt7backup").string(), 4999);
  ASSERT_FALSE(too_big);
  EXPECT_EQ(too_big.error(), "backup exceeds the archive size limit");
  EXPECT_EQ(count_entries(rig.cache), 0u);
  EXPECT_TRUE(stage_backup_archive(*rig.fixture.shell, (rig.dir / "big.gt7backup").string(), 5000));

  auto folder = stage_backup_archive(*rig.fixture.shell, rig.dir.path().string());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), "not a regular file");
  ASSERT_EQ(::mkfifo((rig.dir / "fifo").c_str(), 0600), 0);
  auto fifo = stage_backup_archive(*rig.fixture.shell, (rig.dir / "fifo").string());
  ASSERT_FALSE(fifo);
  EXPECT_EQ(fifo.error(), "not a regular file");
  EXPECT_EQ(count_entries(rig.cache), 0u);
}

// Regression: previewing a 9 GiB file copied 7.8 GB into the cache before it was refused.
// Sparse files (nothing on the disk) stand in for the large ones: one past the limit is
// refused at once with nothing staged, and a sparse one within it is staged with its holes.
TEST(StageBackupArchive, ASizeCheckComesFirstAndHolesStayHoles) {
  StageRig rig;
  const auto sparse = [&](const char* name, std::uint64_t size) {
    const fs::path path = rig.dir / name;
    UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    EXPECT_EQ(::ftruncate(file.get(), static_cast<off_t>(size)), 0);
    return path;
  };
  const auto nine_gib = sparse("nine.gt7backup", std::uint64_t{9} << 30);
  const auto started = std::chrono::steady_clock::now();
  auto refused = stage_backup_archive(*rig.fixture.shell, nine_gib.string());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "backup exceeds the archive size limit");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5))
      << "refused without reading the file";
  EXPECT_EQ(count_entries(rig.cache), 0u);

  // 64 MiB: data at the start, in the middle and one byte at the end; holes between.
  constexpr off_t kSize = off_t{64} << 20;
  const auto holes = sparse("holes.gt7backup", kSize);
  {
    UniqueFd file(::open(holes.c_str(), O_WRONLY));
    ASSERT_EQ(::pwrite(file.get(), "head", 4, 0), 4);
    ASSERT_EQ(::pwrite(file.get(), "middle", 6, kSize / 2), 6);
    ASSERT_EQ(::pwrite(file.get(), "z", 1, kSize - 1), 1);
  }
  const auto trailing_hole = sparse("tail.gt7backup", kSize);
  {
    UniqueFd file(::open(trailing_hole.c_str(), O_WRONLY));
    ASSERT_EQ(::pwrite(file.get(), "head", 4, 0), 4);
  }
  for (const auto& source : {holes, trailing_hole}) {
    auto staged = stage_backup_archive(*rig.fixture.shell, source.string());
    ASSERT_TRUE(staged) << staged.error();
    EXPECT_TRUE(varnell_test::read_file(staged->archive()) == varnell_test::read_file(source))
        << source;
    struct stat copy {};
    ASSERT_EQ(::stat(staged->archive().c_str(), &copy), 0);
    EXPECT_EQ(copy.st_size, kSize);
    EXPECT_LT(copy.st_blocks * 512, kSize / 4) << "the holes were written as zeros: " << source;
  }
}

TEST(CreateStagingFolder, ARelativeCacheRootIsRefused) {
  varnell_test::TempDir dir;
  for (const fs::path& root : {fs::path(), fs::path("relative/cache")}) {
    varnell_test::ShellFixture fixture(dir.path(), nullptr, nullptr,
                                       varnell_test::backup_parts(root));
    auto folder = create_staging_folder(*fixture.shell);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), varnell_core::platform::kCacheDirNotAbsolute);
  }
  varnell_test::write_file(dir / "file", "x");
  varnell_test::ShellFixture blocked(dir.path(), nullptr, nullptr,
                                     varnell_test::backup_parts(dir.path() / "file" / "cache"));
  EXPECT_EQ(create_staging_folder(*blocked.shell).error(), "Not a directory (os error 20)");
}

struct DeliverRig : StageRig {
  StagingFolder folder;
  DeliverRig() {
    folder = create_staging_folder(*fixture.shell).value();
    varnell_test::write_file(folder.archive(), std::string(300000, 'n'));
  }
};

TEST(DeliverExportArchive, ReplacesTheDestinationWholeAndLeavesNoTemporary) {
  DeliverRig rig;
  const fs::path target = rig.dir / "Varnell.gt7backup";
  varnell_test::write_file(target, "old");
  auto saved = deliver_export_archive(rig.folder, "file://" + target.string());
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(varnell_core::json::dump(*saved), R"({"saved":true})");
  EXPECT_EQ(varnell_test::read_file(target), std::string(300000, 'n'));
  EXPECT_FALSE(varnell_test::has_temporary_file(rig.dir.path(), ".Varnell.gt7backup."));
  EXPECT_TRUE(fs::exists(rig.folder.archive())) << "the folder is left to its owner";
}

// Mended fault: the delivery cut the chosen file and copied into it, so a failed copy
// destroyed what the name held (often the previous backup). A write that fails midway now
// leaves the old destination byte for byte and no temporary file.
TEST(DeliverExportArchive, AWriteFailingMidwayLeavesTheOldDestination) {
  DeliverRig rig;
  const fs::path target = rig.dir / "Varnell.gt7backup";
  const std::string previous(1000, 'p');
  varnell_test::write_file(target, previous);
  struct rlimit saved_limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_limit), 0);
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved_limit;
  small.rlim_cur = 100000;  // the copy fails with EFBIG a third of the way in
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto failed = deliver_export_archive(rig.folder, target.string());
  ::setrlimit(RLIMIT_FSIZE, &saved_limit);
  ::signal(SIGXFSZ, old_handler);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "File too large (os error 27)");
  EXPECT_EQ(varnell_test::read_file(target), previous);
  EXPECT_FALSE(varnell_test::has_temporary_file(rig.dir.path(), ".Varnell.gt7backup."));

  auto limited = deliver_export_archive(rig.folder, target.string(), 1000);
  ASSERT_FALSE(limited);
  EXPECT_EQ(limited.error(), "backup exceeds the archive size limit");
  EXPECT_EQ(varnell_test::read_file(target), previous);
  EXPECT_FALSE(varnell_test::has_temporary_file(rig.dir.path(), ".Varnell.gt7backup."));
}

// Regression: an export onto an existing FIFO or device node replaced it with the archive
// (as root, /dev/full was replaced). Such a destination is refused before anything is
// written, and stays what it was.
TEST(DeliverExportArchive, ADestinationThatIsNoRegularFileIsRefused) {
  DeliverRig rig;
  ASSERT_EQ(::mkfifo((rig.dir / "fifo").c_str(), 0600), 0);
  fs::create_directory(rig.dir / "folder");
  fs::create_symlink(rig.dir / "fifo", rig.dir / "link-to-fifo");
  // A character device of our own (the null device's numbers), where the system lets us.
  const bool have_device =
      ::mknod((rig.dir / "device").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  const struct {
    const char* name;
    bool (*still)(const fs::path&);
  } cases[] = {
      {"fifo", [](const fs::path& p) { return fs::is_fifo(p); }},
      {"folder", [](const fs::path& p) { return fs::is_directory(p); }},
      {"link-to-fifo", [](const fs::path& p) { return fs::is_symlink(p) && fs::is_fifo(p); }},
      {"device", [](const fs::path& p) { return fs::is_character_file(p); }},
  };
  for (const auto& c : cases) {
    if (std::string_view(c.name) == "device" && !have_device) continue;
    const fs::path target = rig.dir / c.name;
    auto refused = deliver_export_archive(rig.folder, "file://" + target.string());
    ASSERT_FALSE(refused) << c.name;
    EXPECT_EQ(refused.error(), "backup destination is not a regular file") << c.name;
    EXPECT_TRUE(c.still(target)) << c.name;
    EXPECT_FALSE(varnell_test::has_temporary_file(rig.dir.path(), std::string(".") + c.name))
        << c.name;
  }
}

TEST(DeliverExportArchive, FailuresBeforeTheCopyChangeNothing) {
  DeliverRig rig;
  EXPECT_EQ(deliver_export_archive(rig.folder, "/").error(), "backup destination has no file name");
  EXPECT_EQ(deliver_export_archive(rig.folder, (rig.dir / "missing" / "x").string()).error(),
            "No such file or directory (os error 2)");
  fs::create_directory(rig.dir / "a-folder");
  EXPECT_FALSE(deliver_export_archive(rig.folder, (rig.dir / "a-folder").string()));
  EXPECT_TRUE(fs::is_directory(rig.dir / "a-folder"));
  EXPECT_FALSE(varnell_test::has_temporary_file(rig.dir.path(), ".a-folder."));
  const StagingFolder empty(rig.dir / "no-folder");
  EXPECT_EQ(deliver_export_archive(empty, (rig.dir / "y").string()).error(),
            "No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(rig.dir / "y"));
}

}  // namespace
}  // namespace varnell_app::native::backup
