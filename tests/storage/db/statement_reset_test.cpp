// A statement reused with reset_as_prepared is charged to a connection's step budget as a
// freshly prepared one is; a plain reset carries its step count over, so its progress ticks
// fall earlier.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "storage/db/sqlite.h"

namespace sdb = varnell_core::storage::db;

namespace {

std::string counting_query(int n) {
  return "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM r WHERE i<" +
         std::to_string(n) + ") SELECT count(*) FROM r";
}

// SQLite's own count of the query's virtual-machine steps, on a connection without a budget.
int steps_of(sdb::Connection& c, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(c.handle(), sql.c_str(), -1, &stmt, nullptr), SQLITE_OK);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
  }
  const int steps = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_VM_STEP, 0);
  sqlite3_finalize(stmt);
  return steps;
}

// Runs the statement `times` times; the text of the first failure, or "ok".
std::string run_reused(sdb::Statement& stmt, int times, bool as_prepared) {
  for (int k = 0; k < times; ++k) {
    if (as_prepared)
      stmt.reset_as_prepared();
    else
      stmt.reset();
    if (auto ran = stmt.run(); !ran) return ran.error().message;
  }
  return "ok";
}

}  // namespace

TEST(StatementReset, AsPreparedChargesTheStepBudgetAsAFreshStatement) {
  auto c = sdb::Connection::open(std::string(":memory:"), SQLITE_OPEN_READWRITE);
  ASSERT_TRUE(c);
  // A query of between 5,000 and 10,000 steps: below one tick of the progress handler
  // (every 10,000 steps) when it starts from 0, over a budget of 5,000 when it does not.
  int n = 100;
  while (steps_of(*c, counting_query(n)) < 5500) n += 50;
  const std::string sql = counting_query(n);
  ASSERT_LT(steps_of(*c, sql), 9000);

  c->limit_statement_steps(5000);
  auto stmt = c->prepare(sql);
  ASSERT_TRUE(stmt);
  EXPECT_EQ(run_reused(*stmt, 6, true), "ok");
  // What the fresh count prevents: the second run's tick, over the budget.
  EXPECT_EQ(run_reused(*stmt, 2, false), "interrupted");
}
