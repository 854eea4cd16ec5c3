// Text to Node: nlohmann's SAX parser drives the grammar; a counting iterator tells how
// many bytes were consumed at each event, which places values and errors.
#include <cstring>
#include <iterator>
#include <string>

#include "json/json.h"

namespace varnell_core::json {
namespace {

constexpr std::size_t kMaxDepth = 128;  // this level already fails

// Forward iterator over the text that counts the bytes the lexer has consumed.
class CountingIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator() = default;
  CountingIterator(const char* p, std::size_t* count) : p_(p), count_(count) {}
  reference operator*() const { return *p_; }
  CountingIterator& operator++() {
    ++p_;
    if (count_) ++*count_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator old = *this;
    ++*this;
    return old;
  }
  bool operator==(const CountingIterator& o) const { return p_ == o.p_; }
  bool operator!=(const CountingIterator& o) const { return p_ != o.p_; }

 private:
  const char* p_ = nullptr;
  std::size_t* count_ = nullptr;
};

bool is_number_char(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// Maps the library's parse error to a short message of our own.
std::string syntax_message(const std::string& what, bool in_object, bool in_array) {
  auto has = [&](const char* s) { return what.find(s) != std::string::npos; };
  if (has("missing closing quote")) return "EOF while parsing a string";
  if (has("unexpected end of input")) {
    if (in_object) return "EOF while parsing an object";
    if (in_array) return "EOF while parsing a list";
    return "EOF while parsing a value";
  }
  if (has("control character"))
    return "control character (\\u0000-\\u001F) found while parsing a string";
  if (has("invalid string")) {
    if (has("UTF-8") || has("surrogate") || has("code point")) return "invalid unicode code point";
    return "invalid escape";
  }
  if (has("invalid number")) return "invalid number";
  if (has("number overflow")) return "number out of range";
  if (has("expected end of input")) return "trailing characters";
  if (has("object key")) return "key must be a string";
  if (has("object separator")) return "expected `:`";
  if (has("while parsing array")) return "expected `,` or `]`";
  if (has("while parsing object")) return "expected `,` or `}`";
  return "expected value";
}

class NodeBuilder {
 public:
  NodeBuilder(std::string_view text, const std::size_t* consumed)
      : text_(text), consumed_(consumed) {}

  bool null() { return add(Node{}); }
  bool boolean(bool v) {
    Node n;
    n.type = Node::Type::Bool;
    n.boolean = v;
    return add(std::move(n));
  }
  bool number_integer(std::int64_t v) {
    Node n;
    if (v >= 0) {
      n.type = Node::Type::UInt;
      n.uint_value = static_cast<std::uint64_t>(v);
    } else {
      n.type = Node::Type::Int;
      n.int_value = v;
    }
    return add(std::move(n), true);
  }
  bool number_unsigned(std::uint64_t v) {
    Node n;
    n.type = Node::Type::UInt;
    n.uint_value = v;
    return add(std::move(n), true);
  }
  bool number_float(double v, const std::string&) {
    Node n;
    n.type = Node::Type::Float;
    n.float_value = v;
    return add(std::move(n), true);
  }
  bool string(std::string& v) {
    Node n;
    n.type = Node::Type::String;
    n.text = std::move(v);
    return add(std::move(n));
  }
  bool binary(nlohmann::json::binary_t&) { return false; }

  bool start_object(std::size_t) { return open(Node::Type::Object); }
  bool key(std::string& k) {
    Node& obj = *stack_.back();
    obj.members.push_back(Node::Member{std::move(k), *consumed_, Node{}});
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Node::Type::Array); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::json::exception& ex) {
    if (error_) return false;  // the depth error stands
    const bool in_object = !stack_.empty() && stack_.back()->is_object();
    const bool in_array = !stack_.empty() && stack_.back()->is_array();
    error_ = Error{syntax_message(ex.what(), in_object, in_array), 0, 0};
    // The library's position counts the offending byte (and the end of input as one more).
    error_offset_ = std::min(position, text_.size());
    return false;
  }

  bool failed() const { return error_.has_value(); }
  Error take_error() {
    Error e = std::move(*error_);
    position_of(text_, error_offset_, e);
    return e;
  }
  Node take_root() { return std::move(root_); }

  static void position_of(std::string_view text, std::size_t offset, Error& e) {
    offset = std::min(offset, text.size());
    std::size_t line = 1, line_start = 0;
    for (std::size_t i = 0; i < offset; ++i)
      if (text[i] == '\n') {
        ++line;
        line_start = i + 1;
      }
    e.line = line;
    e.column = offset - line_start;
  }

 private:
  bool open(Node::Type type) {
    if (stack_.size() + 1 >= kMaxDepth) {
      error_ = Error{"recursion limit exceeded", 0, 0};
      error_offset_ = *consumed_;
      return false;
    }
    Node n;
    n.type = type;
    Node* slot = place(std::move(n));
    stack_.push_back(slot);
    return true;
  }
  bool close() {
    stack_.back()->end = *consumed_;
    stack_.pop_back();
    return true;
  }
  bool add(Node n, bool number = false) {
    std::size_t end = *consumed_;
    // The lexer reads one byte past a number to see where it ends.
    if (number && end > 0 && !is_number_char(text_[end - 1])) --end;
    n.end = end;
    place(std::move(n));
    return true;
  }
  Node* place(Node n) {
    if (stack_.empty()) {
      root_ = std::move(n);
      return &root_;
    }
    Node& parent = *stack_.back();
    if (parent.is_array()) {
      parent.items.push_back(std::move(n));
      return &parent.items.back();
    }
    parent.members.back().value = std::move(n);
    return &parent.members.back().value;
  }

  std::string_view text_;
  const std::size_t* consumed_;
  Node root_;
  std::vector<Node*> stack_;
  std::optional<Error> error_;
  std::size_t error_offset_ = 0;
};

}  // namespace

Result<Node, Error> parse_node(std::string_view text) {
  std::size_t consumed = 0;
  NodeBuilder builder(text, &consumed);
  CountingIterator first(text.data(), &consumed);
  CountingIterator last(text.data() + text.size(), nullptr);
  const bool ok =
      nlohmann::json::sax_parse(first, last, &builder, nlohmann::json::input_format_t::json,
                                /*strict=*/true);
  if (!ok || builder.failed()) {
    if (!builder.failed()) return fail(Error{"expected value", 1, 0});
    return fail(builder.take_error());
  }
  return builder.take_root();
}

Node node_from_value(const Value& value) {
  Node n;
  switch (value.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded: n.type = Node::Type::Null; break;
    case Value::value_t::boolean:
      n.type = Node::Type::Bool;
      n.boolean = value.get<bool>();
      break;
    case Value::value_t::number_integer: {
      const auto v = value.get<std::int64_t>();
      if (v >= 0) {
        n.type = Node::Type::UInt;
        n.uint_value = static_cast<std::uint64_t>(v);
      } else {
        n.type = Node::Type::Int;
        n.int_value = v;
      }
      break;
    }
    case Value::value_t::number_unsigned:
      n.type = Node::Type::UInt;
      n.uint_value = value.get<std::uint64_t>();
      break;
    case Value::value_t::number_float:
      n.type = Node::Type::Float;
      n.float_value = value.get<double>();
      break;
    case Value::value_t::string:
      n.type = Node::Type::String;
      n.text = value.get_ref<const std::string&>();
      break;
    case Value::value_t::array:
    case Value::value_t::binary:
      n.type = Node::Type::Array;
      if (value.is_array()) {
        n.items.reserve(value.size());
        for (const auto& item : value) n.items.push_back(node_from_value(item));
      }
      break;
    case Value::value_t::object:
      n.type = Node::Type::Object;
      n.members.reserve(value.size());
      for (auto it = value.begin(); it != value.end(); ++it)
        n.members.push_back(Node::Member{it.key(), 0, node_from_value(it.value())});
      break;
  }
  return n;
}

namespace {

Value value_from_node(Node&& n) {
  switch (n.type) {
    case Node::Type::Null: return nullptr;
    case Node::Type::Bool: return n.boolean;
    case Node::Type::Int: return n.int_value;
    case Node::Type::UInt: return n.uint_value;
    case Node::Type::Float: return n.float_value;
    case Node::Type::String: return std::move(n.text);
    case Node::Type::Array: {
      Value a = Value::array();
      auto& arr = a.get_ref<Value::array_t&>();
      arr.reserve(n.items.size());
      for (auto& item : n.items) arr.push_back(value_from_node(std::move(item)));
      return a;
    }
    case Node::Type::Object: {
      Value o = Value::object();
      // Later duplicates overwrite earlier ones.
      for (auto& m : n.members) o[m.key] = value_from_node(std::move(m.value));
      return o;
    }
  }
  return nullptr;
}

}  // namespace

Result<Value, Error> parse(std::string_view text) {
  auto node = parse_node(text);
  if (!node) return fail(std::move(node).error());
  return value_from_node(std::move(*node));
}

const Node* Node::find(std::string_view key) const {
  for (auto it = members.rbegin(); it != members.rend(); ++it)
    if (it->key == key) return &it->value;
  return nullptr;
}

Error detail::to_error(const ReadError& e, std::string_view text) {
  Error out{e.message, 0, 0};
  if (e.end > 0 && !text.empty()) NodeBuilder::position_of(text, e.end, out);
  return out;
}

std::string json_error_text(const Error& error) {
  if (error.line == 0) return error.message;
  return error.message + " at line " + std::to_string(error.line) + " column " +
         std::to_string(error.column);
}

std::optional<double> number_of(const Value& value) {
  if (!value.is_number()) return std::nullopt;
  return value.get<double>();
}

}  // namespace varnell_core::json
