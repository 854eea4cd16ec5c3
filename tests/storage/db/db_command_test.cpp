// varnell-devtools db open: the program's own open, seen from outside.
#include <gtest/gtest.h>

#include <regex>

#include "db_test_support.h"
#include "support/paths.h"
#include "support/run_command.h"

using namespace varnell_test::db;
using varnell_test::run_devtools;
using varnell_test::TempDir;

// Both runs must print the same line: creating the file is not reported as an upgrade, so
// upgradedFrom and safetyCopy stay null the first time too.
TEST(DbOpenCommand, CreatesThenFindsACurrentFile) {
  TempDir dir;
  for (int i = 0; i < 2; ++i) {
    const auto out = run_devtools({"db", "open", "--data-dir", dir.path().string()});
    EXPECT_EQ(out.exit_code, 0) << out.err;
    EXPECT_EQ(out.out, "{\"schemaVersion\":9,\"upgradedFrom\":null,\"safetyCopy\":null}\n");
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "gt7.db"));
}

TEST(DbOpenCommand, ReportsTheUpgradeAndItsCopy) {
  TempDir dir;
  write_legacy_fixture(dir / "gt7.db");
  const auto out = run_devtools({"db", "open", "--data-dir", dir.path().string()});
  ASSERT_EQ(out.exit_code, 0) << out.err;
  std::smatch m;
  const std::regex shape(
      R"re(\{"schemaVersion":9,"upgradedFrom":0,"safetyCopy":"(pre-v9-[0-9a-f-]{36}\.db)"\}\n)re");
  // The test has to stop on a mismatch. With no match m[1] would be empty, and dir / "" names the
  // folder itself, so the last check would pass without a copy.
  ASSERT_TRUE(std::regex_match(out.out, m, shape)) << out.out;
  // The shape above takes any 36 hex digits and dashes; this pattern also fixes the UUID's version
  // and variant digits.
  EXPECT_TRUE(std::regex_match(m[1].str(), kSafetyCopy));
  EXPECT_TRUE(std::filesystem::exists(dir / m[1].str()));
}

TEST(DbOpenCommand, RefusesANewerFileLikeAFailedRequest) {
  TempDir dir;
  write_newer_fixture(dir / "gt7.db");
  const auto out = run_devtools({"db", "open", "--data-dir", dir.path().string()});
  EXPECT_EQ(out.exit_code, 1);
  EXPECT_EQ(out.out, "");
  EXPECT_EQ(out.err, "error: Query is not read-only\n");
  // The exact list also rules out a safety copy and SQLite's side files.
  EXPECT_EQ(file_names(dir.path()), std::vector<std::string>{"gt7.db"});
}
