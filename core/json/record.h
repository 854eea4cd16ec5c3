#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include "json/json.h"

namespace varnell_core::json {

// How a record's positional array form is measured.
enum class ArrayLength : std::uint8_t {
  // Exactly as many values as fields: a shorter array is "invalid length N, expected
  // <expected> with <count> elements" ("element" for one).
  Exact,
  // Up to as many values as fields: missing values count as missing fields.
  Open,
  // As Open, but a longer array is "invalid length N, expected <expected> with <count>
  // elements" at the array rather than an error where the surplus begins.
  AtMost,
};

// The reading rules of one record type: its name in type errors ("struct LapSummary"), its
// JSON keys in declaration order (at most 64), the array rule and the unknown-key rule.
struct RecordShape {
  std::string_view expected;
  std::span<const std::string_view> names;
  ArrayLength array_length = ArrayLength::Open;
  UnknownKeys unknown = UnknownKeys::Skip;
};

// The fields of one record, read from its object form (through `Fields`: exact keys, a
// repeated key refused, unknown keys skipped or refused) or from its array form (values in
// declaration order; a value beyond the last field is "trailing characters", or "invalid
// length N, expected fewer elements in array" for a value tree, unless the shape counts
// the array `AtMost`). Anything else
// is "invalid type: ..., expected <expected>". Fields are addressed by their position in
// the shape's names. Throws ReadError like the kit's other helpers.
class Record {
 public:
  Record(const Node& node, const RecordShape& shape);

  // The field, or nullptr when it is missing.
  const Node* get(std::size_t index) const { return present_[index]; }

  // Reads a present field into `out`; a missing one leaves `out` as it is.
  template <class T, class F>
  void read(std::size_t index, T& out, F&& read_value) const {
    if (const Node* n = get(index)) out = read_value(*n);
  }

  // Reads a present field into the optional `out`, null giving none; a missing one leaves
  // `out` as it is.
  template <class T, class F>
  void read_optional(std::size_t index, std::optional<T>& out, F&& read_value) const {
    if (const Node* n = get(index)) out = as_optional(*n, read_value);
  }

  // Refuses the first field of `indices` (in the order given) that is missing: "missing
  // field `name`", placed at the end of the record.
  void require(std::initializer_list<std::size_t> indices) const;

  const Node& node() const { return node_; }

 private:
  const Node& node_;
  const RecordShape& shape_;
  std::array<const Node*, 64> present_{};
};

}  // namespace varnell_core::json
