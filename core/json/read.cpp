// Strict reading of typed records from Nodes, with messages in one fixed style.
#include <algorithm>
#include <cmath>
#include <limits>

#include "json/json.h"
#include "json/reader_helpers.h"

namespace varnell_core::json {

// Never returns, which callers rely on where no return statement follows. Only `end` is read from
// the node, so a caller can report another place by passing a blank Node with just that set.
void fail_at(const Node& node, std::string message) {
  throw ReadError{std::move(message), node.end};
}

// Scalars are shown with their value, containers only by kind, which keeps messages short however
// large the node is.
std::string describe(const Node& node) {
  switch (node.type) {
    case Node::Type::Null: return "null";
    case Node::Type::Bool:
      return std::string("boolean `") + (node.boolean ? "true" : "false") + "`";
    case Node::Type::Int: return "integer `" + std::to_string(node.int_value) + "`";
    case Node::Type::UInt: return "integer `" + std::to_string(node.uint_value) + "`";
    case Node::Type::Float: return "floating point `" + format_f64(node.float_value) + "`";
    case Node::Type::String: {
      std::string out = "string ";
      append_escaped(out, node.text);
      return out;
    }
    case Node::Type::Array: return "sequence";
    case Node::Type::Object: return "map";
  }
  return "value";
}

// For the integer -3 where a boolean is wanted: "invalid type: integer `-3`, expected a boolean".
void fail_type(const Node& node, std::string_view expected) {
  fail_at(node, "invalid type: " + describe(node) + ", expected " + std::string(expected));
}

std::string as_string(const Node& node) {
  if (!node.is_string()) fail_type(node, "a string");
  return node.text.str();
}

bool as_bool(const Node& node) {
  if (node.type != Node::Type::Bool) fail_type(node, "a boolean");
  return node.boolean;
}

// Integers are accepted as well, but above 2^53 a double cannot hold each one, so low digits may
// be lost.
double as_f64(const Node& node) {
  switch (node.type) {
    case Node::Type::Float: return node.float_value;
    case Node::Type::Int: return static_cast<double>(node.int_value);
    case Node::Type::UInt: return static_cast<double>(node.uint_value);
    default: fail_type(node, "f64");
  }
}

float as_f32(const Node& node) {
  // Checked before as_f64 is called, so that the message names f32 rather than f64.
  if (!node.is_number()) fail_type(node, "f32");
  // Narrowing a double beyond the float range is undefined in C++; it becomes infinity,
  // which the record's own checks then refuse. Up to half a float step past the largest
  // float a double still rounds to it: "3.4028235e38", the largest float's shortest text,
  // reads back as that float.
  const double d = as_f64(node);
  constexpr double kMax = std::numeric_limits<float>::max();
  // The largest float is 2^128 - 2^104 and its step is 2^104, so this limit is 2^128 - 2^103,
  // which a double holds exactly.
  constexpr double kRoundsToInfinity = kMax + 0x1p103;  // max + half its step, a tie to even
  if (d >= kRoundsToInfinity) return std::numeric_limits<float>::infinity();
  if (d <= -kRoundsToInfinity) return -std::numeric_limits<float>::infinity();
  // Here d lies between the largest float and the limit, still outside the range of a plain cast,
  // so the rounded result is given directly.
  if (d > kMax) return std::numeric_limits<float>::max();
  if (d < -kMax) return -std::numeric_limits<float>::max();
  return static_cast<float>(d);
}

// 1e39 comes back from as_f32 as infinity and is refused here; the message shows the node's own
// value, not the infinity.
float as_finite_f32(const Node& node) {
  const float value = as_f32(node);
  if (!std::isfinite(value))
    fail_at(node, "invalid value: " + describe(node) + ", expected a finite f32");
  return value;
}

namespace {

// Floats are refused by type, even whole ones such as 1.0. An integer of the wrong size gets
// "invalid value" instead: 256 read as u8 exceeds 255 and fails that way.
template <class T>
T integer_in_range(const Node& node, std::string_view name) {
  if (node.type == Node::Type::UInt) {
    if (node.uint_value <= static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
      return static_cast<T>(node.uint_value);
    fail_at(node, "invalid value: integer `" + std::to_string(node.uint_value) + "`, expected " +
                      std::string(name));
  }
  if (node.type == Node::Type::Int) {
    // Relies on Int nodes being negative: a signed T is tested against its minimum only, and an
    // unsigned T refuses each of them.
    if constexpr (std::numeric_limits<T>::is_signed) {
      if (node.int_value >= static_cast<std::int64_t>(std::numeric_limits<T>::min()))
        return static_cast<T>(node.int_value);
    }
    fail_at(node, "invalid value: integer `" + std::to_string(node.int_value) + "`, expected " +
                      std::string(name));
  }
  fail_type(node, name);
}

}  // namespace

std::int64_t as_i64(const Node& node) { return integer_in_range<std::int64_t>(node, "i64"); }
std::uint64_t as_u64(const Node& node) { return integer_in_range<std::uint64_t>(node, "u64"); }
std::int32_t as_i32(const Node& node) { return integer_in_range<std::int32_t>(node, "i32"); }
std::uint32_t as_u32(const Node& node) { return integer_in_range<std::uint32_t>(node, "u32"); }
std::uint16_t as_u16(const Node& node) { return integer_in_range<std::uint16_t>(node, "u16"); }
std::uint8_t as_u8(const Node& node) { return integer_in_range<std::uint8_t>(node, "u8"); }

// The result refers to the node's own items, so the node must outlive it. The length must match
// exactly.
const NodeRange<Node, NodeType::Array>& as_tuple(const Node& node, std::size_t count,
                                                 std::string_view expected) {
  if (!node.is_array()) fail_type(node, expected);
  if (node.items.size() != count)
    fail_at(node, "invalid length " + std::to_string(node.items.size()) + ", expected " +
                      std::string(expected));
  return node.items;
}

namespace {

// "<what> `got`, expected ..." with serde's wording for zero, one, two and more names.
std::string unknown_name_message(std::string_view what, std::string_view got,
                                 std::span<const std::string_view> names, std::string_view none) {
  std::string out(what);
  out += " `";
  // Invalid UTF-8 is shown with replacement characters.
  std::string escaped;
  // append_escaped puts a quote at each end; the substr drops both, as the name stands between
  // backticks here.
  append_escaped(escaped, got);
  out += escaped.substr(1, escaped.size() - 2);
  out += "`, ";
  if (names.empty()) return out + "there are no " + std::string(none);
  auto quoted = [](std::string_view n) { return "`" + std::string(n) + "`"; };
  if (names.size() == 1) return out + "expected " + quoted(names[0]);
  if (names.size() == 2) return out + "expected " + quoted(names[0]) + " or " + quoted(names[1]);
  // Three names give "expected one of `a`, `b`, `c`".
  out += "expected one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += ", ";
    out += quoted(names[i]);
  }
  return out;
}

}  // namespace

std::string unknown_variant_message(std::string_view got, std::span<const std::string_view> names) {
  return unknown_name_message("unknown variant", got, names, "variants");
}

std::string unknown_field_message(std::string_view got, std::span<const std::string_view> names) {
  return unknown_name_message("unknown field", got, names, "fields");
}

// Given 3, "a pair" and 2, the text is "invalid length 3, expected a pair with 2 elements".
std::string invalid_length_message(std::size_t given, std::string_view expected,
                                   std::size_t count) {
  return "invalid length " + std::to_string(given) + ", expected " + std::string(expected) +
         " with " + std::to_string(count) + (count == 1 ? " element" : " elements");
}

std::string fewer_elements_message(std::size_t given) {
  return "invalid length " + std::to_string(given) + ", expected fewer elements in array";
}

// Returns the position of the name in `names`, so the order of that list must match what the
// caller makes of the index. With object_form, `{"name": null}` is accepted besides the plain
// string; without it an object fails as "a variant name".
std::size_t as_enum(const Node& node, std::span<const std::string_view> names, bool object_form) {
  const Node* name_node = &node;
  if (object_form && node.is_object()) {
    if (node.members.size() != 1) fail_type(node, "a single-key map");
    name_node = &node;
    const auto& member = node.members.front();
    const auto it = std::find(names.begin(), names.end(), member.key);
    if (it == names.end()) {
      // Carries only the position, so the error points at the key and not at the end of the
      // object.
      Node key_node;
      key_node.end = member.key_end;
      fail_at(key_node, unknown_variant_message(member.key, names));
    }
    if (!member.value.is_null()) fail_type(member.value, "unit variant");
    return static_cast<std::size_t>(it - names.begin());
  }
  if (!name_node->is_string()) fail_type(*name_node, "a variant name");
  const auto it = std::find(names.begin(), names.end(), name_node->text);
  if (it == names.end()) fail_at(*name_node, unknown_variant_message(name_node->text, names));
  return static_cast<std::size_t>(it - names.begin());
}

// All keys are checked here, before a field is read. The stored pointers lead into `node`, which
// must therefore outlive this object.
Fields::Fields(const Node& node, std::span<const std::string_view> known, std::string_view expected,
               UnknownKeys unknown)
    : node_(node), known_(known) {
  if (!node.is_object()) fail_type(node, expected);
  // A known field given twice, or an unknown one that the record refuses, is refused
  // where its key stands.
  const bool indexed = known.size() <= kIndexedKeys;
  // The search starts just after the last match, so keys written in the order of `known` are found
  // at the first comparison.
  std::size_t from = 0;
  for (std::size_t i = 0; i < node.members.size(); ++i) {
    const NodeMember& member = node.members[i];
    const std::size_t k = known_index(member.key, from);
    if (k == known.size()) {
      // Skipped before the duplicate test, so a repeated unknown key is not refused.
      if (unknown == UnknownKeys::Skip) continue;
      Node at;
      at.end = member.key_end;
      fail_at(at, unknown_field_message(member.key, known));
    }
    from = k + 1;
    bool repeated = false;
    if (indexed) {
      // A non-null pointer means the key was seen, even when its value is JSON null.
      repeated = present_[k] != nullptr;
      present_[k] = &member.value;
    } else {
      // Records with too many names for the table compare each key with the earlier members
      // instead, at a cost that grows with the square of the member count.
      for (std::size_t j = 0; j < i && !repeated; ++j) repeated = node.members[j].key == member.key;
    }
    if (repeated) {
      Node at;
      at.end = member.key_end;
      fail_at(at, "duplicate field `" + member.key + "`");
    }
  }
}

// Searches from `from` to the end, then wraps to the start; a miss returns the size of the list.
// With names a, b, c and `from` 2, looking for a tries c and then a, and returns 0.
std::size_t Fields::known_index(std::string_view key, std::size_t from) const {
  const std::size_t count = known_.size();
  if (from >= count) from = 0;
  for (std::size_t k = from; k < count; ++k)
    if (known_[k] == key) return k;
  for (std::size_t k = 0; k < from; ++k)
    if (known_[k] == key) return k;
  return count;
}

const Node* Fields::member_value(std::string_view key) const {
  for (const auto& m : node_.members)
    if (m.key == key) return &m.value;
  return nullptr;
}

// Gives nullptr for an absent field, but a pointer to a Null node for one written as null. Though
// const, it moves `next_`, so that reading fields in the order of `known` finds each at once;
// another order costs only time.
const Node* Fields::get(std::string_view key) const {
  if (known_.size() > kIndexedKeys) return member_value(key);
  const std::size_t k = known_index(key, next_);
  // A key the record does not know may still stand in the object.
  if (k == known_.size()) return member_value(key);
  next_ = k + 1;
  return present_[k];
}

// Takes the position in `known` and so needs no name search while the table is in use. The index
// is not checked and must be below the size of `known`.
const Node* Fields::at(std::size_t index) const {
  if (known_.size() > kIndexedKeys) return member_value(known_[index]);
  return present_[index];
}

// A field written as null counts as present. A missing one has no key to point at, so the error is
// placed at the end of the object.
const Node& Fields::required(std::string_view key) const {
  if (const Node* n = get(key)) return *n;
  fail_at(node_, "missing field `" + std::string(key) + "`");
}

}  // namespace varnell_core::json
