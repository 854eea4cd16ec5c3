// What opening "gt7.db" does with a file it did not make, and with a second process that
// creates the same new data directory at the same moment.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "db_test_support.h"
#include "storage/db/session_database.h"
#include "support/paths.h"

namespace varnell_core::storage::db {
namespace {

using varnell_test::db::one;

std::string read_all(const std::filesystem::path& file) {
  std::string out;
  if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fclose(f);
  }
  return out;
}

// Regression: a hard link at "gt7.db" to another program's database got our tables and WAL.
TEST(DatabaseFile, AFileWithOtherNamesOrNoPlainFileIsRefusedUntouched) {
  struct Case {
    const char* name;  // which of the three files is planted
    bool fifo;         // a FIFO instead of a second link
  };
  const Case cases[] = {
      {"gt7.db", false}, {"gt7.db-wal", false}, {"gt7.db-shm", false}, {"gt7.db", true}};
  for (const Case& c : cases) {
    varnell_test::TempDir dir;
    const auto planted = dir / c.name;
    const auto other = dir / "other.sqlite";
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(planted.c_str(), 0600), 0);
    } else {
      varnell_test::write_file(other, "another program's bytes");
      ASSERT_EQ(::link(other.c_str(), planted.c_str()), 0);
    }
    auto opened = open_database_in(dir.path());
    ASSERT_FALSE(opened) << c.name;
    EXPECT_EQ(opened.error().message, std::string(kOtherLinks) + planted.string()) << c.name;
    if (!c.fifo) {
      EXPECT_EQ(read_all(other), "another program's bytes") << c.name;
    }
    EXPECT_EQ(std::filesystem::exists(dir / "gt7.db-wal"), std::string(c.name) == "gt7.db-wal");
  }
}

// Regression: two processes on one fresh data directory lost one whole session in half of
// the rounds ("database is locked" at once), the WAL switch racing the first configuration.
TEST(DatabaseFile, TwoProcessesCreatingOneDataDirectoryBothStore) {
  for (int round = 0; round < 20; ++round) {
    varnell_test::TempDir dir;
    const auto data_dir = dir / "data";
    std::filesystem::create_directories(data_dir);
    pid_t children[2] = {};
    for (int k = 0; k < 2; ++k) {
      children[k] = ::fork();
      ASSERT_GE(children[k], 0);
      if (children[k] == 0) {
        int code = 1;
        auto db = open_database_in(data_dir);
        if (db) {
          auto tx = Transaction::begin_immediate(*db);
          const std::string id = "s" + std::to_string(k);
          if (tx &&
              db->execute("INSERT INTO sessions(id,started_ms,car_code,car_name,track_name,"
                          "source,status) VALUES(?1,1,1,'c','t','live','closed')",
                          id) &&
              tx->commit())
            code = 0;
        }
        ::_exit(code);
      }
    }
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
    auto db = open_database_in(data_dir);
    ASSERT_TRUE(db) << db.error().message;
    EXPECT_EQ(one(*db, "SELECT count(*) FROM sessions"), "2") << "round " << round;
  }
}

}  // namespace
}  // namespace varnell_core::storage::db
