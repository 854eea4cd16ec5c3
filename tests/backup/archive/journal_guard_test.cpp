/*
 * Checks the guard that refuses to go on while a session writer's journal lies in the data
 * directory. Each case plants a file system state in a temporary directory, and the guard must
 * pass, refuse, or report that it could not look. What counts is the presence of the name, not the
 * kind or content of the entry.
 */
#include "backup/archive/journal_guard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/paths.h"

namespace varnell_core::backup::archive {
namespace {

namespace fs = std::filesystem;
using varnell_test::TempDir;

struct JournalCase {
  const char* what;
  // Prepares the state inside the temporary directory and returns the path to give the guard,
  // which may be a path below it.
  std::function<fs::path(const fs::path&)> plant;  // gives the data directory
  const char* error;                               // nullptr: passes
};

TEST(PendingJournalGuard, RefusesAnyEntryOfTheJournalsNameOnly) {
  // Must outlive the table, whose rows hold pointers into this string.
  const std::string refused(kPendingJournalRefusal);
  const JournalCase cases[] = {
      {"none", [](const fs::path& d) { return d; }, nullptr},
      {"empty file",
       [](const fs::path& d) {
         varnell_test::write_file(d / "gt7.pending.json", "");
         return d;
       },
       refused.c_str()},
      {"folder",
       [](const fs::path& d) {
         fs::create_directory(d / "gt7.pending.json");
         return d;
       },
       refused.c_str()},
      {"dangling link",
       [](const fs::path& d) {
         // The target does not exist, so a check that follows links would find nothing and pass;
         // the link itself has to count.
         fs::create_symlink(d / "nowhere", d / "gt7.pending.json");
         return d;
       },
       refused.c_str()},
      {"other journal names",
       [](const fs::path& d) {
         varnell_test::write_file(d / "pending.json", "[]");
         varnell_test::write_file(d / "gt7.rejected.jsonl", "");
         return d;
       },
       nullptr},
      {"no data directory", [](const fs::path& d) { return d / "missing"; }, nullptr},
      {"data directory is a file",
       [](const fs::path& d) {
         varnell_test::write_file(d / "file", "");
         return d / "file";
       },
       nullptr},
      {"looping link on the way",
       [](const fs::path& d) {
         // The link points to itself, so looking up anything below it fails with a real error,
         // unlike a missing directory, which passes.
         fs::create_symlink(d / "loop", d / "loop");
         return d / "loop";
       },
       "cannot inspect session writer journal: Too many levels of symbolic links (os error 40)"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const auto data_dir = c.plant(dir.path());
    const auto result = ensure_no_pending_journal(data_dir);
    if (c.error == nullptr) {
      EXPECT_TRUE(result.ok()) << c.what << ": " << result.error();
    } else {
      ASSERT_FALSE(result.ok()) << c.what;
      EXPECT_EQ(result.error(), c.error) << c.what;
    }
  }
}

TEST(PendingJournalGuard, ChangesNothing) {
  TempDir dir;
  varnell_test::write_file(dir / "gt7.pending.json", "[1]");
  EXPECT_FALSE(ensure_no_pending_journal(dir.path()).ok());
  // The refused journal is still there with its content, so the guard only looks.
  EXPECT_EQ(varnell_test::read_file(dir / "gt7.pending.json"), "[1]");
}

}  // namespace
}  // namespace varnell_core::backup::archive
