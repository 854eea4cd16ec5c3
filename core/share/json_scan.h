#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// A forward walk over JSON text for the shared-session reader, which goes through a file of
// up to 64 MiB member by member and hands only the values it reads to the kit, one at a
// time. The separators between members are taken here; every value and string is checked
// (and a string decoded) by the JSON kit's check-only pass (json/check.h), so the grammar
// is the kit's own: containers nested at most 127 deep, the levels around the walk
// included, and a byte-order mark only at the start of a whole text. Works on a view of the
// caller's text; one thread.
namespace varnell_core::share {

class JsonScan {
 public:
  // Containers that can be open at once: one more fails, as in the kit.
  static constexpr std::size_t kMaxDepth = 127;

  // `depth` counts containers already open around `text` (the ones the caller takes with
  // `take` included); `document` marks the start of a whole text, where a byte-order mark
  // is skipped.
  explicit JsonScan(std::string_view text, std::size_t depth = 0, bool document = false);

  // One whole value at the current position (after white space): its text, or none on a
  // grammar error. `values` grows by the number of values in it (containers included).
  std::optional<std::string_view> value(std::size_t& values);

  // The next byte after white space, or '\0' at the end (never consumed).
  char peek();
  // Consumes `c` after white space; false when something else comes.
  bool take(char c);
  // A string at the current position, decoded (escapes resolved); none on a grammar error.
  std::optional<std::string> string();
  // True when only white space is left.
  bool at_end();

 private:
  void skip_space();

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t outer_depth_ = 0;
};

}  // namespace varnell_core::share
