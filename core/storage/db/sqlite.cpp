/*
 * Wraps the SQLite C API in owning types that report failures as DbError values. A Connection
 * prepares Statements, which bind parameters, step through rows and read columns with strict type
 * checks; Transaction and BlobPrefixReader work on a connection they do not own. The step budget
 * and the busy wait live in heap records whose addresses SQLite holds as callback contexts, so
 * they keep their place when a Connection moves and are unhooked before they are freed.
 */
#include "storage/db/sqlite.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <thread>
#include <utility>

#include "codec/utf8.h"
#include "storage/db/paths.h"

namespace varnell_core::storage::db {

namespace {

// The connection's last error when it is this failure, else the generic text of the code
// (a failure before the connection recorded it).
DbError engine_error(sqlite3* db, int rc) {
  DbError e;
  // The low byte of an extended code is its primary code, so only that byte is compared: a
  // connection reporting 261 (SQLITE_BUSY_RECOVERY) matches an rc of 5 (SQLITE_BUSY), as 261 &
  // 0xff is 5. Without a match the connection's message may belong to some other call.
  if (db && (sqlite3_extended_errcode(db) & 0xff) == (rc & 0xff)) {
    e.extended_code = sqlite3_extended_errcode(db);
    e.message = sqlite3_errmsg(db);
  } else {
    e.extended_code = rc;
    e.message = sqlite3_errstr(rc);
  }
  e.code = e.extended_code & 0xff;
  return e;
}

const char* type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    default: return "Null";
  }
}

}  // namespace

// Errors raised by this layer rather than by the engine carry 0 in both code fields; their kind
// tells them apart.
DbError DbError::invalid_query() { return {Kind::InvalidQuery, 0, 0, "Query is not read-only"}; }

DbError DbError::no_rows() { return {Kind::NoRows, 0, 0, "Query returned no rows"}; }

DbError DbError::refused(std::string text) { return {Kind::Refused, 0, 0, std::move(text)}; }

DbError DbError::conversion(int column, std::string_view type, std::string_view detail) {
  std::string text = "Conversion error from type ";
  text.append(type).append(" at index: ").append(std::to_string(column)).append(", ");
  text.append(detail);
  return {Kind::Conversion, 0, 0, std::move(text)};
}

DbError DbError::out_of_range(int column, std::int64_t value) {
  return {Kind::OutOfRange, 0, 0,
          "Integer " + std::to_string(value) + " out of range at index " + std::to_string(column)};
}

DbError DbError::utf8(int column) {
  return {Kind::Utf8, 0, 0, "invalid utf-8 sequence at index " + std::to_string(column)};
}

DbError DbError::column_type(int column, std::string_view name, std::string_view type) {
  std::string text = "Invalid column type ";
  text.append(type).append(" at index: ").append(std::to_string(column)).append(", name: ");
  text.append(name);
  return {Kind::ColumnType, 0, 0, std::move(text)};
}

std::string path_text(const std::filesystem::path& path) {
  const auto u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
}

// Going through u8string makes the path read the bytes as UTF-8 whatever the platform's narrow
// encoding is, which mirrors path_text.
std::filesystem::path path_from_text(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// ---------------------------------------------------------------------------------------
// Statement

Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), db_(other.db_) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  // Without this check a self-move would finalize the statement and then keep the freed pointer.
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
    db_ = other.db_;
  }
  return *this;
}

// Finalizing a null pointer does nothing, so a moved-from statement can be destroyed.
Statement::~Statement() { sqlite3_finalize(stmt_); }

DbError Statement::last_error(int rc) const { return engine_error(db_, rc); }

DbError Statement::type_error(int column) const {
  const char* name = sqlite3_column_name(stmt_, column);
  return DbError::column_type(column, name ? name : "",
                              type_name(sqlite3_column_type(stmt_, column)));
}

// Returns from the enclosing method on both paths, so it has to be the last thing in a bind body.
#define VARNELL_BIND(call)                            \
  do {                                                \
    const int rc = (call);                            \
    if (rc != SQLITE_OK) return fail(last_error(rc)); \
    return db_ok();                                   \
  } while (false)

DbStatus Statement::bind_null(int index) { VARNELL_BIND(sqlite3_bind_null(stmt_, index)); }

DbStatus Statement::bind(int index, std::int64_t value) {
  VARNELL_BIND(sqlite3_bind_int64(stmt_, index, value));
}

DbStatus Statement::bind(int index, double value) {
  VARNELL_BIND(sqlite3_bind_double(stmt_, index, value));
}

DbStatus Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text before the call returns, so the caller's buffer
  // may go away before the first step. The length is passed, so no terminator is needed.
  VARNELL_BIND(
      sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

DbStatus Statement::bind(int index, std::span<const std::uint8_t> blob) {
  // A zero-length blob is still a blob, not NULL.
  static const std::uint8_t kEmpty = 0;
  // SQLite binds NULL for a null data pointer, which an empty span can have. kEmpty only lends an
  // address; with size 0 its byte is not read.
  VARNELL_BIND(sqlite3_bind_blob64(stmt_, index, blob.empty() ? &kEmpty : blob.data(), blob.size(),
                                   SQLITE_TRANSIENT));
}

#undef VARNELL_BIND

// True means the column readers may be used on the current row until the next step or reset; false
// means the statement has finished.
DbResult<bool> Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return fail(last_error(rc));
}

// Steps to the end even when rows come back, because a statement is complete only once SQLite
// reports SQLITE_DONE.
DbStatus Statement::run() {
  for (;;) {
    VARNELL_ASSIGN_OR_RETURN(auto row, step());
    if (!row) return db_ok();
  }
}

// The result is ignored because sqlite3_reset only repeats the failure of the last step, which
// step has already returned. Bound values stay bound.
void Statement::reset() { sqlite3_reset(stmt_); }

void Statement::reset_as_prepared() {
  sqlite3_reset(stmt_);
  // The last argument, 1, sets the statement's step counter back to zero, so a later reading
  // covers only the runs after this point.
  sqlite3_stmt_status(stmt_, SQLITE_STMTSTATUS_VM_STEP, 1);
}

bool Statement::is_null(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

DbResult<std::int64_t> Statement::integer(int column) const {
  // The type is checked first because sqlite3_column_int64 would convert silently, turning the
  // text 'abc' into 0.
  if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) return fail(type_error(column));
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, column));
}

DbResult<std::optional<std::int64_t>> Statement::optional_integer(int column) const {
  if (is_null(column)) return std::optional<std::int64_t>();
  VARNELL_ASSIGN_OR_RETURN(auto v, integer(column));
  return std::optional<std::int64_t>(v);
}

DbResult<std::int32_t> Statement::int32(int column) const {
  VARNELL_ASSIGN_OR_RETURN(auto v, integer(column));
  // Checked before narrowing: 3000000000 exceeds 2147483647 and is reported as out of range
  // instead of wrapping to a negative number.
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    return fail(DbError::out_of_range(column, v));
  return static_cast<std::int32_t>(v);
}

DbResult<bool> Statement::flag(int column) const {
  VARNELL_ASSIGN_OR_RETURN(auto v, integer(column));
  return v != 0;
}

DbResult<double> Statement::real(int column) const {
  const int type = sqlite3_column_type(stmt_, column);
  // Integers are accepted too, since a whole number may be stored as one; SQLite converts it to a
  // double.
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return fail(type_error(column));
  return sqlite3_column_double(stmt_, column);
}

DbResult<std::optional<double>> Statement::optional_real(int column) const {
  if (is_null(column)) return std::optional<double>();
  VARNELL_ASSIGN_OR_RETURN(auto v, real(column));
  return std::optional<double>(v);
}

DbResult<std::string> Statement::text(int column) const {
  if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT) return fail(type_error(column));
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  // The byte count is asked for after sqlite3_column_text, so it is the length of the UTF-8 form.
  // Building from pointer and length keeps embedded zero bytes.
  std::string out(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
  // SQLite stores text without validating its encoding, so malformed bytes are caught here.
  if (!codec::is_valid_utf8(out)) return fail(DbError::utf8(column));
  return out;
}

DbResult<std::optional<std::string>> Statement::optional_text(int column) const {
  if (is_null(column)) return std::optional<std::string>();
  VARNELL_ASSIGN_OR_RETURN(auto v, text(column));
  return std::optional<std::string>(std::move(v));
}

DbResult<std::optional<Blob>> Statement::optional_blob(int column) const {
  const int type = sqlite3_column_type(stmt_, column);
  if (type == SQLITE_NULL) return std::optional<Blob>();
  if (type != SQLITE_BLOB) return fail(type_error(column));
  const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
  const auto n = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
  // SQLite returns a null pointer for a zero-length blob. That becomes an empty Blob, which stays
  // distinct from the none given for NULL.
  return std::optional<Blob>(p ? Blob(p, p + n) : Blob());
}

// ---------------------------------------------------------------------------------------
// Connection

DbResult<Connection> Connection::open_text(const std::string& path, int flags) {
  // SQLite's allocation statistics cost a global mutex on every allocation (reading a schema
  // makes hundreds) and nothing here reads them. The setting only takes before the library's
  // first use, and every connection of the process is opened here.
  static const bool kStatisticsOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
  (void)kStatisticsOff;
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the error text and must be closed.
    // The error is therefore built before the close.
    DbError e = engine_error(db, rc);
    sqlite3_close_v2(db);
    return fail(std::move(e));
  }
  sqlite3_extended_result_codes(db, 1);
  return Connection(db);
}

namespace {

constexpr int kStepCheckInterval = 10'000;

// SQLite calls this every kStepCheckInterval steps of any statement of the connection;
// `max_steps` is what is left of the connection's budget. (A statement's own step counter
// would not do: SQLite adds to it only when a step returns, and one step of an endless
// query never does.)
int over_step_limit(void* context) {
  auto* limit = static_cast<Connection::StepLimit*>(context);
  // The budget is spent in whole intervals and shared by all statements of the connection. With
  // 25000 it falls to 15000, 5000 and then -5000, so the third call stops the statement, at about
  // 30000 steps. A nonzero return makes it fail with SQLITE_INTERRUPT, and a spent budget stops
  // later statements at their first check.
  limit->max_steps -= kStepCheckInterval;
  return limit->max_steps < 0 ? 1 : 0;
}

// The longest sleep of one busy wait: the waiter's own work runs at least this often.
constexpr int kBusySliceMs = 20;

std::int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// SQLite's busy handler for set_busy_wait: `count` is 0 at the first call of each wait.
int wait_while_busy(void* context, int count) {
  auto* wait = static_cast<Connection::BusyWait*>(context);
  const std::int64_t now = steady_ns();
  if (count == 0) wait->started_ns = now;
  const auto waited_ms = static_cast<int>((now - wait->started_ns) / 1'000'000);
  // Returning 0 gives up, and the blocked call fails with SQLITE_BUSY. A total of 0 ends the wait
  // at the first call.
  if (waited_ms >= wait->total_ms) return 0;
  // Short sleeps first, as SQLite's own timeout does: most locks are held a few ms.
  const int slice = std::min({1 << std::min(count, 6), kBusySliceMs, wait->total_ms - waited_ms});
  // The sleeps run 1, 2, 4, 8, 16 and then 20 ms; capping the shift at 6 keeps it from overflowing
  // on long waits. The last sleep is cut to what remains: with a total of 50 and 31 ms gone, it is
  // 19.
  std::this_thread::sleep_for(std::chrono::milliseconds(slice));
  if (wait->on_wait)
    wait->on_wait(wait->context, static_cast<int>((steady_ns() - wait->started_ns) / 1'000'000));
  // Nonzero tells SQLite to try the lock again.
  return 1;
}

}  // namespace

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      step_limit_(std::exchange(other.step_limit_, nullptr)),
      busy_wait_(std::exchange(other.busy_wait_, nullptr)) {}

// Closes the connection held so far before taking over the other's handle and records; the self
// check keeps that close from destroying the very connection being moved.
Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
    step_limit_ = std::exchange(other.step_limit_, nullptr);
    busy_wait_ = std::exchange(other.busy_wait_, nullptr);
  }
  return *this;
}

Connection::~Connection() { close(); }

void Connection::close() {
  // A statement that outlives the connection must not reach a freed limit.
  if (db_ != nullptr && step_limit_) sqlite3_progress_handler(db_, 0, nullptr, nullptr);
  if (db_ != nullptr && busy_wait_) sqlite3_busy_handler(db_, nullptr, nullptr);
  // With statements still unfinalized, sqlite3_close_v2 defers the real close until the last of
  // them is gone. That is why the handlers are removed above and the records are freed only below.
  sqlite3_close_v2(db_);
  db_ = nullptr;
  delete step_limit_;
  step_limit_ = nullptr;
  delete busy_wait_;
  busy_wait_ = nullptr;
}

void Connection::set_busy_wait(int total_ms, void (*on_wait)(void*, int), void* context) {
  if (busy_wait_ == nullptr) busy_wait_ = new BusyWait{};
  busy_wait_->total_ms = total_ms;
  busy_wait_->on_wait = on_wait;
  busy_wait_->context = context;
  // SQLite keeps one busy handler per connection, so this replaces a timeout from
  // set_busy_timeout, and a later set_busy_timeout replaces this. The caller's context is not
  // owned and must stay valid as long as the handler can run.
  sqlite3_busy_handler(db_, wait_while_busy, busy_wait_);
}

void Connection::limit_statement_steps(std::int64_t max_steps) {
  if (step_limit_ == nullptr) step_limit_ = new StepLimit{};
  step_limit_->db = db_;
  // Calling again refills the budget rather than adding to what is left.
  step_limit_->max_steps = max_steps;
  sqlite3_progress_handler(db_, kStepCheckInterval, over_step_limit, step_limit_);
}

DbResult<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  // No tail pointer is requested, so only the first statement in the text is compiled;
  // execute_batch runs several.
  const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return fail(engine_error(db_, rc));
  }
  return Statement(stmt, db_);
}

// Stops at the first failing statement. Those before it keep their effect unless a surrounding
// transaction is rolled back.
DbStatus Connection::execute_batch(const char* sql) {
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(engine_error(db_, rc));
  return db_ok();
}

DbStatus Connection::set_busy_timeout(int ms) {
  const int rc = sqlite3_busy_timeout(db_, ms);
  if (rc != SQLITE_OK) return fail(engine_error(db_, rc));
  return db_ok();
}

std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }

BlobPrefixReader::~BlobPrefixReader() { sqlite3_blob_close(blob_); }

DbResult<Blob> BlobPrefixReader::read(std::int64_t rowid, std::size_t max_bytes) {
  // Once a handle is open, reopening moves it to another row of the same table and column, which
  // is cheaper than opening a new one. The 0 before the handle asks for read-only access.
  int rc = blob_ != nullptr
               ? sqlite3_blob_reopen(blob_, rowid)
               : sqlite3_blob_open(db_.handle(), "main", table_, column_, rowid, 0, &blob_);
  if (rc != SQLITE_OK) {
    DbError error = engine_error(db_.handle(), rc);
    sqlite3_blob_close(blob_);  // a failed reopen leaves the handle unusable
    blob_ = nullptr;
    return fail(std::move(error));
  }
  // A limit of 16 on a blob of 5 bytes reads 5; a longer blob is cut at the limit without an
  // error.
  Blob bytes(std::min<std::size_t>(max_bytes, static_cast<std::size_t>(sqlite3_blob_bytes(blob_))));
  rc = bytes.empty() ? SQLITE_OK
                     : sqlite3_blob_read(blob_, bytes.data(), static_cast<int>(bytes.size()), 0);
  if (rc != SQLITE_OK) return fail(engine_error(db_.handle(), rc));
  return bytes;
}

// ---------------------------------------------------------------------------------------
// Transaction

DbResult<Transaction> Transaction::begin(Connection& connection) {
  // Takes no lock until the first read or write, so a busy error can still come from a later
  // statement.
  VARNELL_TRY(connection.execute_batch("BEGIN DEFERRED"));
  return Transaction(connection);
}

DbResult<Transaction> Transaction::begin_immediate(Connection& connection) {
  // Takes the write lock at once, so waiting for another writer happens here and not midway
  // through the work.
  VARNELL_TRY(connection.execute_batch("BEGIN IMMEDIATE"));
  return Transaction(connection);
}

Transaction::Transaction(Transaction&& other) noexcept
    : connection_(other.connection_), open_(std::exchange(other.open_, false)) {}

Transaction::~Transaction() {
  // Runs when commit was not called or failed. A destructor cannot report the result, so it is
  // dropped; the connection must outlive the transaction.
  if (open_) connection_->execute_batch("ROLLBACK");
}

DbStatus Transaction::commit() {
  auto s = connection_->execute_batch("COMMIT");
  // A failed commit leaves the transaction marked open, so the caller can try again, for instance
  // after a busy error, or let the destructor roll back.
  if (s) open_ = false;
  return s;
}

}  // namespace varnell_core::storage::db
