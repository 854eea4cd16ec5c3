// A restore killed at each of its points leaves a sound library and no file at a real name
// that differs from the archive's; a second run ends where one clean run does.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "backup/restore/restore_archive.h"
#include "backup/restore/restore_fixture.h"

namespace varnell_test::restore {
namespace {

using core_restore::RestorePoint;

constexpr int kStopped = 86;

// The profile's files that a restore's end state consists of: no lock file, no database
// files (compared by their rows), no safety archives (each run writes its own).
std::map<std::string, std::string> end_state(const fs::path& data_dir) {
  auto files = tree(data_dir);
  std::erase_if(files, [](const auto& entry) {
    return entry.first == "varnell.lock" || entry.first.starts_with("gt7.db") ||
           entry.first.starts_with("backups/") || entry.first == "training.bak1";
  });
  return files;
}

class CrashTest : public RestoreTest {
 protected:
  // A local profile with settings of its own and a session, so that every point is reached.
  void make_local(const fs::path& data_dir) {
    put(data_dir / "settings.json", R"({"host":"local"})");
    exporter::add_session(data_dir, "mine", std::nullopt);
  }

  // Runs the restore in a child process that ends at `point` with _exit(86).
  int restore_until(RestorePoint point) {
    const pid_t child = ::fork();
    if (child == 0) {
      core_restore::RestoreHooks hooks;
      hooks.stop = [point](RestorePoint reached) {
        if (reached == point) ::_exit(kStopped);
      };
      auto report = core_restore::restore_backup_archive(local, archive, {.settings = true}, hooks);
      ::_exit(report ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(CrashTest, EachPointLeavesAStateASecondRunCompletes) {
  export_source();
  std::map<std::string, std::string> archived;  // archive name -> content
  {
    auto opened = varnell_core::backup::validation::open_backup_archive(archive);
    ASSERT_TRUE(opened) << opened.error();
    for (const auto& file : opened->manifest.files)
      archived[file.path] = *varnell_core::backup::zip::read_archive_entry(
          opened->reader, *opened->reader.find(file.path), file.size);
  }
  const std::string id = backup_id();

  // One clean run for comparison.
  const fs::path clean = dir / "clean";
  make_local(clean);
  ASSERT_TRUE(core_restore::restore_backup_archive(clean, archive, {.settings = true}));
  const auto clean_state = end_state(clean);
  const std::string clean_sessions =
      query_text(clean, "SELECT CAST(COUNT(*) AS TEXT) FROM sessions");

  for (const auto point :
       {RestorePoint::kAfterSafety, RestorePoint::kMidAddition, RestorePoint::kAfterAdditions,
        RestorePoint::kMidMerge, RestorePoint::kBeforeSwap, RestorePoint::kMidSwap}) {
    const auto label = static_cast<int>(point);
    fs::remove_all(local);
    fs::create_directories(local);
    make_local(local);
    ASSERT_EQ(restore_until(point), kStopped) << label;
    EXPECT_EQ(query_text(local, "PRAGMA integrity_check"), "ok") << label;
    // Every file at a real name is the local one or the archive's.
    for (const auto& [name, content] : end_state(local)) {
      if (fs::path(name).filename().string().starts_with(".restore-")) continue;
      std::string archive_name = name;
      const std::string imported = "recordings/imported/" + id + "/";
      if (name.starts_with(imported)) archive_name = "recordings/" + name.substr(imported.size());
      if (name == "settings.json" && content == R"({"host":"local"})") continue;
      if (name == "training.json") continue;  // written whole by the training store
      ASSERT_TRUE(archived.count(archive_name)) << label << ": " << name;
      EXPECT_EQ(content, archived[archive_name]) << label << ": " << name;
    }
    auto second = core_restore::restore_backup_archive(local, archive, {.settings = true});
    ASSERT_TRUE(second) << label << ": " << second.error();
    EXPECT_EQ(query_text(local, "PRAGMA integrity_check"), "ok") << label;
    auto state = end_state(local);
    // A killed restore's temporaries stay for the sweep, which waits an hour.
    std::erase_if(state, [](const auto& entry) {
      return fs::path(entry.first).filename().string().starts_with(".restore-");
    });
    EXPECT_EQ(state, clean_state) << label;
    EXPECT_EQ(query_text(local, "SELECT CAST(COUNT(*) AS TEXT) FROM sessions"), clean_sessions)
        << label;
  }
}

}  // namespace
}  // namespace varnell_test::restore
