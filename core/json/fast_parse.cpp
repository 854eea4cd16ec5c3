// Text to trees for the common case: one pass over the bytes that builds the node tree the
// full grammar's handler would build (parse.cpp), or the value tree parse makes of it, value
// for value, and gives up at the first thing it is not sure of. The full grammar then
// answers, with the exact error and place.
#include "json/fast_parse.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "json/node_arena.h"
#include "json/text_bytes.h"

namespace varnell_core::json::detail {
namespace {

// Where a finished value goes: it is the root, an element of the array open around it, or
// the value of the member just keyed.
enum class Slot : std::uint8_t { Root, Element, Member };

// The node tree as the grammar's handler builds it: children wait in `pending_` and
// `members_` (chunked, as that handler keeps them) until their container closes, then move
// into the arena as one run.
class NodeTree {
 public:
  using Root = Node;

  void open(bool object) { firsts_.push_back(object ? members_.size() : pending_.size()); }
  // The children of the innermost open container so far.
  std::size_t children(bool object) const {
    return (object ? members_.size() : pending_.size()) - firsts_.back();
  }
  void close(bool object, std::uint32_t end, Slot slot) {
    const std::size_t first = firsts_.back();
    firsts_.pop_back();
    NodeData n;
    if (object) {
      n = NodeAccess::object(*arena_, members_.begin() + static_cast<std::ptrdiff_t>(first),
                             members_.size() - first, end);
      members_.resize(first);
    } else {
      n = NodeAccess::array(*arena_, pending_.begin() + static_cast<std::ptrdiff_t>(first),
                            pending_.size() - first, end);
      pending_.resize(first);
    }
    place(n, slot);
  }
  void key(std::string_view key, std::uint32_t end) {
    members_.push_back({arena_->text(key), end, {}});
  }
  void scalar(const NodeData& n, Slot slot) { place(n, slot); }
  void string(std::string_view text, std::uint32_t end, Slot slot) {
    place(NodeAccess::string(arena_->text(text), end), slot);
  }
  Node take_root() { return NodeAccess::adopt(root_, std::move(arena_)); }

 private:
  void place(const NodeData& n, Slot slot) {
    switch (slot) {
      case Slot::Root: root_ = n; break;
      case Slot::Element: pending_.push_back(n); break;
      case Slot::Member: members_.back().value = n; break;
    }
  }

  std::unique_ptr<Arena> arena_ = std::make_unique<Arena>();
  NodeData root_;
  std::vector<std::size_t> firsts_;  // per open container: the index of its first child
  std::deque<NodeData> pending_;
  std::deque<PendingMember> members_;
};

// The value tree parse gives, as value_of_node builds it from the node tree: numbers of the
// same kinds, object keys in byte order with the later of two equal keys kept.
class ValueTree {
 public:
  using Root = Value;

  void open(bool object) { firsts_.push_back(object ? members_.size() : elements_.size()); }
  std::size_t children(bool object) const {
    return (object ? members_.size() : elements_.size()) - firsts_.back();
  }
  void close(bool object, std::uint32_t, Slot slot) {
    const std::size_t first = firsts_.back();
    firsts_.pop_back();
    if (object) {
      Value o = Value::object();
      auto& members = o.members();
      members.reserve(members_.size() - first);
      for (std::size_t i = first; i < members_.size(); ++i) {
        auto value = std::make_unique<Value>(std::move(members_[i].second));
        members.push_back({std::move(members_[i].first), value.release()});
      }
      members_.resize(first);
      keep_last_of_each_key(members);
      place(std::move(o), slot);
    } else {
      Value a = Value::array();
      auto& items = a.get_ref<Value::array_t&>();
      items.reserve(elements_.size() - first);
      for (std::size_t i = first; i < elements_.size(); ++i)
        items.push_back(std::move(elements_[i]));
      elements_.resize(first);
      place(std::move(a), slot);
    }
  }
  void key(std::string_view key, std::uint32_t) {
    members_.emplace_back(std::string(key), Value());
  }
  void scalar(const NodeData& n, Slot slot) {
    switch (n.type) {
      case NodeType::Bool: place(Value(n.boolean), slot); break;
      case NodeType::Int: place(Value(n.int_value), slot); break;
      case NodeType::UInt: place(Value(n.uint_value), slot); break;
      case NodeType::Float: place(Value(n.float_value), slot); break;
      default: place(Value(), slot); break;
    }
  }
  void string(std::string_view text, std::uint32_t, Slot slot) { place(Value(text), slot); }
  Value take_root() { return std::move(root_); }

 private:
  void place(Value v, Slot slot) {
    switch (slot) {
      case Slot::Root: root_ = std::move(v); break;
      case Slot::Element: elements_.push_back(std::move(v)); break;
      case Slot::Member: members_.back().second = std::move(v); break;
    }
  }

  Value root_;
  std::vector<std::size_t> firsts_;  // per open container: the index of its first child
  std::deque<Value> elements_;
  std::deque<std::pair<std::string, Value>> members_;
};

// The pass over the text, building into `Tree`. Every step that is not surely what the
// grammar does returns false (or nullopt from `run`).
template <class Tree>
class FastPass {
 public:
  FastPass(std::string_view text, const TreeBudget& budget, const TreeCosts* value_costs)
      : begin_(text.data()),
        p_(text.data()),
        end_(text.data() + text.size()),
        budget_(text.size(), budget, value_costs) {}

  std::optional<typename Tree::Root> run();

 private:
  // Texts are refused above 4 GiB before this pass, so every position fits.
  std::uint32_t offset() const { return static_cast<std::uint32_t>(p_ - begin_); }
  void skip_blanks() { detail::skip_blanks(p_, end_); }
  bool literal(std::string_view word) { return skip_literal(p_, end_, word); }
  Slot slot() const {
    if (objects_.empty()) return Slot::Root;
    return objects_.back() ? Slot::Member : Slot::Element;
  }

  bool open(bool object);
  bool close();
  bool scalar(NodeData n);
  bool number();
  bool string(std::string_view& out);
  bool unescape();
  int code_unit() { return read_code_unit(p_, end_); }
  bool utf8_sequence() { return skip_utf8_sequence(p_, end_); }

  const char* begin_;
  const char* p_;
  const char* end_;
  BudgetCounter budget_;
  Tree tree_;
  std::vector<bool> objects_;  // per open container: an object (else an array)
  std::string scratch_;        // the decoded text of a string with escapes
};

template <class Tree>
std::optional<typename Tree::Root> FastPass<Tree>::run() {
  if (end_ - p_ >= 3 && static_cast<unsigned char>(p_[0]) == 0xEF &&
      static_cast<unsigned char>(p_[1]) == 0xBB && static_cast<unsigned char>(p_[2]) == 0xBF)
    p_ += 3;
  skip_blanks();

value:
  if (p_ == end_) return std::nullopt;
  switch (*p_) {
    case '{':
    case '[': {
      const bool object = *p_ == '{';
      ++p_;
      if (!open(object)) return std::nullopt;
      skip_blanks();
      if (p_ != end_ && *p_ == (object ? '}' : ']')) {
        ++p_;
        if (!close()) return std::nullopt;
        goto after_value;
      }
      if (object) goto key;
      goto value;
    }
    case '"': {
      std::string_view text;
      if (!string(text) || !budget_.spend(TreeCosts::kString, text.size()) ||
          !budget_.spend(TreeCosts::kValue, 0))
        return std::nullopt;
      tree_.string(text, offset(), slot());
      goto after_value;
    }
    case 't':
    case 'f': {
      const bool v = *p_ == 't';
      if (!literal(v ? "true" : "false")) return std::nullopt;
      NodeData n;
      n.type = NodeType::Bool;
      n.boolean = v;
      if (!scalar(n)) return std::nullopt;
      goto after_value;
    }
    case 'n':
      if (!literal("null") || !scalar(NodeData{})) return std::nullopt;
      goto after_value;
    default:
      if (!number()) return std::nullopt;
      goto after_value;
  }

key:
  if (p_ == end_ || *p_ != '"') return std::nullopt;
  {
    std::string_view key;
    if (!string(key) || !budget_.spend(TreeCosts::kMember, key.size())) return std::nullopt;
    tree_.key(key, offset());
  }
  skip_blanks();
  if (p_ == end_ || *p_ != ':') return std::nullopt;
  ++p_;
  skip_blanks();
  goto value;

after_value:
  skip_blanks();
  if (objects_.empty()) {
    if (p_ != end_) return std::nullopt;
    return tree_.take_root();
  }
  if (p_ == end_) return std::nullopt;
  if (*p_ == ',') {
    ++p_;
    skip_blanks();
    if (objects_.back()) goto key;
    goto value;
  }
  if (*p_ == (objects_.back() ? '}' : ']')) {
    ++p_;
    if (!close()) return std::nullopt;
    goto after_value;
  }
  return std::nullopt;
}

template <class Tree>
bool FastPass<Tree>::open(bool object) {
  if (objects_.size() + 1 >= kMaxDepth) return false;
  if (!budget_.spend(TreeCosts::kContainer, 0) || !budget_.spend(TreeCosts::kValue, 0))
    return false;
  objects_.push_back(object);
  tree_.open(object);
  return true;
}

template <class Tree>
bool FastPass<Tree>::close() {
  const bool object = objects_.back();
  if (!budget_.fits_close(object, tree_.children(object))) return false;
  objects_.pop_back();
  tree_.close(object, offset(), slot());
  return true;
}

// A value that ends where the pass stands.
template <class Tree>
bool FastPass<Tree>::scalar(NodeData n) {
  if (!budget_.spend(TreeCosts::kValue, 0)) return false;
  n.end = offset();
  tree_.scalar(n, slot());
  return true;
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, typed as the grammar types it: an integer
// without a sign that fits 64 bits is unsigned, one with a sign that fits is signed ("-0" is
// minus zero, a float), every other number is the correctly rounded double of its text.
template <class Tree>
bool FastPass<Tree>::number() {
  const char* start = p_;
  const bool negative = *p_ == '-';
  if (negative) ++p_;
  if (p_ == end_ || !is_digit(*p_)) return false;
  if (*p_ == '0')
    ++p_;
  else
    while (p_ != end_ && is_digit(*p_)) ++p_;
  const char* whole_end = p_;
  bool integral = true;
  if (p_ != end_ && *p_ == '.') {
    integral = false;
    ++p_;
    if (p_ == end_ || !is_digit(*p_)) return false;
    while (p_ != end_ && is_digit(*p_)) ++p_;
  }
  if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
    integral = false;
    ++p_;
    if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (p_ == end_ || !is_digit(*p_)) return false;
    while (p_ != end_ && is_digit(*p_)) ++p_;
  }

  NodeData n;
  if (integral) {
    std::uint64_t magnitude = 0;
    bool fits = true;
    for (const char* d = start + (negative ? 1 : 0); d != whole_end && fits; ++d)
      fits = !__builtin_mul_overflow(magnitude, 10u, &magnitude) &&
             !__builtin_add_overflow(magnitude, static_cast<unsigned>(*d - '0'), &magnitude);
    constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
    if (fits && !negative) return scalar(NodeAccess::unsigned_integer(magnitude));
    if (fits && magnitude == 0) {
      n.type = NodeType::Float;
      n.float_value = -0.0;
      return scalar(n);
    }
    if (fits && magnitude <= kMinMagnitude)
      return scalar(NodeAccess::integer(magnitude == kMinMagnitude
                                            ? std::numeric_limits<std::int64_t>::min()
                                            : -static_cast<std::int64_t>(magnitude)));
    // Past 64 bits: the grammar converts it as a float.
  }
  double v = 0;
  const auto [ptr, ec] = std::from_chars(start, p_, v);
  // Out of range (the grammar's "number out of range", or a value it rounds to zero): unsure.
  if (ec != std::errc{} || ptr != p_ || !std::isfinite(v)) return false;
  n.type = NodeType::Float;
  n.float_value = v;
  return scalar(n);
}

// At the opening quote; past the closing one with the string's text (in the input, or
// decoded into scratch_).
template <class Tree>
bool FastPass<Tree>::string(std::string_view& out) {
  ++p_;
  const char* run = p_;
  bool escaped = false;
  for (;;) {
    p_ = skip_plain_string_bytes(p_, end_);
    if (p_ == end_) return false;
    const auto c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      if (escaped) {
        scratch_.append(run, p_);
        out = scratch_;
      } else {
        out = std::string_view(run, static_cast<std::size_t>(p_ - run));
      }
      ++p_;
      return true;
    }
    if (c == '\\') {
      if (!escaped) scratch_.clear();
      escaped = true;
      scratch_.append(run, p_);
      if (!unescape()) return false;
      run = p_;
    } else if (c < 0x20 || !utf8_sequence()) {
      return false;
    }
  }
}

// At a backslash: appends what the escape stands for.
template <class Tree>
bool FastPass<Tree>::unescape() {
  ++p_;
  if (p_ == end_) return false;
  switch (*p_++) {
    case '"': scratch_ += '"'; return true;
    case '\\': scratch_ += '\\'; return true;
    case '/': scratch_ += '/'; return true;
    case 'b': scratch_ += '\b'; return true;
    case 'f': scratch_ += '\f'; return true;
    case 'n': scratch_ += '\n'; return true;
    case 'r': scratch_ += '\r'; return true;
    case 't': scratch_ += '\t'; return true;
    case 'u': break;
    default: return false;
  }
  const int first = code_unit();
  if (first < 0 || (first >= 0xDC00 && first <= 0xDFFF)) return false;  // a low half alone
  auto code_point = static_cast<std::uint32_t>(first);
  if (first >= 0xD800 && first <= 0xDBFF) {
    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
    p_ += 2;
    const int second = code_unit();
    if (second < 0xDC00 || second > 0xDFFF) return false;
    code_point =
        0x10000 + ((code_point - 0xD800) << 10) + static_cast<std::uint32_t>(second - 0xDC00);
  }
  append_utf8(scratch_, code_point);
  return true;
}

}  // namespace

std::optional<Node> fast_parse_node(std::string_view text, const TreeBudget& budget,
                                    const TreeCosts* value_costs) {
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return FastPass<NodeTree>(text, budget, value_costs).run();
}

std::optional<Value> fast_parse_value(std::string_view text, const TreeBudget& budget,
                                      const TreeCosts* value_costs) {
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return FastPass<ValueTree>(text, budget, value_costs).run();
}

bool same_tree(const Node& a, const Node& b) {
  if (a.type != b.type || a.end != b.end) return false;
  switch (a.type) {
    case NodeType::Null: return true;
    case NodeType::Bool: return a.boolean == b.boolean;
    case NodeType::Int: return a.int_value == b.int_value;
    case NodeType::UInt: return a.uint_value == b.uint_value;
    case NodeType::Float:
      return std::bit_cast<std::uint64_t>(a.float_value) ==
             std::bit_cast<std::uint64_t>(b.float_value);
    case NodeType::String: return a.text == b.text;
    case NodeType::Array:
      if (a.items.size() != b.items.size()) return false;
      for (std::size_t i = 0; i < a.items.size(); ++i)
        if (!same_tree(a.items[i], b.items[i])) return false;
      return true;
    case NodeType::Object:
      if (a.members.size() != b.members.size()) return false;
      for (std::size_t i = 0; i < a.members.size(); ++i) {
        const NodeMember& x = a.members[i];
        const NodeMember& y = b.members[i];
        if (x.key != y.key || x.key_end != y.key_end || !same_tree(x.value, y.value)) return false;
      }
      return true;
  }
  return false;
}

bool same_value(const Value& a, const Value& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Value::value_t::boolean: return a.get<bool>() == b.get<bool>();
    case Value::value_t::number_integer: return a.get<std::int64_t>() == b.get<std::int64_t>();
    case Value::value_t::number_unsigned: return a.get<std::uint64_t>() == b.get<std::uint64_t>();
    case Value::value_t::number_float:
      return std::bit_cast<std::uint64_t>(a.get<double>()) ==
             std::bit_cast<std::uint64_t>(b.get<double>());
    case Value::value_t::string:
      return a.get_ref<const std::string&>() == b.get_ref<const std::string&>();
    case Value::value_t::array: {
      const auto& x = a.get_ref<const Value::array_t&>();
      const auto& y = b.get_ref<const Value::array_t&>();
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i)
        if (!same_value(x[i], y[i])) return false;
      return true;
    }
    case Value::value_t::object: {
      const auto& x = a.members();
      const auto& y = b.members();
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i].key != y[i].key || !same_value(*x[i].value, *y[i].value)) return false;
      return true;
    }
    default: return true;
  }
}

}  // namespace varnell_core::json::detail
