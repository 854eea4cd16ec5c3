#pragma once

#include <filesystem>
#include <utility>

#include "storage/db/session_database.h"

namespace varnell_core::bridge {

// Runs `operation` (a callable taking storage::db::SessionDatabase& and returning a
// Result with a text error) on a connection of the request's own to "gt7.db" in
// `data_dir`; the connection is closed before the result is returned, so the answer is
// written without it. An open failure is the result, with its text.
template <class F>
auto on_request_database(const std::filesystem::path& data_dir, F&& operation)
    -> decltype(operation(std::declval<storage::db::SessionDatabase&>())) {
  auto database = storage::db::open_database_in(data_dir);
  if (!database) return fail(std::move(database).error());
  return std::forward<F>(operation)(*database);
}

}  // namespace varnell_core::bridge
