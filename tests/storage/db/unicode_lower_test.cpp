#include "storage/db/unicode_lower.h"

#include <gtest/gtest.h>

#include "db_test_support.h"
#include "storage/db/session_database.h"
#include "support/paths.h"

namespace varnell_core::storage::db {
namespace {

using varnell_test::db::one;

TEST(UnicodeLower, EveryOpenedConnectionLowerCasesInFull) {
  varnell_test::TempDir dir;
  auto db = open_database(dir / "gt7.db").value();
  struct Case {
    const char* sql;
    const char* expected;
  };
  const Case cases[] = {
      {"SELECT varnell_lower('NÜRBURGRING')", "nürburgring"},
      {"SELECT varnell_lower('MoNzA')", "monza"},
      {"SELECT varnell_lower('ΣΊΣΥΦΟΣ')", "σίσυφος"},  // final sigma
      {"SELECT varnell_lower('İ')", "i̇"},              // root locale: i and a combining dot
      {"SELECT varnell_lower(42)", "42"},
      {"SELECT varnell_lower(NULL) IS NULL", "1"},
      {"SELECT varnell_lower(CAST(x'c328' AS TEXT))", "\ufffd("},  // ill-formed UTF-8
      {"SELECT lower('ÜA')", "Üa"},                                // SQLite's own: ASCII only
  };
  for (const Case& c : cases) EXPECT_EQ(one(db, c.sql), c.expected) << c.sql;
}

TEST(UnicodeLower, NeverPartOfTheFile) {
  varnell_test::TempDir dir;
  {
    auto db = open_database(dir / "gt7.db").value();
    // The schema cannot use it: a view naming it does not run.
    ASSERT_TRUE(db.execute("CREATE VIEW lowered AS SELECT varnell_lower(title) FROM sessions"));
    auto from_view = db.execute("SELECT * FROM lowered");
    ASSERT_FALSE(from_view);
    EXPECT_NE(from_view.error().message.find("unsafe use of varnell_lower"), std::string::npos)
        << from_view.error().message;
    ASSERT_TRUE(db.execute("DROP VIEW lowered"));
  }
  // A plain SQLite reads the file and knows no such function.
  auto plain = varnell_test::db::raw_open(dir / "gt7.db");
  EXPECT_EQ(one(plain, "SELECT count(*) FROM sqlite_master WHERE sql LIKE '%varnell_lower%'"), "0");
  EXPECT_EQ(one(plain, "SELECT count(*) FROM sessions"), "0");
  EXPECT_FALSE(plain.execute("SELECT varnell_lower('A')"));
}

}  // namespace
}  // namespace varnell_core::storage::db
