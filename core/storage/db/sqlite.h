#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/result.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_blob;

// A small RAII layer over the SQLite C API: one connection, its prepared statements, and
// the database error every storage operation returns. Every value reaches SQL as a bound
// parameter; statement texts are fixed by the code.
namespace varnell_core::storage::db {

// A database error with its display text: the one error type of storage operations. SQLite
// failures carry the engine's primary and extended result codes (the session writer sorts
// errors by them); the access layer's own errors and the storage's refusals have code 0.
struct DbError {
  enum class Kind {
    Sqlite,
    InvalidQuery,
    NoRows,
    Conversion,
    OutOfRange,
    ColumnType,
    Utf8,
    Refused
  };
  Kind kind = Kind::Sqlite;
  int code = 0;           // SQLITE_BUSY, SQLITE_CONSTRAINT, ...
  int extended_code = 0;  // SQLITE_CONSTRAINT_PRIMARYKEY, ...
  std::string message;    // the display text

  // The refusal of an argument or state: "Query is not read-only".
  static DbError invalid_query();
  // A single-row read that found nothing: "Query returned no rows".
  static DbError no_rows();
  // A column whose value does not convert: "Conversion error from type <type> at index:
  // <column>, <detail>".
  static DbError conversion(int column, std::string_view type, std::string_view detail);
  // An integer outside the target type: "Integer <value> out of range at index <column>".
  static DbError out_of_range(int column, std::int64_t value);
  // A column of another SQL type: "Invalid column type <type> at index: <column>, name:
  // <name>".
  static DbError column_type(int column, std::string_view name, std::string_view type);
  // TEXT that is not valid UTF-8: "invalid utf-8 sequence at index <column>".
  static DbError utf8(int column);
  // A storage operation's own refusal (a bad name, an unknown id, a file that is no
  // backup) with the text the user sees.
  static DbError refused(std::string text);

  // The same error with `prefix` before its text; kind and codes are kept.
  DbError prefixed(std::string_view prefix) && {
    message.insert(0, prefix);
    return std::move(*this);
  }

  // The display text. The one place a database error becomes text: a Result with a text
  // error takes a DbError through it, so `return fail(std::move(r).error());` (or
  // VARNELL_TRY) forwards a database failure from a function that answers text.
  explicit operator std::string() && { return std::move(message); }
};

template <class T>
using DbResult = Result<T, DbError>;
using DbStatus = Status<DbError>;
inline DbStatus db_ok() { return Unit{}; }

// The display text of a database error; the error is consumed.
inline std::string sql_error_text(DbError error) { return std::string(std::move(error)); }
// What a look-up found: the look-up's own error when it failed, the refusal `missing` when
// it found nothing.
template <class T>
DbResult<T> found_or_refused(DbResult<std::optional<T>> result, std::string_view missing) {
  VARNELL_TRY(result);
  if (!*result) return fail(DbError::refused(std::string(missing)));
  return std::move(**result);
}
// A text-error result (a parameter check run inside a storage operation) with its text as
// a refusal.
template <class T>
DbResult<T> refuse_on_error(Result<T> result) {
  if (!result) return fail(DbError::refused(std::move(result).error()));
  return std::move(result).value();
}

using Blob = std::vector<std::uint8_t>;

// A prepared statement. Bind, then step; finalized when dropped. Belongs to the thread
// that owns its connection.
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters are numbered from 1, as "?1" in the text.
  DbStatus bind_null(int index);
  DbStatus bind(int index, std::int64_t value);
  DbStatus bind(int index, std::int32_t value) { return bind(index, std::int64_t{value}); }
  DbStatus bind(int index, double value);
  DbStatus bind(int index, std::string_view text);
  DbStatus bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  DbStatus bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  DbStatus bind(int index, std::span<const std::uint8_t> blob);
  DbStatus bind(int index, const Blob& blob) { return bind(index, std::span(blob)); }
  DbStatus bind(int index, std::nullptr_t) { return bind_null(index); }
  template <class T>
  DbStatus bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind_null(index);
  }
  // Binds the values to ?1, ?2, ... in order.
  template <class... Ts>
  DbStatus bind_all(const Ts&... values) {
    int index = 0;
    DbStatus status = db_ok();
    [[maybe_unused]] auto one = [&](const auto& value) {
      ++index;
      if (status) status = bind(index, value);
    };
    (one(values), ...);
    return status;
  }

  // One step: true when a row is ready, false when the statement is done.
  DbResult<bool> step();
  // Steps to the end, ignoring rows.
  DbStatus run();
  // Back to before the first step; bindings stay.
  void reset();
  // The same, and SQLite's count of the statement's steps back to 0 as a fresh prepare has
  // it: the progress handler of limit_statement_steps then ticks where it would for a new
  // statement, so reusing one costs a step budget exactly what preparing it again did.
  void reset_as_prepared();

  // Column reads of the current row. Each fails with the access layer's type, range or
  // conversion error; the optional forms accept NULL.
  bool is_null(int column) const;
  DbResult<std::int64_t> integer(int column) const;
  DbResult<std::optional<std::int64_t>> optional_integer(int column) const;
  DbResult<std::int32_t> int32(int column) const;
  DbResult<bool> flag(int column) const;
  // An integer or a real.
  DbResult<double> real(int column) const;
  DbResult<std::optional<double>> optional_real(int column) const;
  // TEXT holding valid UTF-8; nothing is repaired.
  DbResult<std::string> text(int column) const;
  DbResult<std::optional<std::string>> optional_text(int column) const;
  DbResult<std::optional<Blob>> optional_blob(int column) const;

 private:
  friend class Connection;
  Statement(sqlite3_stmt* stmt, sqlite3* db) : stmt_(stmt), db_(db) {}
  DbError last_error(int rc) const;
  DbError type_error(int column) const;

  sqlite3_stmt* stmt_ = nullptr;
  sqlite3* db_ = nullptr;
};

// Steps through every row, calling `read(const Statement&)` (returning DbStatus) for each;
// the first failure of a step or of `read` ends it.
template <class F>
DbStatus for_each_row(Statement& statement, F&& read) {
  for (;;) {
    VARNELL_ASSIGN_OR_RETURN(auto row, statement.step());
    if (!row) return db_ok();
    if (auto s = read(static_cast<const Statement&>(statement)); !s) return s;
  }
}

// One SQLite connection; closed when dropped. Used by one thread at a time.
class Connection {
 public:
  // sqlite3_open_v2 with the given flags (SQLITE_OPEN_*). `path` is a std::filesystem::path
  // (opened by its UTF-8 text, as path_text gives it) or a text SQLite takes as it is
  // (":memory:"); a template so that this header needs no <filesystem>.
  template <class Path>
  static DbResult<Connection> open(const Path& path, int flags) {
    if constexpr (std::is_convertible_v<const Path&, std::string_view>) {
      return open_text(std::string(std::string_view(path)), flags);
    } else {
      const auto text = path.u8string();
      return open_text(std::string(text.begin(), text.end()), flags);
    }
  }
  // The same with the path's UTF-8 text.
  static DbResult<Connection> open_text(const std::string& path, int flags);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // One statement of fixed text.
  DbResult<Statement> prepare(std::string_view sql);
  // Prepares, binds the values to ?1, ?2, ... and runs one statement to its end.
  template <class... Ts>
  DbStatus execute(std::string_view sql, const Ts&... values) {
    VARNELL_ASSIGN_OR_RETURN(auto stmt, prepare(sql));
    if (auto bound = stmt.bind_all(values...); !bound) return bound;
    return stmt.run();
  }
  // Several statements of fixed text, without parameters.
  DbStatus execute_batch(const char* sql);

  DbStatus set_busy_timeout(int ms);
  // Waits for another connection's lock as the busy timeout does, up to `total_ms` in sleeps
  // of at most 20 ms, and calls `on_wait(context, waited_ms)` after each: for a caller that
  // has work of its own to keep up while the lock is held (the session writer journals
  // meanwhile). Replaces the busy timeout. `on_wait` must not use this connection; `context`
  // must stay valid while statements run (set it again when the owner moves).
  void set_busy_wait(int total_ms, void (*on_wait)(void* context, int waited_ms), void* context);
  // Ends whatever statement is running with SQLite's "interrupted" once the statements of
  // this connection have run `max_steps` steps of SQLite's virtual machine in all (counted
  // from this call, in steps of 10,000): the bound on what one reading of a hostile file may
  // cost.
  void limit_statement_steps(std::int64_t max_steps);
  // Rows changed by the last INSERT, UPDATE or DELETE.
  std::int64_t changes() const;
  sqlite3* handle() const { return db_; }

  // What limit_statement_steps hands to SQLite's progress handler (`max_steps`: what is
  // left of the budget).
  struct StepLimit {
    sqlite3* db = nullptr;
    std::int64_t max_steps = 0;
  };
  // What set_busy_wait hands to SQLite's busy handler.
  struct BusyWait {
    int total_ms = 0;
    void (*on_wait)(void*, int) = nullptr;
    void* context = nullptr;
    std::int64_t started_ns = 0;  // steady clock, at the first call of one wait
  };

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  void close();
  sqlite3* db_ = nullptr;
  // Owned, on the heap: a stable address for SQLite's handler while the connection moves.
  // A bare pointer keeps <memory> out of every file that reads the library.
  StepLimit* step_limit_ = nullptr;
  BusyWait* busy_wait_ = nullptr;  // the same, for set_busy_wait
};

// The first bytes of one column's blobs, row after row, read without the rest of each
// (SQLite's incremental blob reading); the handle moves from row to row without being made
// again. `table` and `column` are fixed names. Used with its connection, on its thread.
class BlobPrefixReader {
 public:
  BlobPrefixReader(Connection& db, const char* table, const char* column)
      : db_(db), table_(table), column_(column) {}
  ~BlobPrefixReader();
  BlobPrefixReader(const BlobPrefixReader&) = delete;
  BlobPrefixReader& operator=(const BlobPrefixReader&) = delete;

  // At most `max_bytes` of the row's blob; the database layer's error for a row that has
  // none or a value that is no blob.
  DbResult<Blob> read(std::int64_t rowid, std::size_t max_bytes);

 private:
  Connection& db_;
  const char* table_;
  const char* column_;
  sqlite3_blob* blob_ = nullptr;
};

// A transaction; rolled back when dropped uncommitted.
class Transaction {
 public:
  // "BEGIN DEFERRED": for reads only. A deferred transaction that has read cannot later
  // take the write lock once another connection committed meanwhile (SQLITE_BUSY at once,
  // whatever the busy timeout).
  static DbResult<Transaction> begin(Connection& connection);
  // "BEGIN IMMEDIATE": takes the write lock at once, waiting up to the busy timeout. Every
  // write transaction of "gt7.db" begins this way.
  static DbResult<Transaction> begin_immediate(Connection& connection);
  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  ~Transaction();

  // "COMMIT"; after a failure the transaction is rolled back when dropped.
  DbStatus commit();

 private:
  explicit Transaction(Connection& connection) : connection_(&connection) {}
  Connection* connection_;
  bool open_ = true;
};

}  // namespace varnell_core::storage::db
