#include "json/check.h"

#include <gtest/gtest.h>

#include <string>

#include "json/json.h"

namespace varnell_core::json {
namespace {

std::string nested(std::size_t levels, char open = '[', char close = ']') {
  return std::string(levels, open) + std::string(levels, close);
}

// The check-only pass answers what parse answers: success, or the same message at the same
// place.
void expect_same_as_parse(std::string_view text, const char* why) {
  const auto parsed = parse(text);
  const auto checked = check(text);
  ASSERT_EQ(checked.ok(), parsed.ok()) << why << ": " << text.substr(0, 60);
  if (!parsed.ok()) {
    EXPECT_EQ(json_error_text(checked.error()), json_error_text(parsed.error())) << why;
  }
}

TEST(JsonCheck, AgreesWithParseOnEveryKindOfText) {
  struct Case {
    std::string text;
    const char* why;
  };
  const Case cases[] = {
      {"{}", "empty object"},
      {" [1, 2] ", "white space around the value"},
      {"\"\\ud83d\\ude00\"", "a paired surrogate escape"},
      {"\"\\ud83d\"", "a lone high surrogate"},
      {"-0", "minus zero"},
      {"1e999", "a number beyond the double's range"},
      {"18446744073709551616", "an integer above 64 bits"},
      {"{} {}", "a second value"},
      {"", "an empty text"},
      {"   ", "only white space"},
      {"[1,]", "a trailing comma"},
      {"{\"a\":1,}", "a trailing comma in an object"},
      {"{\"a\" 1}", "a missing colon"},
      {"{1:2}", "a key that is no string"},
      {"[1 2]", "a missing comma"},
      {"\"abc", "an unclosed string"},
      {"[1, 2", "an unclosed list"},
      {"{\"a\":1", "an unclosed object"},
      {"\"a\x01\"", "a control character in a string"},
      {"\"\\x\"", "an invalid escape"},
      {"\"\xff\"", "invalid UTF-8 in a string"},
      {"01", "a leading zero"},
      {"tru", "a cut literal"},
      {std::string("{}\0{}", 5), "a NUL byte after the value"},
      {std::string("[\"a\0\"]", 6), "a NUL byte inside a string"},
      {"\xEF\xBB\xBF{}", "a byte-order mark"},
      {"{\"a\":[1,{\"b\":null}],\n \"c\":\n x}", "an error on a later line"},
      {nested(127), "127 levels pass"},
      {nested(128), "128 levels fail"},
      {nested(127, '{', '}'), "an object opened where a key is due"},
      {"[" + nested(200) + "]", "far too deep"},
  };
  for (const auto& c : cases) expect_same_as_parse(c.text, c.why);
}

// The messages the document store's callers rely on, word for word.
TEST(JsonCheck, NamesTheFirstErrorWithItsPosition) {
  struct Case {
    std::string text;
    const char* expected;
  };
  const Case cases[] = {
      {"{} {}", "trailing characters at line 1 column 4"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {nested(128), "recursion limit exceeded at line 1 column 128"},
  };
  for (const auto& c : cases) {
    const auto checked = check(c.text);
    ASSERT_FALSE(checked.ok()) << c.expected;
    EXPECT_EQ(json_error_text(checked.error()), c.expected);
  }
  EXPECT_TRUE(check(nested(127)).ok());
}

}  // namespace
}  // namespace varnell_core::json
