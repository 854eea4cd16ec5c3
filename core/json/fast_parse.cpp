// Text to Node for the common case: one pass over the bytes that builds the tree the full
// grammar's handler would build (parse.cpp), value for value, and gives up at the first thing
// it is not sure of. The full grammar then answers, with the exact error and place.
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
#include <vector>

#include "json/node_arena.h"
#include "json/text_bytes.h"

namespace varnell_core::json::detail {
namespace {

// The tree builder. Every step that is not surely what the grammar does returns false (or
// nullopt from `run`). Children wait in `pending_` and `members_` (chunked, as the grammar's
// builder keeps them) until their container closes, then move into the arena as one run.
class FastBuilder {
 public:
  FastBuilder(std::string_view text, const TreeBudget& budget, const TreeCosts* value_costs)
      : begin_(text.data()),
        p_(text.data()),
        end_(text.data() + text.size()),
        arena_(std::make_unique<Arena>()),
        budget_(text.size(), budget, value_costs) {}

  std::optional<Node> run();

 private:
  struct Open {
    NodeType type;
    std::size_t first;  // index of its first child in pending_ or members_
  };

  // Texts are refused above 4 GiB before this pass, so every position fits.
  std::uint32_t offset() const { return static_cast<std::uint32_t>(p_ - begin_); }
  void skip_blanks() { detail::skip_blanks(p_, end_); }
  bool literal(std::string_view word) { return skip_literal(p_, end_, word); }

  bool open(NodeType type);
  void close();
  bool scalar(NodeData n);
  bool number();
  bool string(std::string_view& out);
  bool unescape();
  int code_unit() { return read_code_unit(p_, end_); }
  bool utf8_sequence() { return skip_utf8_sequence(p_, end_); }

  void place(const NodeData& n) {
    if (stack_.empty())
      root_ = n;
    else if (stack_.back().type == NodeType::Array)
      pending_.push_back(n);
    else
      members_.back().value = n;
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  std::unique_ptr<Arena> arena_;
  BudgetCounter budget_;
  NodeData root_;
  std::vector<Open> stack_;
  std::deque<NodeData> pending_;
  std::deque<PendingMember> members_;
  std::string scratch_;  // the decoded text of a string with escapes
};

std::optional<Node> FastBuilder::run() {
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
      if (!open(object ? NodeType::Object : NodeType::Array)) return std::nullopt;
      skip_blanks();
      if (p_ != end_ && *p_ == (object ? '}' : ']')) {
        ++p_;
        close();
        goto after_value;
      }
      if (object) goto key;
      goto value;
    }
    case '"': {
      std::string_view text;
      if (!string(text) || !budget_.spend(TreeCosts::kString, text.size())) return std::nullopt;
      if (!scalar(NodeAccess::string(arena_->text(text)))) return std::nullopt;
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
    members_.push_back({arena_->text(key), offset(), {}});
  }
  skip_blanks();
  if (p_ == end_ || *p_ != ':') return std::nullopt;
  ++p_;
  skip_blanks();
  goto value;

after_value:
  skip_blanks();
  if (stack_.empty()) {
    if (p_ != end_) return std::nullopt;
    return NodeAccess::adopt(root_, std::move(arena_));
  }
  if (p_ == end_) return std::nullopt;
  if (*p_ == ',') {
    ++p_;
    skip_blanks();
    if (stack_.back().type == NodeType::Object) goto key;
    goto value;
  }
  if (*p_ == (stack_.back().type == NodeType::Object ? '}' : ']')) {
    ++p_;
    close();
    goto after_value;
  }
  return std::nullopt;
}

bool FastBuilder::open(NodeType type) {
  if (stack_.size() + 1 >= kMaxDepth) return false;
  if (!budget_.spend(TreeCosts::kContainer, 0) || !budget_.spend(TreeCosts::kValue, 0))
    return false;
  stack_.push_back({type, type == NodeType::Array ? pending_.size() : members_.size()});
  return true;
}

void FastBuilder::close() {
  const Open top = stack_.back();
  stack_.pop_back();
  NodeData n;
  if (top.type == NodeType::Array) {
    const std::size_t count = pending_.size() - top.first;
    n = NodeAccess::array(*arena_, pending_.begin() + static_cast<std::ptrdiff_t>(top.first), count,
                          offset());
    pending_.resize(top.first);
  } else {
    const std::size_t count = members_.size() - top.first;
    n = NodeAccess::object(*arena_, members_.begin() + static_cast<std::ptrdiff_t>(top.first),
                           count, offset());
    members_.resize(top.first);
  }
  place(n);
}

// A value that ends where the pass stands.
bool FastBuilder::scalar(NodeData n) {
  if (!budget_.spend(TreeCosts::kValue, 0)) return false;
  n.end = offset();
  place(n);
  return true;
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, typed as the grammar types it: an integer
// without a sign that fits 64 bits is unsigned, one with a sign that fits is signed ("-0" is
// minus zero, a float), every other number is the correctly rounded double of its text.
bool FastBuilder::number() {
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
    if (fits && !negative) {
      n.type = NodeType::UInt;
      n.uint_value = magnitude;
      return scalar(n);
    }
    if (fits && magnitude == 0) {
      n.type = NodeType::Float;
      n.float_value = -0.0;
      return scalar(n);
    }
    if (fits && magnitude <= kMinMagnitude) {
      n.type = NodeType::Int;
      n.int_value = magnitude == kMinMagnitude ? std::numeric_limits<std::int64_t>::min()
                                               : -static_cast<std::int64_t>(magnitude);
      return scalar(n);
    }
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
bool FastBuilder::string(std::string_view& out) {
  ++p_;
  const char* run = p_;
  bool escaped = false;
  for (;;) {
    while (p_ != end_ && is_plain_string_byte(*p_)) ++p_;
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
bool FastBuilder::unescape() {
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
  return FastBuilder(text, budget, value_costs).run();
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

}  // namespace varnell_core::json::detail
