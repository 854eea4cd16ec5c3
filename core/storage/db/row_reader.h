#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/result.h"
#include "json/json.h"
#include "session/records/lap_summary.h"
#include "session/records/race_records.h"
#include "storage/db/sqlite.h"

// The one way list reads of "gt7.db" map rows onto records: `collect_rows` steps a bound
// statement and maps each row with a row mapping that reads fixed columns with the
// Statement's value kinds (text, optional text, integer, optional integer, int32, real,
// optional real, flag, optional blob) or `json_record`. All or nothing: the first failing
// column ends the read and no part of the list is returned. Reads never write.
namespace varnell_core::storage::db {

// The JSON record kind: column `column` read as text (valid UTF-8) and parsed whole by
// `parse` (text in, Result<T, json::Error> out); a parse failure is "Conversion error from
// type Text at index: <column>, " and the reader's message with its position.
template <class Parse>
auto json_record(const Statement& row, int column, Parse&& parse)
    -> DbResult<std::decay_t<decltype(parse(std::string_view()).value())>> {
  VARNELL_ASSIGN_OR_RETURN(auto text, row.text(column));
  auto record = parse(std::string_view(text));
  if (!record)
    return fail(DbError::conversion(column, "Text", json::json_error_text(record.error())));
  return std::move(record).value();
}

// The Statement's value kind for a member of type T: text, optional text, integer, optional
// integer, int32, real, optional real, flag or optional blob.
template <class T>
DbResult<T> column_value(const Statement& row, int column) {
  if constexpr (std::is_same_v<T, std::string>)
    return row.text(column);
  else if constexpr (std::is_same_v<T, std::optional<std::string>>)
    return row.optional_text(column);
  else if constexpr (std::is_same_v<T, std::int64_t>)
    return row.integer(column);
  else if constexpr (std::is_same_v<T, std::optional<std::int64_t>>)
    return row.optional_integer(column);
  else if constexpr (std::is_same_v<T, std::int32_t>)
    return row.int32(column);
  else if constexpr (std::is_same_v<T, double>)
    return row.real(column);
  else if constexpr (std::is_same_v<T, std::optional<double>>)
    return row.optional_real(column);
  else if constexpr (std::is_same_v<T, bool>)
    return row.flag(column);
  else if constexpr (std::is_same_v<T, std::optional<Blob>>)
    return row.optional_blob(column);
  else
    static_assert(sizeof(T) == 0, "no column kind reads this type");
}

// Reads the columns `first`, `first` + 1, ... into `members` in that order, each with the
// kind of its type (column_value); the first failing column ends the read with its error.
template <class... T>
DbStatus read_columns(const Statement& row, int first, T&... members) {
  DbStatus status = db_ok();
  int column = first;
  const auto one = [&](auto& member) {
    auto value = column_value<std::remove_cvref_t<decltype(member)>>(row, column++);
    if (!value)
      status = fail(std::move(value).error());
    else
      member = std::move(*value);
    return static_cast<bool>(status);
  };
  (one(members) && ...);
  return status;
}

// Prepares `sql` on `db`, binds `params` to ?1, ?2, ... and maps every row with `map`
// (const Statement& in, DbResult<T> out), in row order. The statement is finished when the
// read returns.
template <class Map, class... Params>
auto collect_rows(Connection& db, std::string_view sql, const std::tuple<Params...>& params,
                  Map&& map)
    -> DbResult<
        std::vector<std::decay_t<decltype(map(std::declval<const Statement&>()).value())>>> {
  using T = std::decay_t<decltype(map(std::declval<const Statement&>()).value())>;
  VARNELL_ASSIGN_OR_RETURN(auto statement, db.prepare(sql));
  VARNELL_TRY(std::apply([&](const auto&... p) { return statement.bind_all(p...); }, params));
  std::vector<T> rows;
  VARNELL_TRY(for_each_row(statement, [&](const Statement& row) -> DbStatus {
    VARNELL_ASSIGN_OR_RETURN(auto record, map(row));
    rows.push_back(std::move(record));
    return db_ok();
  }));
  return rows;
}

// The first row of `sql` with `params` bound to ?1, ?2, ..., mapped by `map`; no row is
// DbError::no_rows(). The statement is finished when the read returns.
template <class Map, class... Params>
auto first_row(Connection& db, std::string_view sql, Map&& map, const Params&... params)
    -> decltype(map(std::declval<const Statement&>())) {
  VARNELL_ASSIGN_OR_RETURN(auto statement, db.prepare(sql));
  VARNELL_TRY(statement.bind_all(params...));
  VARNELL_ASSIGN_OR_RETURN(auto row, statement.step());
  if (!row) return fail(DbError::no_rows());
  return map(static_cast<const Statement&>(statement));
}

// Row mappings shared by several owners.

// Column 0 as a LapSummary ("SELECT data FROM stored_laps ...").
DbResult<session::records::LapSummary> next_lap_summary_row(const Statement& row);

// One stored lap with its blobs ("SELECT data,samples,trace FROM stored_laps ...").
struct StoredLapRow {
  session::records::LapSummary summary;
  std::optional<Blob> samples;
  std::optional<Blob> trace;
};
DbResult<StoredLapRow> next_stored_lap_row(const Statement& row);

// Column 0 as a text, e.g. a lap id or a stored context.
DbResult<std::string> first_text_column(const Statement& row);

// Columns 0 and 1 as texts, e.g. (lap id, analysis JSON) or (session id, recording path).
DbResult<std::pair<std::string, std::string>> next_text_row(const Statement& row);

// Column 0 as an optional text ("SELECT lap_id FROM stored_laps WHERE session_id=?1"); the
// caller keeps the ids that are not NULL.
DbResult<std::optional<std::string>> next_lap_id_row(const Statement& row);

// One `session_events.data` text as a SessionEvent (only white space may follow), or the
// reader's message with its line and column as a refusal.
DbResult<session::records::SessionEvent> next_stored_event(std::string_view data);

}  // namespace varnell_core::storage::db
