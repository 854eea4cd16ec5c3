#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"
#include "json/json_fwd.h"

namespace varnell_core::json {

// Whether `text` is one JSON value as `parse` reads it, with nothing built and nothing
// kept: the same grammar, white space around the value, nesting limit ("recursion limit
// exceeded" at 128 levels) and messages with their positions ("trailing characters" at line
// 1 column 4 for "{} {}", "EOF while parsing a value" at line 1 column 0 for ""). No tree
// budget applies, as there is no tree. Memory stays at the longest string or number of the
// text plus one bit per open container.
Status<Error> check(std::string_view text);

// The same pass over one value that starts `text` (no white space before it), for readers
// that walk a large text member by member: `depth` containers are already open around it
// and count toward the nesting limit. The bytes the value spans and its number of values
// (containers included, keys not); none on a grammar error. What follows is not read.
struct ValueSpan {
  std::size_t size = 0;
  std::size_t values = 0;
};
std::optional<ValueSpan> scan_value(std::string_view text, std::size_t depth = 0);
// A string that starts `text`: its decoded text and the bytes it spans; none unless a valid
// string stands there.
std::optional<std::pair<std::string, std::size_t>> scan_string(std::string_view text);

}  // namespace varnell_core::json
