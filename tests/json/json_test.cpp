/*
 * Pins the behaviour of the JSON code by exact values and texts, in three groups: reading into
 * records, parsing, and writing. Reading tests pass a text and a reader function to read_text,
 * which hands the parsed node to the reader and returns either its value or an error with a
 * position. Parsing tests call parse for value trees or parse_node for typed nodes. Writing tests
 * compare the number formatters, dump and Writer character by character, so a change of wording,
 * spacing or key order shows up here. The tests share only constants and helper functions, so they
 * can run in any order.
 */
#include "json/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varnell_core::json {
namespace {

struct Point {
  std::string name;
  std::uint32_t count = 0;
  std::optional<double> weight;
};

// These names must match the keys read_point asks for; a key outside the list counts as unknown
// and is skipped.
constexpr std::string_view kPointFields[] = {"name", "count", "weight"};

// Fields is built first, so a node that is no object, or a known key given twice, fails before any
// member is converted. Then name and count must be present, while weight may be missing.
Point read_point(const Node& node) {
  Fields f(node, kPointFields, "struct Point");
  Point p;
  p.name = f.require("name", as_string);
  p.count = f.require("count", as_u32);
  p.weight = f.optional("weight", as_f64);
  return p;
}

std::string read_error(std::string_view text) {
  auto r = read_text(text, read_point);
  EXPECT_FALSE(r.ok()) << text;
  // EXPECT_FALSE does not stop the function, so the error is taken only when there is one; the
  // empty text then fails the caller's comparison as well.
  return r.ok() ? "" : json_error_text(r.error());
}

TEST(JsonRead, ReadsRecordAndIgnoresUnknownKeys) {
  // The nested value of extra is skipped whole, and the integer 1 is accepted for the double
  // weight.
  auto r = read_text(R"({"name":"a","count":3,"extra":[1,{"x":null}],"weight":1})", read_point);
  ASSERT_TRUE(r.ok()) << json_error_text(r.error());
  EXPECT_EQ(r->name, "a");
  EXPECT_EQ(r->count, 3u);
  EXPECT_EQ(r->weight, 1.0);
}

TEST(JsonRead, ErrorsCarryMessageAndPosition) {
  struct Case {
    std::string_view text;
    std::string expected;
  };
  // A value's error points at its last character: in the -1 case the number fills columns 21 and
  // 22, so 22 is reported. A missing field is placed at the closing brace. The text with a NUL
  // byte needs its explicit length 24, as a view made from the bare literal would end at the NUL
  // in column 23.
  const Case cases[] = {
      {R"({"name":"a","name":"b","count":1})", "duplicate field `name` at line 1 column 18"},
      {R"({"name":"a"})", "missing field `count` at line 1 column 12"},
      {"{\"name\":\"a\",\n\"count\":\"x\"}",
       "invalid type: string \"x\", expected u32 at line 2 column 11"},
      {R"({"name":"a","count":300000000000})",
       "invalid value: integer `300000000000`, expected u32 at line 1 column 32"},
      {R"({"name":"a","count":-1})",
       "invalid value: integer `-1`, expected u32 at line 1 column 22"},
      {R"({"name":"a","count":1.5})",
       "invalid type: floating point `1.5`, expected u32 at line 1 column 23"},
      {R"([1])", "invalid type: sequence, expected struct Point at line 1 column 3"},
      {R"({"name":"a","count":1} x)", "trailing characters at line 1 column 24"},
      {std::string_view("{\"name\":\"a\",\"count\":1}\0x", 24),
       "trailing characters at line 1 column 23"},
      {R"({"name":"a",)", "EOF while parsing an object at line 1 column 12"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"({"name":})", "expected value at line 1 column 9"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(c.text), c.expected) << c.text;
}

TEST(JsonParse, SyntaxErrorsCarryPositions) {
  struct Case {
    std::string_view text;
    std::string expected;
  };
  // An unexpected character is reported at its own column: in [1 2] the 2 stands in column 4. At
  // the end of the text the column is that of the last character, or 0 right after a line break. A
  // number out of range is placed at its last digit.
  const Case cases[] = {
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"[1,\n", "EOF while parsing a list at line 2 column 0"},
      // Regression: a text cut after a member's ":" read "EOF while parsing an object",
      // though the member's value is what is due there.
      {R"({"counts":)", "EOF while parsing a value at line 1 column 10"},
      {"{\"a\":[{\"b\": \n", "EOF while parsing a value at line 2 column 0"},
      {R"({"a")", "EOF while parsing an object at line 1 column 4"},
      {"-", "invalid number at line 1 column 1"},
      // Regression: a number beyond the double range read "expected value".
      {"[1e999]", "number out of range at line 1 column 6"},
      {"{\"a\":\n-1e400}", "number out of range at line 2 column 6"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":[1],\n }", "trailing comma at line 2 column 2"},
      {"[{},\t]", "trailing comma at line 1 column 6"},
      // A comma before the other container's closer is no trailing comma.
      {"[1,}", "expected value at line 1 column 4"},
      {"{\"a\":1,]", "key must be a string at line 1 column 8"},
      {"[,]", "expected value at line 1 column 2"},
  };
  for (const auto& c : cases) {
    auto r = parse(c.text);
    // ASSERT rather than EXPECT, because the next line reads the error, which exists only on
    // failure.
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(json_error_text(r.error()), c.expected) << c.text;
  }
}

// An integer cannot hold the sign of zero, so -0 becomes a Float even without a decimal point,
// while 0 is UInt and -1 is Int.
TEST(JsonParse, MinusZeroIsAFloat) {
  auto root = parse_node("[-0,0,-0.0,-1]");
  ASSERT_TRUE(root.ok());
  const auto& items = root->items;
  EXPECT_EQ(items[0].type, NodeType::Float);
  // signbit is needed because -0.0 == 0.0 is true, so a plain comparison would miss a lost sign.
  EXPECT_TRUE(std::signbit(items[0].float_value));
  EXPECT_EQ(items[1].type, NodeType::UInt);
  EXPECT_EQ(items[2].type, NodeType::Float);
  EXPECT_EQ(items[3].type, NodeType::Int);
  // The integer reader therefore refuses -0, and the message shows the float's text -0.0 rather
  // than the characters read.
  auto read = read_text(" -0 ", as_u64);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(json_error_text(read.error()),
            "invalid type: floating point `-0.0`, expected u64 at line 1 column 3");
}

// Only known keys must be unique: x may come twice here, whereas a second name is an error.
TEST(JsonRead, UnknownDuplicateKeysAreIgnored) {
  auto r = read_text(R"({"x":1,"x":2,"name":"a","count":1})", read_point);
  EXPECT_TRUE(r.ok());
}

TEST(JsonRead, WhiteSpaceAfterValueIsAllowed) {
  EXPECT_TRUE(read_text(" {\"name\":\"a\",\"count\":1}\n\t ", read_point).ok());
}

TEST(JsonRead, FromParsedValueHasNoPosition) {
  // The tree is built in code and has no source text, so the error carries no line or column.
  Value v = {{"name", "a"}};
  auto r = read_value(v, read_point);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(json_error_text(r.error()), "missing field `count`");
}

TEST(JsonRead, NestingOf127PassesAnd128Fails) {
  // Builds depth opening brackets followed by as many closing ones, so that only the nesting can
  // make the parse fail.
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(parse(nested(127)).ok());
  auto r = parse(nested(128));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "recursion limit exceeded");
  EXPECT_FALSE(parse_node(nested(128)).ok());
}

TEST(JsonRead, EnumAsStringOrOneKeyObject) {
  constexpr std::string_view names[] = {"gt7", "f1", "ac"};
  // The result is the variant's index in names, so f1 gives 1 and ac gives 2.
  auto read = [&](std::string_view text) {
    return read_text(text, [&](const Node& n) { return as_enum(n, names, true); });
  };
  EXPECT_EQ(*read(R"("f1")"), 1u);
  EXPECT_EQ(*read(R"({"ac":null})"), 2u);
  EXPECT_EQ(json_error_text(read(R"("GT7")").error()),
            "unknown variant `GT7`, expected one of `gt7`, `f1`, `ac` at line 1 column 5");
  // The object form needs exactly one key with a null value; a value of 1 or a second key is
  // refused.
  EXPECT_FALSE(read(R"({"ac":1})").ok());
  EXPECT_FALSE(read(R"({"ac":null,"f1":null})").ok());
  EXPECT_EQ(read("7").error().message, "invalid type: integer `7`, expected a variant name");
}

// One name stands alone and two are joined by "or"; the three names of the enum test above give
// "expected one of".
TEST(JsonRead, UnknownVariantListsByCount) {
  constexpr std::string_view one[] = {"a"};
  constexpr std::string_view two[] = {"a", "b"};
  EXPECT_EQ(unknown_variant_message("x", one), "unknown variant `x`, expected `a`");
  EXPECT_EQ(unknown_variant_message("x", two), "unknown variant `x`, expected `a` or `b`");
  // The byte FF is not valid UTF-8, so the message carries the replacement character U+FFFD, bytes
  // EF BF BD, instead.
  EXPECT_EQ(unknown_variant_message("\xff", one), "unknown variant `\xEF\xBF\xBD`, expected `a`");
}

TEST(JsonRead, FloatBeyondTheF32RangeBecomesInfinity) {
  // 1e39 fits a double but exceeds the largest float, about 3.4e38, so it parses and overflows
  // only on narrowing. 1e999 is beyond the double range and already fails in the parser.
  auto r = read_text("[1e39,-1e300,3.5]", [](const Node& n) { return as_array(n, as_f32); });
  ASSERT_TRUE(r.ok());
  EXPECT_EQ((*r)[0], std::numeric_limits<float>::infinity());
  EXPECT_EQ((*r)[1], -std::numeric_limits<float>::infinity());
  EXPECT_EQ((*r)[2], 3.5f);
}

TEST(JsonRead, TupleLength) {
  auto r = read_text("[1,2,3]",
                     [](const Node& n) { return as_tuple(n, 2, "a tuple of size 2").size(); });
  EXPECT_EQ(r.error().message, "invalid length 3, expected a tuple of size 2");
}

// A value tree keeps one entry per key, so the repeat is settled silently here; the record reader
// reports a repeated known key instead.
TEST(JsonParse, LaterDuplicateWinsInValueTrees) {
  auto v = parse(R"({"a":1,"a":2})");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ((*v)["a"], 2);
}

// FF occurs nowhere in valid UTF-8, and JSON requires control characters below 0x20 to be escaped
// inside strings.
TEST(JsonParse, RejectsInvalidUtf8AndControlCharacters) {
  EXPECT_FALSE(parse("\"\xff\"").ok());
  EXPECT_FALSE(parse("\"a\x01\"").ok());
}

TEST(JsonWrite, ShortestDoubleTexts) {
  struct Case {
    double value;
    const char* text;
  };
  // Whole values keep a ".0", so they read back as floats. 1e15 and 0.00001 are still written out,
  // while 1e21 and 1.5e-7 take an exponent. JSON has no text for NaN or infinity, hence null.
  const Case cases[] = {
      {12.0, "12.0"},
      {-0.0, "-0.0"},
      {0.1, "0.1"},
      {-1347.3, "-1347.3"},
      {1e21, "1e21"},
      {1.5e-7, "1.5e-7"},
      {0.00001, "0.00001"},
      {123456.789, "123456.789"},
      {1e15, "1000000000000000.0"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_f64(c.value), c.text);
}

// Widened to double, -1347.3f is -1347.300048828125; the shortest text must be sought among floats
// to give -1347.3. f32_value carries that short form into a value tree.
TEST(JsonWrite, ShortestFloatTextsNeverWiden) {
  EXPECT_EQ(format_f32(-1347.3f), "-1347.3");
  EXPECT_EQ(format_f32(0.1f), "0.1");
  EXPECT_EQ(format_f32(3.0f), "3.0");
  EXPECT_EQ(dump(Value(f32_value(-1347.3f))), "-1347.3");
  EXPECT_EQ(format_f32(std::numeric_limits<float>::infinity()), "null");
}

TEST(JsonWrite, DumpSortsKeysByByteAndEscapes) {
  // Byte order puts B (42) before a (61) and b (62), and the two-byte key starting with C3 last.
  // That key is written raw, while the invalid byte FF is replaced rather than refused.
  Value v = {{"b", 1}, {"a", {1.0, nullptr, "x\"\n"}}, {"B", true}, {"\xc3\xa9", "\xff"}};
  EXPECT_EQ(dump(v),
            "{\"B\":true,\"a\":[1.0,null,\"x\\\"\\n\"],\"b\":1,\"\xc3\xa9\":\"\xEF\xBF\xBD\"}");
  EXPECT_EQ(dump(number(std::nan(""))), "null");
}

TEST(JsonWrite, PrettyWriterInFieldOrder) {
  Writer w(true);
  // Writer emits in call order, so z stays before a, unlike dump. Each key must be followed by its
  // value, and each begin needs its end. Empty containers stay on one line even in pretty mode.
  w.begin_object().key("z").integer(1).key("a").begin_array().f64(1).f32(2.5f).end_array();
  w.key("empty").begin_array().end_array().key("o").begin_object().end_object().end_object();
  EXPECT_EQ(
      w.text(),
      "{\n  \"z\": 1,\n  \"a\": [\n    1.0,\n    2.5\n  ],\n  \"empty\": [],\n  \"o\": {}\n}");
}

TEST(JsonWrite, CompactWriterMatchesDumpForTrees) {
  Writer w;
  // A whole value tree can be placed among streamed values, and the writer still sets the commas
  // around it.
  w.begin_array().value(Value{{"k", Value::array()}}).string("s").null().end_array();
  EXPECT_EQ(w.text(), R"([{"k":[]},"s",null])");
  EXPECT_EQ(dump_pretty(Value{{"k", {1}}}), "{\n  \"k\": [\n    1\n  ]\n}");
}

// Optional values are null when unset and written by a member or a free writer when set;
// arrays take each element the same way, in order, and stay "[]" when empty.
TEST(JsonWrite, OptionalAndArrayTakeMembersAndFreeWriters) {
  // A free writer gets the Writer and one element and must write exactly one complete value, here
  // a two-element array.
  const auto pair = [](Writer& w, const std::pair<int, int>& p) {
    w.begin_array().integer(p.first).integer(p.second).end_array();
  };
  Writer w(true);
  w.begin_object();
  w.key("none").optional(std::optional<std::string>(), &Writer::string);
  w.key("text").optional(std::optional<std::string>("a"), &Writer::string);
  w.key("pair").optional(std::optional<std::pair<int, int>>({1, 2}), pair);
  w.key("floats").array(std::vector<float>{0.1f, 2.0f}, &Writer::f32);
  w.key("pairs").array(std::vector<std::pair<int, int>>{{3, 4}}, pair);
  w.key("empty").array(std::vector<double>(), &Writer::f64);
  w.end_object();
  EXPECT_EQ(w.text(),
            "{\n  \"none\": null,\n  \"text\": \"a\",\n  \"pair\": [\n    1,\n    2\n  ],\n"
            "  \"floats\": [\n    0.1,\n    2.0\n  ],\n  \"pairs\": [\n    [\n      3,\n      4\n"
            "    ]\n  ],\n  \"empty\": []\n}");
}

// A writer's own text parsed back is the value tree of the same record (keys then sorted).
TEST(JsonWrite, ParseWrittenGivesTheTreeOfTheText) {
  Writer w;
  w.begin_object().key("z").f32(0.1f).key("a").integer(-3).end_object();
  // 0.1f was written as 0.1 and is parsed back from that text, so no widened digits appear in the
  // dump.
  EXPECT_EQ(dump(parse_written(w.text())), R"({"a":-3,"z":0.1})");
}

TEST(JsonErrorText, NoPositionMeansMessageAlone) {
  EXPECT_EQ(json_error_text(Error{"boom", 0, 0}), "boom");
  EXPECT_EQ(json_error_text(Error{"boom", 3, 7}), "boom at line 3 column 7");
}

// with_text_error passes a value through and turns an error into the same text json_error_text
// gives, with the position if there is one.
TEST(JsonErrorText, WithTextErrorKeepsTheValueOrGivesThePlacedText) {
  auto read = with_text_error(read_text(R"({"name":"a","count":3})", read_point));
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->count, 3u);
  constexpr std::string_view kNegative = "{\"name\":\"a\",\n\"count\":-1}";
  auto placed = with_text_error(read_text(kNegative, read_point));
  ASSERT_FALSE(placed.ok());
  EXPECT_EQ(placed.error(), read_error(kNegative));
  EXPECT_NE(placed.error().find(" at line 2 column "), std::string::npos) << placed.error();
  auto unplaced = with_text_error(read_value(Value{{"name", "a"}}, read_point));
  ASSERT_FALSE(unplaced.ok());
  EXPECT_EQ(unplaced.error(), "missing field `count`");
}

}  // namespace
}  // namespace varnell_core::json
