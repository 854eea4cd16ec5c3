#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

// Expected failures are values: a Result holds either the value or the error
// (by default the fixed English text that reaches the user).
namespace varnell_core {

template <class E>
struct Failure {
  E error;
};

template <class E>
Failure<std::decay_t<E>> fail(E&& error) {
  return {std::forward<E>(error)};
}
inline Failure<std::string> fail(const char* text) { return {std::string(text)}; }

template <class T, class E = std::string>
class Result {
 public:
  Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
  template <class F>
  Result(Failure<F> failure) : data_(std::in_place_index<1>, E(std::move(failure.error))) {}

  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(data_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(data_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(data_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const E& error() const& {
    assert(!ok());
    return std::get<1>(data_);
  }
  E&& error() && {
    assert(!ok());
    return std::get<1>(std::move(data_));
  }

 private:
  std::variant<T, E> data_;
};

// Success without a value.
struct Unit {};

template <class E = std::string>
using Status = Result<Unit, E>;

inline Status<> ok_status() { return Unit{}; }

}  // namespace varnell_core

// The error path written once. Both forms evaluate `expr` (a Result or Status) once and,
// on failure, return its error from the enclosing function, whose Result must take that
// error type. Plain statements, so no compiler extension is needed.
//
//   VARNELL_TRY(stmt.bind(1, id));
//   VARNELL_ASSIGN_OR_RETURN(auto stmt, db.prepare("SELECT ..."));
//   VARNELL_ASSIGN_OR_RETURN(row.name, read.text(0));
//
// VARNELL_ASSIGN_OR_RETURN declares a hidden variable in the enclosing scope, so it is
// not the lone statement of an `if` without braces.
// VARNELL_TRY drops the value at once: a lock, a transaction or any other guard is kept
// with VARNELL_ASSIGN_OR_RETURN(const auto held, ...) for as long as it must hold.
// The expression may hold commas (a template argument list).
#define VARNELL_TRY(...)                                                                           \
  do {                                                                                             \
    auto&& varnell_try_result_ = (__VA_ARGS__);                                                    \
    if (!varnell_try_result_) return ::varnell_core::fail(std::move(varnell_try_result_).error()); \
  } while (false)

#define VARNELL_ASSIGN_OR_RETURN(var, ...)                                                  \
  VARNELL_ASSIGN_OR_RETURN_IMPL_(VARNELL_RESULT_CONCAT_(varnell_result_, __COUNTER__), var, \
                                 __VA_ARGS__)

#define VARNELL_RESULT_CONCAT_INNER_(a, b) a##b
#define VARNELL_RESULT_CONCAT_(a, b) VARNELL_RESULT_CONCAT_INNER_(a, b)
#define VARNELL_ASSIGN_OR_RETURN_IMPL_(tmp, var, ...)            \
  auto tmp = (__VA_ARGS__);                                      \
  if (!tmp) return ::varnell_core::fail(std::move(tmp).error()); \
  var = std::move(tmp).value()
