#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "context/session_context.h"
#include "storage/db/sqlite.h"

namespace model = varnell_core::model;

// Session rows written straight into "gt7.db" for the tests of the session library, and a
// way to let another connection commit while one of ours is inside a transaction.
namespace varnell_test::db {

namespace ctx = varnell_core::context;

struct SessionRow {
  std::string id;
  std::int64_t started_ms = 1'000;
  std::string title{};
  std::string notes{};
  std::string car_name = "Car";
  std::string track_name = "Track";
  std::string source = "live";
  std::optional<std::string> driver{};
  std::string status = "closed";
  bool favorite = false;
  ctx::SessionContext context{};
  std::optional<std::string> recording_path{};
  std::optional<std::int64_t> recording_bytes{};
};

inline void insert_session(varnell_core::storage::db::Connection& c, const SessionRow& r) {
  auto s = c.execute(
      "INSERT INTO sessions(id,started_ms,title,notes,car_name,track_name,source,driver,status,"
      "favorite,context,captured_context,recording_path,recording_bytes) VALUES "
      "(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?11,?12,?13)",
      r.id, r.started_ms, r.title, r.notes, r.car_name, r.track_name, r.source, r.driver, r.status,
      std::int64_t{r.favorite}, ctx::serialize_session_context(r.context), r.recording_path,
      r.recording_bytes);
  if (!s) throw std::runtime_error(s.error().message);
}

// A complete context of `game` ("acc:car:<car>", "acc:track:<track>").
inline ctx::SessionContext keyed_context(varnell_core::model::GameId game, const std::string& car,
                                         const std::string& track) {
  return ctx::telemetry_context(game, 0, car, track, track);
}

// Runs `sql` on `other` once, at the first moment `ours` is inside a transaction that holds
// a read or write lock (from a progress handler of `ours`), and keeps its result. Removed
// when it goes.
class CommitInBetween {
 public:
  CommitInBetween(varnell_core::storage::db::Connection& ours,
                  varnell_core::storage::db::Connection& other, std::string sql)
      : ours_(ours), other_(other), sql_(std::move(sql)) {
    sqlite3_progress_handler(ours_.handle(), 1, &CommitInBetween::tick, this);
  }
  ~CommitInBetween() { sqlite3_progress_handler(ours_.handle(), 0, nullptr, nullptr); }
  CommitInBetween(const CommitInBetween&) = delete;
  CommitInBetween& operator=(const CommitInBetween&) = delete;

  bool ran() const { return result_.has_value(); }
  // Whether the other connection's statement went through.
  bool committed() const { return result_.value_or(false); }

 private:
  static int tick(void* self) {
    auto* me = static_cast<CommitInBetween*>(self);
    if (!me->result_ && sqlite3_txn_state(me->ours_.handle(), "main") != SQLITE_TXN_NONE &&
        !sqlite3_get_autocommit(me->ours_.handle()))
      me->result_ = static_cast<bool>(me->other_.execute(me->sql_));
    return 0;
  }

  varnell_core::storage::db::Connection& ours_;
  varnell_core::storage::db::Connection& other_;
  std::string sql_;
  std::optional<bool> result_;
};

}  // namespace varnell_test::db
