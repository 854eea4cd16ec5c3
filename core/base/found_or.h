#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace varnell_core {

// What a look-up found: the look-up's own error when it failed (a database error as its
// text), `missing` when it found nothing.
template <class T, class E>
Result<T> found_or(Result<std::optional<T>, E> result, std::string_view missing) {
  if (!result) return fail(std::move(result).error());
  if (!*result) return fail(std::string(missing));
  return std::move(**result);
}

}  // namespace varnell_core
