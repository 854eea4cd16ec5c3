// Text to Node, and the check-only pass over the same grammar: nlohmann's SAX parser drives the
// grammar; a counting iterator tells how many bytes were consumed at each event, which places
// values and errors.
#include <cstring>
#include <deque>
#include <iterator>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "json/check.h"
#include "json/fast_parse.h"
#include "json/json.h"
#include "json/node_arena.h"
#include "json/quick_check.h"
#include "json/text_bytes.h"

namespace varnell_core::json {
namespace {

using detail::kMaxDepth;  // this level already fails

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

// The length of the number the lexer has just read at the start of `text`: the longest
// prefix in the number grammar, -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, as the
// lexer's byte past it may itself look like part of a number ("2-").
std::size_t number_length(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > from;
  };
  if (i < text.size() && text[i] == '-') ++i;
  if (i < text.size() && text[i] == '0')
    ++i;
  else
    digits();
  if (i + 1 < text.size() && text[i] == '.' && text[i + 1] >= '0' && text[i + 1] <= '9') {
    ++i;
    digits();
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t at = i + 1;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      i = at;
      digits();
    }
  }
  return i;
}

// Maps the library's parse error to a short message of our own. `closer` is the byte the
// parser stopped at when the error is about one (0 otherwise), `after_comma` whether a comma
// comes right before it (white space aside), `after_colon` whether the text ends after a
// member's ":" (white space aside), where the member's value is due.
std::string syntax_message(const std::string& what, bool in_object, bool in_array, char closer,
                           bool after_comma, bool after_colon) {
  auto has = [&](const char* s) { return what.find(s) != std::string::npos; };
  // The library asks for another member or element; the text closed its container instead.
  if (after_comma && ((in_object && closer == '}') || (in_array && closer == ']')))
    return "trailing comma";
  if (has("missing closing quote")) return "EOF while parsing a string";
  if (has("unexpected end of input")) {
    if (after_colon) return "EOF while parsing a value";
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

// The error of the library's parse error at `position` (which counts the offending byte, and
// the end of input as one more); `offset` gets where the error stands in the text.
Error syntax_error(std::string_view text, std::size_t position, const nlohmann::json::exception& ex,
                   bool in_object, bool in_array, std::size_t& offset) {
  offset = std::min(position, text.size());
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  char closer = 0;
  bool after_comma = false;
  if (position <= text.size() && position > 0) {
    closer = text[position - 1];
    std::size_t i = position - 1;
    while (i > 0 && blank(text[i - 1])) --i;
    after_comma = i > 0 && text[i - 1] == ',';
  }
  std::size_t end = text.size();
  while (end > 0 && blank(text[end - 1])) --end;
  const bool after_colon = in_object && position > text.size() && end > 0 && text[end - 1] == ':';
  return Error{syntax_message(ex.what(), in_object, in_array, closer, after_comma, after_colon), 0,
               0};
}

// The line (from 1) and column (bytes from the line's start) of `offset` in `text`.
void position_of(std::string_view text, std::size_t offset, Error& e) {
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

// What the grammar's handlers share: the text, how much of it the lexer consumed, and the
// first error with its place.
class GrammarHandler {
 public:
  bool failed() const { return error_.has_value(); }
  Error take_error() {
    Error e = std::move(*error_);
    position_of(text_, error_offset_, e);
    return e;
  }

 protected:
  GrammarHandler(std::string_view text, const std::size_t* consumed)
      : text_(text), consumed_(consumed) {}

  // The library's parse error; false, to stop. A depth or budget error already kept stands.
  bool keep_syntax_error(std::size_t position, const nlohmann::json::exception& ex, bool in_object,
                         bool in_array) {
    if (!error_) error_ = syntax_error(text_, position, ex, in_object, in_array, error_offset_);
    return false;
  }
  // An error of our own at `offset`; false, to stop.
  bool keep_error(const char* message, std::size_t offset) {
    error_ = Error{message, 0, 0};
    error_offset_ = offset;
    return false;
  }
  // The limit both passes keep: opening one more container with `open` already open.
  bool too_deep(std::size_t open) const { return open + 1 >= kMaxDepth; }

  std::string_view text_;
  const std::size_t* consumed_;

 private:
  std::optional<Error> error_;
  std::size_t error_offset_ = 0;
};

// Builds the tree into one arena. Finished children wait in `pending_` (chunked, so a
// list of a million points never doubles a buffer) until their container closes; then they
// move into the arena as one contiguous run.
class NodeBuilder : public GrammarHandler {
 public:
  NodeBuilder(std::string_view text, const std::size_t* consumed, const TreeBudget& budget,
              const detail::TreeCosts* value_costs)
      : GrammarHandler(text, consumed),
        arena_(std::make_unique<detail::Arena>()),
        budget_(text.size(), budget, value_costs) {}

  bool null() { return add(detail::NodeData{}); }
  bool boolean(bool v) {
    detail::NodeData n;
    n.type = Node::Type::Bool;
    n.boolean = v;
    return add(n);
  }
  bool number_integer(std::int64_t v) {
    // "-0" is minus zero, a float: the library hands it over as the integer 0.
    if (v == 0 && negative_zero()) return number_float(-0.0, {});
    return add(detail::NodeAccess::integer(v), true);
  }
  bool number_unsigned(std::uint64_t v) {
    return add(detail::NodeAccess::unsigned_integer(v), true);
  }
  bool number_float(double v, const std::string&) {
    detail::NodeData n;
    n.type = Node::Type::Float;
    n.float_value = v;
    return add(n, true);
  }
  bool string(std::string& v) {
    if (!spend(detail::TreeCosts::kString, v.size(), *consumed_)) return false;
    return add(detail::NodeAccess::string(arena_->text(v)));
  }
  bool binary(nlohmann::json::binary_t&) { return false; }

  bool start_object(std::size_t) { return open(Node::Type::Object); }
  bool key(std::string& k) {
    if (!spend(detail::TreeCosts::kMember, k.size(), *consumed_)) return false;
    members_.push_back({arena_->text(k), position(), {}});
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Node::Type::Array); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::json::exception& ex) {
    const bool in_object = !stack_.empty() && stack_.back().type == Node::Type::Object;
    const bool in_array = !stack_.empty() && stack_.back().type == Node::Type::Array;
    return keep_syntax_error(position, ex, in_object, in_array);
  }

  Node take_root() { return detail::NodeAccess::adopt(root_, std::move(arena_)); }

 private:
  struct Open {
    Node::Type type;
    std::size_t first;  // index of its first child in pending_ or members_
  };

  // Texts are refused above 4 GiB, so every position fits.
  std::uint32_t position() const { return static_cast<std::uint32_t>(*consumed_); }

  bool open(Node::Type type) {
    if (too_deep(stack_.size())) return keep_error("recursion limit exceeded", *consumed_);
    if (!spend(detail::TreeCosts::kContainer, 0, *consumed_) ||
        !spend(detail::TreeCosts::kValue, 0, *consumed_))
      return false;
    stack_.push_back({type, type == Node::Type::Array ? pending_.size() : members_.size()});
    return true;
  }
  bool close() {
    const Open top = stack_.back();
    const bool object = top.type == Node::Type::Object;
    if (!budget_.fits_close(object, (object ? members_.size() : pending_.size()) - top.first))
      return keep_error("too many values", *consumed_);
    stack_.pop_back();
    detail::NodeData n;
    if (top.type == Node::Type::Array) {
      const std::size_t count = pending_.size() - top.first;
      n = detail::NodeAccess::array(
          *arena_, pending_.begin() + static_cast<std::ptrdiff_t>(top.first), count, position());
      pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(top.first), pending_.end());
    } else {
      const std::size_t count = members_.size() - top.first;
      n = detail::NodeAccess::object(
          *arena_, members_.begin() + static_cast<std::ptrdiff_t>(top.first), count, position());
      members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(top.first), members_.end());
    }
    place(n);
    return true;
  }
  // Where the value just read ends; the lexer reads one byte past a number to see where it
  // ends.
  std::size_t value_end(bool number) const {
    std::size_t end = *consumed_;
    if (number && end > 0 && !is_number_char(text_[end - 1])) --end;
    return end;
  }
  // Whether the integer just read is written "-0" (the only text of an integer 0 with a sign).
  bool negative_zero() const {
    const std::size_t end = value_end(true);
    return end >= 2 && text_[end - 2] == '-';
  }
  bool add(detail::NodeData n, bool number = false) {
    const std::size_t end = value_end(number);
    if (!spend(detail::TreeCosts::kValue, 0, end)) return false;
    n.end = static_cast<std::uint32_t>(end);
    place(n);
    return true;
  }
  void place(const detail::NodeData& n) {
    if (stack_.empty()) {
      root_ = n;
    } else if (stack_.back().type == Node::Type::Array) {
      pending_.push_back(n);
    } else {
      members_.back().value = n;
    }
  }

  // Counts what the tree (and the value tree to be built from it) costs; refuses past the
  // budget where the value that passed it stands.
  bool spend(detail::TreeCosts::Item item, std::size_t text_bytes, std::size_t offset) {
    if (budget_.spend(item, text_bytes)) return true;
    return keep_error("too many values", offset);
  }

  std::unique_ptr<detail::Arena> arena_;
  detail::NodeData root_;
  std::vector<Open> stack_;
  std::deque<detail::NodeData> pending_;
  std::deque<detail::PendingMember> members_;
  detail::BudgetCounter budget_;
};

// Runs the grammar over `text` with `handler` (which keeps its own error) and places the
// failure; none when the text is one value with only white space around it.
template <class Handler>
std::optional<Error> run_grammar(std::string_view text, std::size_t& consumed, Handler& handler) {
  if (text.size() > std::numeric_limits<std::uint32_t>::max())
    return Error{"document is too large", 0, 0};
  CountingIterator first(text.data(), &consumed);
  CountingIterator last(text.data() + text.size(), nullptr);
  const bool ok =
      nlohmann::json::sax_parse(first, last, &handler, nlohmann::json::input_format_t::json,
                                /*strict=*/true);
  if (!ok || handler.failed()) {
    if (!handler.failed()) return Error{"expected value", 1, 0};
    return handler.take_error();
  }
  // The grammar's lexer takes a NUL byte for the end of the input. No valid text holds one
  // (not even inside a string), so one left after the value is trailing, not the end.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    Error e{"trailing characters", 0, 0};
    position_of(text, nul + 1, e);
    return e;
  }
  return std::nullopt;
}

// The grammar's events with nothing kept but which containers are open: the check-only pass.
class SyntaxChecker : public GrammarHandler {
 public:
  SyntaxChecker(std::string_view text, const std::size_t* consumed)
      : GrammarHandler(text, consumed) {}

  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(std::int64_t) { return true; }
  bool number_unsigned(std::uint64_t) { return true; }
  bool number_float(double, const std::string&) { return true; }
  bool string(std::string&) { return true; }
  bool binary(nlohmann::json::binary_t&) { return false; }
  bool key(std::string&) { return true; }
  bool start_object(std::size_t) { return open(true); }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(false); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::json::exception& ex) {
    const bool in_object = !objects_.empty() && objects_.back();
    const bool in_array = !objects_.empty() && !objects_.back();
    return keep_syntax_error(position, ex, in_object, in_array);
  }

 private:
  // The same limit and place as the tree builder's.
  bool open(bool object) {
    if (too_deep(objects_.size())) return keep_error("recursion limit exceeded", *consumed_);
    objects_.push_back(object);
    return true;
  }
  bool close() {
    objects_.pop_back();
    return true;
  }

  std::vector<bool> objects_;  // per open container: an object (else an array)
};

// One value at the start of a text, read until it ends and no further: counts its values,
// keeps the decoded text of a string standing alone, and stops the grammar where the value
// ends, so what follows is left to the caller.
class ValueScanner {
 public:
  ValueScanner(std::string_view text, const std::size_t* consumed, std::size_t depth)
      : text_(text), consumed_(consumed), depth_(depth) {}

  bool null() { return scalar(false); }
  bool boolean(bool) { return scalar(false); }
  bool number_integer(std::int64_t) { return scalar(true); }
  bool number_unsigned(std::uint64_t) { return scalar(true); }
  bool number_float(double, const std::string&) { return scalar(true); }
  bool string(std::string& v) {
    if (open_ == 0) string_ = std::move(v);
    return scalar(false);
  }
  bool binary(nlohmann::json::binary_t&) { return false; }
  bool key(std::string&) { return true; }
  bool start_object(std::size_t) { return open(); }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) {
    return false;
  }

  std::optional<ValueSpan> span() const {
    if (!done_) return std::nullopt;
    return ValueSpan{end_, values_};
  }
  std::string& string_value() { return string_; }

 private:
  // The same limit as the tree builder's, the levels around the value included.
  bool open() {
    if (depth_ + open_ + 1 >= kMaxDepth) return false;  // the limit of GrammarHandler::too_deep
    ++values_;
    ++open_;
    return true;
  }
  bool close() {
    --open_;
    return open_ == 0 ? finish(false) : true;
  }
  bool scalar(bool number) {
    ++values_;
    return open_ == 0 ? finish(number) : true;
  }
  // Returns false to stop the grammar: the value is whole.
  bool finish(bool number) {
    // The lexer reads one byte past a number to see where it ends; the value starts the text.
    end_ = number ? number_length(text_) : *consumed_;
    done_ = true;
    return false;
  }

  std::string_view text_;
  const std::size_t* consumed_;
  std::size_t depth_;
  std::size_t open_ = 0;
  std::size_t values_ = 0;
  std::size_t end_ = 0;
  bool done_ = false;
  std::string string_;
};

// Runs `scanner` over the value at the start of `text`. The grammar skips a byte-order mark
// only at the start of a whole text: one before an inner value is refused.
void run_scanner(std::string_view text, ValueScanner& scanner, std::size_t& consumed) {
  if (text.starts_with("\xEF\xBB\xBF") || text.size() > std::numeric_limits<std::uint32_t>::max())
    return;
  CountingIterator first(text.data(), &consumed);
  CountingIterator last(text.data() + text.size(), nullptr);
  (void)nlohmann::json::sax_parse(first, last, &scanner, nlohmann::json::input_format_t::json,
                                  /*strict=*/false);
}

}  // namespace

Result<Node, Error> parse_node(std::string_view text, const TreeBudget& budget) {
  return detail::parse_node_within(text, budget, nullptr);
}

Result<Node, Error> detail::parse_node_within(std::string_view text, const TreeBudget& budget,
                                              const TreeCosts* value_costs) {
  // Most texts are valid and plain: the fast pass builds those, the grammar every other one.
  if (auto node = fast_parse_node(text, budget, value_costs)) return std::move(*node);
  return grammar_parse_node(text, budget, value_costs);
}

Result<Node, Error> detail::grammar_parse_node(std::string_view text, const TreeBudget& budget,
                                               const TreeCosts* value_costs) {
  std::size_t consumed = 0;
  NodeBuilder builder(text, &consumed, budget, value_costs);
  if (auto error = run_grammar(text, consumed, builder)) return fail(std::move(*error));
  return builder.take_root();
}

Status<Error> check(std::string_view text) {
  // Most texts are valid: the quick pass answers those, the grammar every other one.
  if (text.size() <= std::numeric_limits<std::uint32_t>::max() &&
      detail::quick_check(text) == detail::QuickVerdict::Valid)
    return Unit{};
  std::size_t consumed = 0;
  SyntaxChecker checker(text, &consumed);
  if (auto error = run_grammar(text, consumed, checker)) return fail(std::move(*error));
  return Unit{};
}

Error detail::to_error(const ReadError& e, std::string_view text) {
  Error out{e.message, 0, 0};
  if (e.end > 0 && !text.empty()) position_of(text, e.end, out);
  return out;
}

std::string json_error_text(const Error& error) {
  if (error.line == 0) return error.message;
  return error.message + " at line " + std::to_string(error.line) + " column " +
         std::to_string(error.column);
}

std::optional<ValueSpan> scan_value(std::string_view text, std::size_t depth) {
  std::size_t consumed = 0;
  ValueScanner scanner(text, &consumed, depth);
  run_scanner(text, scanner, consumed);
  return scanner.span();
}

std::optional<std::pair<std::string, std::size_t>> scan_string(std::string_view text) {
  if (!text.starts_with('"')) return std::nullopt;
  std::size_t consumed = 0;
  ValueScanner scanner(text, &consumed, 0);
  run_scanner(text, scanner, consumed);
  const auto span = scanner.span();
  if (!span) return std::nullopt;
  return std::pair{std::move(scanner.string_value()), span->size};
}

}  // namespace varnell_core::json
