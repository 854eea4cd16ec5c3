// The query plans of the library requests, pinned: every SELECT that `query_sessions`,
// `session_catalog` and `storage_info` run, taken from the connections the requests open
// themselves, with the plan SQLite makes for it on the current schema. A schema or query
// change that turns an index search into a scan, or adds a sort, shows up here.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "storage/db/db_test_support.h"
#include "storage/db/session_database.h"
#include "storage/db/session_fixtures.h"
#include "support/paths.h"

namespace varnell_core::bridge {
namespace {

using varnell_test::db::insert_session;
using varnell_test::db::keyed_context;

// The SQL text of every statement run on every connection opened while it lives.
class StatementLog {
 public:
  StatementLog() {
    current_ = this;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&StatementLog::attach));
  }
  ~StatementLog() {
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&StatementLog::attach));
    current_ = nullptr;
  }
  StatementLog(const StatementLog&) = delete;
  StatementLog& operator=(const StatementLog&) = delete;

  // The reading statements, each once, in their first order.
  std::vector<std::string> selects() const {
    std::vector<std::string> out;
    for (const auto& sql : all_)
      if ((sql.starts_with("SELECT") || sql.starts_with("WITH")) &&
          std::find(out.begin(), out.end(), sql) == out.end())
        out.push_back(sql);
    return out;
  }

 private:
  static int attach(sqlite3* db, const char**, const void*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &StatementLog::record, nullptr);
    return SQLITE_OK;
  }
  static int record(unsigned, void*, void* statement, void*) {
    if (current_ != nullptr)
      current_->all_.emplace_back(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
    return 0;
  }
  static inline StatementLog* current_ = nullptr;
  std::vector<std::string> all_;
};

// The plan of `sql`, one detail line after another, children indented under their parent.
std::string query_plan(storage::db::Connection& c, const std::string& sql) {
  auto statement = c.prepare("EXPLAIN QUERY PLAN " + sql);
  if (!statement) return "cannot plan: " + statement.error().message;
  std::map<std::int64_t, int> depth{{0, -1}};
  std::string out;
  for (;;) {
    auto row = statement->step();
    if (!row || !*row) break;
    const std::int64_t id = statement->integer(0).value();
    const std::int64_t parent = statement->integer(1).value();
    depth[id] = depth[parent] + 1;
    out += std::string(static_cast<std::size_t>(depth[id]) * 2, ' ') + statement->text(3).value() +
           "\n";
  }
  return out;
}

struct PlanCase {
  const char* method;
  const char* params;
  // Each reading statement's plan, in the order the request runs them.
  std::vector<std::string> plans;
};

TEST(LibraryQueryPlan, EachRequestUsesItsIndex) {
  varnell_test::TempDir dir;
  {
    auto db = storage::db::open_database_in(dir.path()).value();
    for (int i = 0; i < 40; ++i)
      insert_session(db, {.id = "s" + std::to_string(i),
                          .started_ms = 1'000 + i,
                          .context = keyed_context(model::GameId::Acc, "Car", "Track")});
  }
  const std::string page_head =
      "SCAN s USING INDEX sessions_started\n"
      "CORRELATED SCALAR SUBQUERY 1\n"
      "  SEARCH l USING COVERING INDEX stored_laps_session (session_id=?)\n"
      "CORRELATED SCALAR SUBQUERY 2\n"
      "  SEARCH l USING INDEX sqlite_autoindex_stored_laps_1 (session_id=?)\n";
  const PlanCase cases[] = {
      {"query_sessions", "{}", {"SCAN s USING COVERING INDEX sessions_context\n", page_head}},
      {"query_sessions",
       R"({"sort":"oldest","offset":20})",
       {"SCAN s USING COVERING INDEX sessions_context\n", page_head}},
      {"query_sessions",
       R"({"filters":{"gameId":"acc","carKey":"acc:car:car"}})",
       {"SEARCH s USING INDEX sessions_context (<expr>=? AND <expr>=?)\n",
        "SEARCH s USING INDEX sessions_context (<expr>=? AND <expr>=?)\n"
        "CORRELATED SCALAR SUBQUERY 1\n"
        "  SEARCH l USING COVERING INDEX stored_laps_session (session_id=?)\n"
        "CORRELATED SCALAR SUBQUERY 2\n"
        "  SEARCH l USING INDEX sqlite_autoindex_stored_laps_1 (session_id=?)\n"
        "USE TEMP B-TREE FOR ORDER BY\n"}},
      // The newest session of each game, car and track: one pass over the context index.
      {"session_catalog",
       "{}",
       {"CO-ROUTINE ranked\n"
        "  CO-ROUTINE (subquery-4)\n"
        "    SCAN sessions USING INDEX sessions_context\n"
        "    USE TEMP B-TREE FOR RIGHT PART OF ORDER BY\n"
        "  SCAN (subquery-4)\n"
        "SCAN ranked\n"
        "USE TEMP B-TREE FOR ORDER BY\n"}},
      // Sizes are in every row: one scan of each table, the laps read once.
      {"storage_info", "{}", {"SCAN sessions\n", "SCAN stored_laps\n"}},
  };
  auto reader = storage::db::open_database_in(dir.path()).value();
  for (const auto& c : cases) {
    std::vector<std::string> statements;
    {
      StatementLog log;
      const auto outcome = bridge_call(c.method, json::parse(c.params).value(), dir.path(), {});
      ASSERT_EQ(outcome.kind, BridgeOutcome::Kind::Value) << c.method << " " << outcome.error;
      statements = log.selects();
    }
    // The open's own schema check first, then the request's statements.
    std::vector<std::string> plans;
    for (const auto& sql : statements) {
      if (sql.find("sqlite_master") != std::string::npos ||
          sql.find("FROM schema_version") != std::string::npos)
        continue;
      plans.push_back(query_plan(reader, sql));
    }
    EXPECT_EQ(plans, c.plans) << c.method << " " << c.params;
  }
}

}  // namespace
}  // namespace varnell_core::bridge
