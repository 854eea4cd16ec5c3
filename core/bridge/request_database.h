#pragma once

#include <filesystem>
#include <type_traits>
#include <utility>

#include "storage/db/session_database.h"

namespace varnell_core::bridge {

// The one way a request handler reaches "gt7.db". Runs `operation` (a callable taking
// storage::db::SessionDatabase& and returning a Result, with a text error or a database
// error) on a connection of the request's own to "gt7.db" in `data_dir`. The connection is
// closed when this returns, so the handler writes its answer from the returned value
// without it. An open failure is the result, with its text; a database error becomes its
// text here, where the request answers.
template <class F>
auto on_request_database(const std::filesystem::path& data_dir, F&& operation) {
  using Returned = decltype(operation(std::declval<storage::db::SessionDatabase&>()));
  using Value = std::remove_cvref_t<decltype(std::declval<Returned&>().value())>;
  auto database = storage::db::open_database_in(data_dir);
  if (!database) return Result<Value>(fail(std::move(database).error()));
  Returned result = std::forward<F>(operation)(*database);
  if (!result) return Result<Value>(fail(std::move(result).error()));
  return Result<Value>(std::move(result).value());
}

}  // namespace varnell_core::bridge
