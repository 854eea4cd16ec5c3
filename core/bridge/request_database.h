#pragma once

#include <filesystem>
#include <type_traits>
#include <utility>

#include "bridge/params.h"
#include "bridge/request.h"
#include "json/json.h"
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

// The whole of a request that answers what one database operation returns: `operation` as
// on_request_database runs it, then `answer(result)` (a json::Value) once the connection
// is closed. The operation's error is the answer, with its text.
template <class Operation, class Answer>
Result<json::Value> answer_from_database(const std::filesystem::path& data_dir,
                                         Operation&& operation, Answer&& answer) {
  VARNELL_ASSIGN_OR_RETURN(auto result,
                           on_request_database(data_dir, std::forward<Operation>(operation)));
  return std::forward<Answer>(answer)(std::move(result));
}

// The same for a request that reads one stored session: `operation(database, id)` with the
// text parameter `sessionId` (missing or no text is "", which matches no session), read once
// the connection is open.
template <class Operation, class Answer>
Result<json::Value> answer_for_session(const Request& request, Operation&& operation,
                                       Answer&& answer) {
  return answer_from_database(
      request.data_dir,
      [&](storage::db::SessionDatabase& database) {
        return operation(database, text_param_view(request.params, "sessionId"));
      },
      std::forward<Answer>(answer));
}

// An answer for answer_from_database: every item of the returned list as `value_of(item)`
// makes it, in order, as a JSON array. A list handed over whole (as answer_from_database
// hands it) gives its items up, so a `value_of` taking an item by value moves its texts.
template <class ValueOf>
auto array_of(ValueOf value_of) {
  return [value_of](auto&& items) {
    json::Value out = json::Value::array();
    for (auto& item : items) {
      if constexpr (std::is_rvalue_reference_v<decltype(items)>)
        out.push_back(value_of(std::move(item)));
      else
        out.push_back(value_of(item));
    }
    return out;
  };
}

// The same for a request whose parameters are first read as one query: `read(params)`
// (its error is the answer, and the database is never opened), then `operation(database,
// query)`, then `answer(result)`.
template <class Read, class Operation, class Answer>
Result<json::Value> answer_query(const Request& request, Read&& read, Operation&& operation,
                                 Answer&& answer) {
  VARNELL_ASSIGN_OR_RETURN(auto query, std::forward<Read>(read)(request.params));
  return answer_from_database(
      request.data_dir,
      [&](storage::db::SessionDatabase& database) { return operation(database, query); },
      std::forward<Answer>(answer));
}

}  // namespace varnell_core::bridge
