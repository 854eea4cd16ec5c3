// The fast text-to-tree pass against the full grammar: whatever it builds is the grammar's
// tree, node for node and position for position, and the public parse answers as the grammar
// alone does (the same tree, or the same error at the same place).
#include "json/fast_parse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "json/json.h"
#include "json/node_arena.h"

namespace varnell_core::json {
namespace {

// A second counter's costs, as parse counts the value tree beside the node tree.
constexpr detail::TreeCosts kSecondCosts{{40, 48, 56, 72}, 1};

std::string answer_text(const Result<Node, Error>& r) {
  return r ? "tree" : json_error_text(r.error());
}

// The value tree pass against the grammar's node tree made into values, under the same
// budget; and parse against the grammar under parse's own budget.
void expect_same_values(std::string_view text, const TreeBudget& budget,
                        const detail::TreeCosts* value_costs, bool fast_node) {
  const auto full = detail::grammar_parse_node(text, budget, value_costs);
  const auto fast = detail::fast_parse_value(text, budget, value_costs);
  EXPECT_EQ(fast.has_value(), fast_node) << text;
  if (fast && full) {
    EXPECT_TRUE(detail::same_value(*fast, detail::value_of_node(*full))) << text;
  }
  const auto& costs = detail::value_tree_costs();
  const auto grammar = detail::grammar_parse_node(text, budget, &costs);
  const auto parsed = parse(text, budget);
  EXPECT_EQ(parsed ? "tree" : json_error_text(parsed.error()), answer_text(grammar)) << text;
  if (parsed && grammar) {
    EXPECT_TRUE(detail::same_value(*parsed, detail::value_of_node(*grammar))) << text;
  }
}

// Whether the fast pass answered; fails the test where the two passes differ.
bool expect_same(std::string_view text, const TreeBudget& budget = kTreeBudget,
                 const detail::TreeCosts* value_costs = nullptr) {
  const auto full = detail::grammar_parse_node(text, budget, value_costs);
  const auto fast = detail::fast_parse_node(text, budget, value_costs);
  if (fast) {
    EXPECT_TRUE(full) << text << ": the grammar says " << answer_text(full);
    if (full) {
      EXPECT_TRUE(detail::same_tree(*fast, *full)) << text;
    }
  }
  const auto both = detail::parse_node_within(text, budget, value_costs);
  EXPECT_EQ(answer_text(both), answer_text(full)) << text;
  if (both && full) {
    EXPECT_TRUE(detail::same_tree(*both, *full)) << text;
  }
  expect_same_values(text, budget, value_costs, fast.has_value());
  return fast.has_value();
}

std::string nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

struct Case {
  std::string text;
  bool fast;  // the fast pass answers it itself
};

TEST(FastParse, TrickyTextsGiveTheGrammarsTreeOrFallBack) {
  const std::vector<Case> cases = {
      // Numbers: kinds, signs, the 64-bit borders, rounding, range.
      {"0", true},
      {"-0", true},
      {"-0.0", true},
      {"[0,-0,0.0,-0e0]", true},
      {"1e5", true},
      {"1E+5", true},
      {"-1.5e-5", true},
      {"123.456e-2", true},
      {"18446744073709551615", true},
      {"18446744073709551616", true},
      {"-9223372036854775808", true},
      {"-9223372036854775809", true},
      {"99999999999999999999999999", true},
      {"9007199254740993", true},
      {"9007199254740993.0", true},
      {"0.1000000000000000055511151231257827021181583404541015625", true},
      {"2.2250738585072011e-308", true},
      {"4.9e-324", true},
      {"1.7976931348623157e308", true},
      {"1.7976931348623159e308", false},
      {"1e309", false},
      {"-1e400", false},
      {"1e-400", false},
      {"01", false},
      {"1.", false},
      {".5", false},
      {"-", false},
      {"+1", false},
      {"1e", false},
      {"1e+", false},
      {"[1-2]", false},
      {"2-", false},
      // Strings: escapes, surrogate pairs, UTF-8 as given, what the grammar refuses.
      {R"("")", true},
      {R"("a\"b\\c\/d\be\ff\ng\rh\ti")", true},
      {R"("\u0000")", true},
      {R"("\u00e9\u00E9\u20ac")", true},
      {R"("\ud83d\ude00")", true},
      {R"("\uD83D\uDE00x")", true},
      {R"("\udbff\udfff")", true},
      {R"("\ud83d")", false},
      {R"("\ude00")", false},
      {R"("\ud83d\u0041")", false},
      {R"("\ud83dx")", false},
      {R"("\u12")", false},
      {R"("\u12G4")", false},
      {R"("\x")", false},
      {"\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"", true},
      {"\"\x7F\"", true},
      {"\"\x1F\"", false},
      {"\"\xC0\xAF\"", false},
      {"\"\xED\xA0\x80\"", false},
      {"\"\xF4\x90\x80\x80\"", false},
      {"\"\xE2\x82\"", false},
      {"\"\xFF\"", false},
      {"\"abc", false},
      {std::string("\"a\0b\"", 5), false},
      // Structure: duplicates, white space, the byte-order mark, what follows the value.
      {R"({"a":1,"a":2,"a":{"a":[]}})", true},
      {" \t\r\n[ 1 , 2 ]\n", true},
      {"\xEF\xBB\xBF{}", true},
      {"\xEF\xBB\xBF", false},
      {"[\xEF\xBB\xBF 1]", false},
      {"[[],{},[{}],{\"\":\"\"}]", true},
      {"[true,false,null]", true},
      {"[1,]", false},
      {R"({"a":1,})", false},
      {"[1 2]", false},
      {R"({"a" 1})", false},
      {"{1:2}", false},
      {"", false},
      {" ", false},
      {"[1]x", false},
      {"[1] [2]", false},
      {std::string("[1]\0", 4), false},
      {std::string("[1,\0]", 5), false},
      {"nul", false},
      {"truex", false},
      {"[", false},
      {"{\"a\":", false},
      // Nesting up to the grammar's limit and past it.
      {nested(126), true},
      {nested(127), true},
      {nested(128), false},
      {"[" + nested(127) + "]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(expect_same(c.text), c.fast);
    expect_same(c.text, kTreeBudget, &kSecondCosts);
  }
}

TEST(FastParse, ValueTreesKeepTheLaterKeyInByteOrderAndTheNumberKinds) {
  const auto v = detail::fast_parse_value(R"({"b":1,"a":-2,"b":[3.0,"x"],"c":{}})", kTreeBudget,
                                          &detail::value_tree_costs());
  ASSERT_TRUE(v);
  EXPECT_EQ(dump(*v), R"({"a":-2,"b":[3.0,"x"],"c":{}})");
  EXPECT_TRUE((*v)["a"].is_number_integer() && !(*v)["a"].is_number_unsigned());
  EXPECT_TRUE((*v)["b"][0].is_number_float());
  const auto u = detail::fast_parse_value("[7]", kTreeBudget, nullptr);
  ASSERT_TRUE(u);
  EXPECT_TRUE((*u)[0].is_number_unsigned());
}

TEST(FastParse, PositionsAreTheGrammars) {
  const std::string text = "\xEF\xBB\xBF{ \"k\" : [ 12 , \"s\\n\" ,{}],\n\"n\":-0 }";
  const auto fast = detail::fast_parse_node(text, kTreeBudget, nullptr);
  ASSERT_TRUE(fast);
  const Node& root = *fast;
  EXPECT_EQ(root.end, text.size());
  ASSERT_EQ(root.members.size(), 2u);
  EXPECT_EQ(root.members[0].key_end, 8u);
  const Node& list = root.members[0].value;
  ASSERT_EQ(list.items.size(), 3u);
  EXPECT_EQ(list.items[0].end, 15u);  // the number's last digit, not the blank after it
  EXPECT_EQ(list.items[1].text, "s\n");
  EXPECT_EQ(root.members[1].value.type, NodeType::Float);
  EXPECT_TRUE(std::signbit(root.members[1].value.float_value));
}

TEST(FastParse, EveryBudgetNearTheTreesCostAnswersAsTheGrammar) {
  // Each fixed budget from nothing to past the tree's whole cost: the refusals ("too many
  // values" where it ran out) come from the grammar, every tree that fits from either pass.
  const std::string text =
      R"({"name":"Spa","laps":[92.5,93.25,{"s":[1,2,3]}],"k":"\u00e9\n","e":[],"o":{}})";
  int fast_answers = 0;
  for (std::size_t fixed = 0; fixed <= 3000; fixed += 8) {
    SCOPED_TRACE(fixed);
    fast_answers += expect_same(text, TreeBudget{0, fixed}, nullptr);
    fast_answers += expect_same(text, TreeBudget{0, fixed}, &kSecondCosts);
  }
  EXPECT_GT(fast_answers, 0);
  // The text, the object and its first member fit; the string after it does not.
  EXPECT_EQ(answer_text(parse_node(text, TreeBudget{0, text.size() + 64})),
            "too many values at line 1 column 13");
}

// Random JSON of every shape the kit meets, and mutations of it.
class Generator {
 public:
  explicit Generator(std::uint32_t seed) : rng_(seed) {}

  std::string document() {
    std::string out;
    blanks(out);
    value(out, 0);
    blanks(out);
    return out;
  }

  std::string mutated(std::string text) {
    const int edits = 1 + pick(3);
    for (int i = 0; i < edits && !text.empty(); ++i) {
      const std::size_t at = static_cast<std::size_t>(pick(static_cast<int>(text.size())));
      switch (pick(5)) {
        case 0: text.erase(at, 1); break;
        case 1: text.insert(at, 1, kSpice[pick(static_cast<int>(sizeof kSpice) - 1)]); break;
        case 2: text[at] = static_cast<char>(pick(256)); break;
        case 3: text.resize(at); break;
        default: text.insert(at, text.substr(at, static_cast<std::size_t>(pick(8)))); break;
      }
    }
    return text;
  }

 private:
  static constexpr char kSpice[] = "{}[],:\"\\-+.eE0123456789 \nutfn\x80\xC3\xED\xF0";

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  void blanks(std::string& out) {
    static constexpr const char* kBlanks[] = {"", "", "", " ", "\n", "\t", "\r\n  "};
    out += kBlanks[pick(7)];
  }

  void value(std::string& out, int depth) {
    const int kind = depth > 6 ? pick(4) : pick(7);
    switch (kind) {
      case 0: out += number(); break;
      case 1: out += string(); break;
      case 2: out += kLiterals[pick(3)]; break;
      case 3: out += number(); break;
      case 4:
      case 5: container(out, depth, '[', ']'); break;
      default: container(out, depth, '{', '}'); break;
    }
  }

  void container(std::string& out, int depth, char open, char close) {
    out += open;
    const int count = pick(6);
    for (int i = 0; i < count; ++i) {
      if (i) out += ',';
      blanks(out);
      if (open == '{') {
        out += pick(4) == 0 ? std::string("\"k\"") : string();  // duplicates now and then
        blanks(out);
        out += ':';
        blanks(out);
      }
      value(out, depth + 1);
      blanks(out);
    }
    out += close;
  }

  std::string number() {
    std::uniform_int_distribution<std::uint64_t> any;
    switch (pick(8)) {
      case 0: return std::to_string(pick(1000));
      case 1: return "-" + std::to_string(any(rng_) >> pick(64));
      case 2: return std::to_string(any(rng_) >> pick(64));
      case 3: return std::to_string(any(rng_)) + std::to_string(pick(100));  // past 64 bits
      case 4: {
        double d;
        const std::uint64_t bits = any(rng_);
        std::memcpy(&d, &bits, sizeof d);
        return std::isfinite(d) ? format_f64(d) : "1.5";
      }
      case 5: return format_f64(std::uniform_real_distribution<double>(-1e4, 1e4)(rng_));
      case 6: {
        char text[64];
        std::snprintf(
            text, sizeof text, "%.*g", 1 + pick(25),
            std::uniform_real_distribution<double>(-1, 1)(rng_) * std::pow(10.0, pick(600) - 300));
        std::string s = text;
        return s.find_first_of("ni") == std::string::npos ? s : "0";
      }
      default:
        return std::to_string(pick(100)) + "." + std::to_string(pick(100000)) + "e" +
               (pick(2) ? "-" : "+") + std::to_string(pick(330));
    }
  }

  std::string string() {
    static constexpr const char* kPieces[] = {"a",
                                              "Spa",
                                              " ",
                                              "\\n",
                                              "\\\"",
                                              "\\\\",
                                              "\\/",
                                              "\\u00e9",
                                              "\\u0000",
                                              "\\u20AC",
                                              "\\ud83d\\ude00",
                                              "\xC3\xA9",
                                              "\xE2\x82\xAC",
                                              "\xF0\x9F\x98\x80",
                                              "\x7F",
                                              "\\t",
                                              "\\b\\f\\r",
                                              "\\uDBFF\\uDFFF",
                                              "key"};
    std::string out = "\"";
    const int count = pick(5);
    for (int i = 0; i < count; ++i) out += kPieces[pick(static_cast<int>(std::size(kPieces)))];
    out += '"';
    return out;
  }

  static constexpr const char* kLiterals[] = {"true", "false", "null"};
  std::mt19937 rng_;
};

TEST(FastParse, RandomTextsAndTheirMutationsAnswerAsTheGrammar) {
  Generator gen(20261218);
  int fast_valid = 0, fast_mutated = 0;
  constexpr int kTexts = 4000;
  for (int i = 0; i < kTexts; ++i) {
    const std::string text = gen.document();
    fast_valid += expect_same(text);
    expect_same(text, kTreeBudget, &kSecondCosts);
    for (int m = 0; m < 4; ++m) fast_mutated += expect_same(gen.mutated(text));
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "first text that differs: " << text;
      break;
    }
  }
  // The generator writes valid JSON: the fast pass answers all of it but numbers past the
  // double's range; a mutation keeps a fair share valid.
  EXPECT_GT(fast_valid, kTexts * 9 / 10);
  EXPECT_GT(fast_mutated, 0);
}

}  // namespace
}  // namespace varnell_core::json
