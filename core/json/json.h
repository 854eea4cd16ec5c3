#pragma once

// The JSON kit: the one place where JSON is read and written.
//
// Free value trees (request params, documents, answers) are `Value`s (json/value.h):
// objects keep their keys in byte order, a key given twice keeps the later value.
//
// Typed records are read strictly from a `Node` tree through `read_text` / `read_value`:
// a field given twice is an error, unknown fields are ignored, errors are the fixed
// messages below, placed at a line and column when read from text.
//
// Inside a reader function, the `as_*` helpers and `Fields` throw `ReadError`; the
// `read_*` entry points catch it and return it as an `Error`. Nothing else throws.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/result.h"
#include "json/json_fwd.h"
#include "json/value.h"

namespace varnell_core::json {

// json::Error: see json/json_fwd.h.

// message + " at line L column C" when the error has a position, the message alone otherwise.
std::string json_error_text(const Error& error);

// The result of a read with its error, if any, as json_error_text gives it: for callers
// whose failures are text (request answers, stored records checked on the way in).
template <class T>
Result<T> with_text_error(Result<T, Error> result) {
  if (!result) return fail(json_error_text(result.error()));
  return std::move(result).value();
}

// ---------------------------------------------------------------------------------------
// Parsed elements with their positions.
//
// A parsed tree costs 32 bytes per value (a tagged union) and 56 per object member, all
// kept in one arena that the root node owns: reading a 20 MiB document costs a few times
// its size, not fifty. Children are read through views (`items`, `members`, `text`) that
// are empty for a node of another type. A copy of a node is a deep copy with its own arena;
// a node inside a tree lives as long as the tree's root.

enum class NodeType : std::uint8_t { Null, Bool, Int, UInt, Float, String, Array, Object };

struct Node;
struct NodeMember;

namespace detail {
class Arena;
struct NodeAccess;
}  // namespace detail

// The elements of an array or the members of an object, in document order; empty unless
// the node is of type `Kind`. Valid as long as the tree.
template <class T, NodeType Kind>
class NodeRange {
 public:
  using value_type = T;
  using const_iterator = const T*;
  using iterator = const T*;
  using const_reverse_iterator = std::reverse_iterator<const T*>;

  std::size_t size() const { return kind_ == Kind ? size_ : 0; }
  bool empty() const { return size() == 0; }
  const T* data() const { return kind_ == Kind ? static_cast<const T*>(data_) : nullptr; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
  const T& operator[](std::size_t i) const { return data()[i]; }
  const T& front() const { return data()[0]; }
  const T& back() const { return data()[size() - 1]; }

 private:
  friend struct detail::NodeAccess;
  // No initialisers: a member of the node's union must be trivial. The node value-initialises
  // its union (all zero: empty, of no type).
  const void* data_;
  std::uint32_t size_;
  NodeType kind_;
};

// The text of a string node or of a member's key (UTF-8, may hold NUL bytes); empty for a
// node of another type. Reads as a std::string_view; valid as long as the tree.
class NodeText {
 public:
  std::size_t size() const { return kind_ == NodeType::String ? size_ : 0; }
  bool empty() const { return size() == 0; }
  const char* data() const {
    return kind_ == NodeType::String ? static_cast<const char*>(data_) : "";
  }
  const char* begin() const { return data(); }
  const char* end() const { return data() + size(); }
  std::string_view view() const { return {data(), size()}; }
  operator std::string_view() const { return view(); }
  std::string str() const { return std::string(view()); }

  friend bool operator==(const NodeText& a, const NodeText& b) { return a.view() == b.view(); }
  friend bool operator==(const NodeText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const NodeText& a, const char* b) { return a.view() == b; }
  friend bool operator==(const NodeText& a, const std::string& b) { return a.view() == b; }
  friend std::string operator+(const std::string& a, const NodeText& b) { return a + b.str(); }
  friend std::string operator+(std::string&& a, const NodeText& b) {
    return std::move(a.append(b.view()));
  }
  friend std::string operator+(const char* a, const NodeText& b) { return a + b.str(); }
  friend std::string operator+(const NodeText& a, const std::string& b) { return a.str() + b; }
  friend std::string operator+(const NodeText& a, const char* b) { return a.str() + b; }
  friend std::ostream& operator<<(std::ostream& out, const NodeText& t);

 private:
  friend struct detail::NodeAccess;
  // No initialisers: a member of the node's union must be trivial. The node value-initialises
  // its union (all zero: empty, of no type).
  const void* data_;
  std::uint32_t size_;
  NodeType kind_;
};

namespace detail {
// The node's fields without ownership (trivially copyable): what the arena stores.
struct NodeData {
  NodeType type = NodeType::Null;
  std::uint32_t end = 0;  // bytes of the text consumed when the value ended; 0 = no position
  union {
    bool boolean;
    std::int64_t int_value = 0;  // Type::Int (negative integers)
    std::uint64_t uint_value;    // Type::UInt (non-negative integers)
    double float_value;          // Type::Float
    Arena* arena_;               // String, Array, Object: the arena this node owns, or null
  };
  union {
    NodeText text = {};                               // Type::String
    NodeRange<Node, NodeType::Array> items;           // Type::Array
    NodeRange<NodeMember, NodeType::Object> members;  // Type::Object, duplicates kept
  };
};
}  // namespace detail

struct Node : detail::NodeData {
  using Type = NodeType;
  using Member = NodeMember;

  Node() = default;
  Node(const Node& other);
  // Takes over the tree of a root; a node inside a tree is copied instead.
  Node(Node&& other);
  Node& operator=(Node other) noexcept;
  ~Node();

  bool is_null() const { return type == Type::Null; }
  bool is_number() const { return type == Type::Int || type == Type::UInt || type == Type::Float; }
  bool is_integer() const { return type == Type::Int || type == Type::UInt; }
  bool is_string() const { return type == Type::String; }
  bool is_array() const { return type == Type::Array; }
  bool is_object() const { return type == Type::Object; }

  // The last member of that key, or null.
  const Node* find(std::string_view key) const;

 private:
  friend struct detail::NodeAccess;
  explicit Node(const detail::NodeData& raw) : detail::NodeData(raw) {}
};

static_assert(sizeof(Node) <= 32, "a parsed value costs at most 32 bytes");

struct NodeMember {
  NodeText key{};
  std::uint32_t key_end = 0;  // the position after the key
  Node value;

 private:
  friend struct detail::NodeAccess;
  NodeMember() = default;
};

// Thrown by reader helpers; carries the message and the node it concerns.
struct ReadError {
  std::string message;
  std::size_t end = 0;
};

[[noreturn]] void fail_at(const Node& node, std::string message);

// "invalid type: <what node is>, expected <expected>".
[[noreturn]] void fail_type(const Node& node, std::string_view expected);

// serde-style description of a node: `string "x"`, `integer `5``, `floating point `5.5``,
// `boolean `true``, `null`, `sequence`, `map`.
std::string describe(const Node& node);

// Scalars. Integers are accepted where a float is expected; floats never where an integer is.
std::string as_string(const Node& node);
bool as_bool(const Node& node);
double as_f64(const Node& node);
float as_f32(const Node& node);
std::int64_t as_i64(const Node& node);
std::uint64_t as_u64(const Node& node);
std::int32_t as_i32(const Node& node);
std::uint32_t as_u32(const Node& node);
std::uint16_t as_u16(const Node& node);
std::uint8_t as_u8(const Node& node);

// `null` gives nullopt, anything else is read by `read`.
template <class F>
auto as_optional(const Node& node, F&& read) -> std::optional<decltype(read(node))> {
  if (node.is_null()) return std::nullopt;
  return read(node);
}

// A sequence, each element read by `read` (expected text "a sequence" on a wrong type).
template <class F>
auto as_array(const Node& node, F&& read) -> std::vector<decltype(read(node))> {
  if (!node.is_array()) fail_type(node, "a sequence");
  std::vector<decltype(read(node))> out;
  out.reserve(node.items.size());
  for (const Node& item : node.items) out.push_back(read(item));
  return out;
}

// A positional record: an array of exactly `count` elements (serde's tuple form).
// `expected` names it in errors ("a tuple of size 2").
const NodeRange<Node, NodeType::Array>& as_tuple(const Node& node, std::size_t count,
                                                 std::string_view expected);

// An enumeration written as one of `names` (index returned). When `object_form` is set, an
// object with exactly one key that is one of `names`, whose value is null, is accepted too.
// Unknown text: "unknown variant `x`, expected one of `a`, `b`, ...".
std::size_t as_enum(const Node& node, std::span<const std::string_view> names,
                    bool object_form = false);
// The "unknown variant" message alone, for readers that match names themselves.
std::string unknown_variant_message(std::string_view got, std::span<const std::string_view> names);
// "unknown field `x`, expected ..." in the same form, for a record that refuses unknown keys
// ("unknown field `x`, there are no fields" for a record without any).
std::string unknown_field_message(std::string_view got, std::span<const std::string_view> names);
// The length errors of a record's array form: too short, "invalid length N, expected
// <expected> with C element(s)" (singular for one); too long when read from a value tree,
// "invalid length N, expected fewer elements in array" (from text the kit says "trailing
// characters" where the extra value begins).
std::string invalid_length_message(std::size_t given, std::string_view expected, std::size_t count);
std::string fewer_elements_message(std::size_t given);

// What a record does with a key that is none of its fields.
enum class UnknownKeys : std::uint8_t {
  Skip,    // ignored with its value
  Refuse,  // "unknown field `x`, expected one of `a`, `b`, ..." at the key
};

// The fields of one record. The constructor refuses a non-object ("invalid type: ...,
// expected <expected>") and a known field given twice ("duplicate field `x`"), in document
// order. Unknown keys are ignored, or refused when `unknown` says so. `known` holds each key
// once and outlives the Fields. Owned by the reader that makes it (lookups keep a hint).
class Fields {
 public:
  Fields(const Node& node, std::span<const std::string_view> known,
         std::string_view expected = "a map", UnknownKeys unknown = UnknownKeys::Skip);

  // The field, or nullptr when absent.
  const Node* get(std::string_view key) const;
  // The field `known[index]`, or nullptr when absent.
  const Node* at(std::size_t index) const;
  // The field, or "missing field `key`" (placed at the end of the object).
  const Node& required(std::string_view key) const;

  // Reads a present field with `read`; an absent one gives `fallback` (serde's default).
  template <class F, class T>
  auto or_default(std::string_view key, F&& read, T fallback) const -> decltype(read(*get(key))) {
    const Node* n = get(key);
    return n ? read(*n) : decltype(read(*n))(std::move(fallback));
  }
  // Absent or null gives nullopt.
  template <class F>
  auto optional(std::string_view key, F&& read) const
      -> std::optional<decltype(read(std::declval<const Node&>()))> {
    const Node* n = get(key);
    if (!n || n->is_null()) return std::nullopt;
    return read(*n);
  }
  template <class F>
  auto require(std::string_view key, F&& read) const {
    return read(required(key));
  }

  const Node& node() const { return node_; }

  // Records of up to this many known keys have their fields placed as the constructor meets
  // them; larger ones are looked up member by member.
  static constexpr std::size_t kIndexedKeys = 64;

 private:
  // The position of `key` in `known_`, searched from the one after the last found, or
  // known_.size(). Records are mostly written and read in key order: a hit at the first try.
  std::size_t known_index(std::string_view key, std::size_t from) const;
  const Node* member_value(std::string_view key) const;

  const Node& node_;
  std::span<const std::string_view> known_;
  mutable std::size_t next_ = 0;                     // where the next key lookup starts
  std::array<const Node*, kIndexedKeys> present_{};  // per known key when indexed
};

// What a parse may hold in memory at once: `per_text_byte` times the text's size plus `fixed`
// bytes, the text itself included. Both parsers count the text, the tree (and, for parse, the
// value tree made from it) as values arrive, and a container's children twice while they move
// into place; a text past the budget is refused before it is spent, with "too many values"
// placed where the budget ran out. A node costs 32 bytes, an object member 56, texts their
// bytes (the value tree's own figures on top for parse).
struct TreeBudget {
  std::size_t per_text_byte = 4;
  std::size_t fixed = std::size_t{64} << 20;
};
inline constexpr TreeBudget kTreeBudget{};

// Parses `text` (only white space may follow the value) and runs `read` on the root.
// Syntax errors and reader errors come back with their positions.
Result<Node, Error> parse_node(std::string_view text, const TreeBudget& budget = kTreeBudget);
Node node_from_value(const Value& value);

template <class F>
auto read_text(std::string_view text, F&& read)
    -> Result<decltype(read(std::declval<const Node&>())), Error>;

// Runs `read` on an already parsed value; errors carry no position.
template <class F>
auto read_value(const Value& value, F&& read)
    -> Result<decltype(read(std::declval<const Node&>())), Error>;

// ---------------------------------------------------------------------------------------
// Free value trees.

// Parses a free value tree. Later duplicates win; nesting of 128 levels fails with
// "recursion limit exceeded"; only white space may follow the value. The node tree it is
// read through and the value tree each stay within `budget`.
Result<Value, Error> parse(std::string_view text, const TreeBudget& budget = kTreeBudget);

// The value tree of a text one of the kit's writers made, which always parses (an empty object
// in the case that cannot happen): records whose tree form is their streaming writer's text,
// so that both forms come from one writer and keep its exact numbers.
Value parse_written(std::string_view text);

// A Value of any JSON number type as a double.
std::optional<double> number_of(const Value& value);

// ---------------------------------------------------------------------------------------
// Writing.

// The shortest text that reads back to the same double; whole numbers keep ".0" ("12.0",
// "-0.0"); non-finite numbers are "null".
std::string format_f64(double value);
// The shortest text that reads back to the same 32-bit float ("-1347.3", never the
// widened double).
std::string format_f32(float value);
// The double whose shortest text is the float's shortest text: store f32 fields in a
// Value with this so that `dump` prints them as format_f32 would.
double f32_value(float value);
// A number for a Value: null when non-finite.
Value number(double value);

// Compact text of a value tree: keys in byte order, numbers as format_f64, strings
// escaped as JSON requires (invalid UTF-8 becomes U+FFFD).
std::string dump(const Value& value);
// Two-space indented form of the same.
std::string dump_pretty(const Value& value);

// Streaming writer for records whose field order is fixed (track files, pack documents,
// stored analyses). Commas and indentation are handled here.
class Writer {
 public:
  explicit Writer(bool pretty = false);

  Writer& begin_object();
  Writer& end_object();
  Writer& begin_array();
  Writer& end_array();
  Writer& key(std::string_view key);

  Writer& null();
  Writer& boolean(bool value);
  Writer& integer(std::int64_t value);
  Writer& uinteger(std::uint64_t value);
  Writer& f64(double value);
  Writer& f32(float value);
  Writer& string(std::string_view value);
  // The array [name, value] as begin_array().string(name).f64(value).end_array() writes it,
  // in one step when compact: a frame's record writes one per channel value.
  Writer& name_f64_pair(std::string_view name, double value);
  Writer& value(const Value& value);  // a whole tree, in dump's form
  template <class T>
  Writer& optional_f64(const std::optional<T>& v) {
    return v ? f64(static_cast<double>(*v)) : null();
  }
  // The value written by `write` (a member such as `&Writer::string`, or a function of the
  // writer and the value), or null when unset.
  template <class T, class W>
  Writer& optional(const std::optional<T>& v, W&& write) {
    if (!v) return null();
    put(write, *v);
    return *this;
  }
  // An array of each of `items` written by `write`, as for `optional`.
  template <class Items, class W>
  Writer& array(const Items& items, W&& write) {
    begin_array();
    for (const auto& item : items) put(write, item);
    return end_array();
  }

  const std::string& text() const;
  std::string take();
  // Room for `bytes` of text before the first growth.
  void reserve(std::size_t bytes);

 private:
  template <class W, class T>
  void put(W& write, const T& v) {
    if constexpr (std::is_member_function_pointer_v<std::remove_cvref_t<W>>)
      (this->*write)(v);
    else
      write(*this, v);
  }
  void before_value();
  void newline();
  // At least `bytes` of room past the text, where the next bytes are stored.
  char* room(std::size_t bytes) {
    if (out_.size() - size_ < bytes) grow(bytes);
    return out_.data() + size_;
  }
  void grow(std::size_t bytes);
  // The text now ends at `end`, the end of what was written into the room.
  void stored_to(const char* end);
  void store(char c);
  void store(std::string_view text);
  void store_escaped(std::string_view text);
  // out_ cut to the text, for the kit's appending helpers; `appended` takes their text in.
  std::string& appendable();
  void appended();
  struct Level {
    bool array;
    bool empty;
  };
  static constexpr std::size_t kRoom = 64;  // the first room a writer takes
  bool pretty_;
  bool after_key_ = false;
  std::vector<Level> stack_;
  mutable std::string out_;  // the text, then room; text() cuts it to the text
  std::size_t size_ = 0;     // bytes of text in out_
};

// The compact text of `record` as `write(writer, record)` writes it.
template <class T, class W>
std::string written_text(const T& record, W&& write) {
  Writer out;
  write(out, record);
  return out.take();
}

// Appends `text` as a JSON string literal.
void append_escaped(std::string& out, std::string_view text);

// ---------------------------------------------------------------------------------------

namespace detail {
// `text` is the text the nodes were parsed from (empty for nodes without positions).
Error to_error(const ReadError& e, std::string_view text);
template <class F>
auto run_reader(const Node& root, std::string_view text, F&& read)
    -> Result<decltype(read(root)), Error> {
  try {
    return read(root);
  } catch (const ReadError& e) {
    return fail(to_error(e, text));
  }
}
}  // namespace detail

template <class F>
auto read_text(std::string_view text, F&& read)
    -> Result<decltype(read(std::declval<const Node&>())), Error> {
  VARNELL_ASSIGN_OR_RETURN(auto root, parse_node(text));
  return detail::run_reader(root, text, std::forward<F>(read));
}

template <class F>
auto read_value(const Value& value, F&& read)
    -> Result<decltype(read(std::declval<const Node&>())), Error> {
  Node root = node_from_value(value);
  return detail::run_reader(root, {}, std::forward<F>(read));
}

}  // namespace varnell_core::json
