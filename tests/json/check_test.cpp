/*
 * Holds the check-only JSON pass to the full parser: both must accept the same texts and report
 * the same error at the same position. A shared helper runs each text through parse, check and the
 * quick pass, with parse as the reference, so the large table needs no expected verdicts. Two
 * further tests pin what a comparison cannot show: the exact wording of some errors, and which
 * verdict the quick pass reaches by itself.
 */
#include "json/check.h"

#include <gtest/gtest.h>

#include <string>

#include "json/json.h"
#include "json/quick_check.h"

namespace varnell_core::json {
namespace {

// Writes all openers, then all closers: 2 levels give "[[]]". With braces only a single level is
// valid JSON, because the second brace stands where a key is due.
std::string nested(std::size_t levels, char open = '[', char close = ']') {
  return std::string(levels, open) + std::string(levels, close);
}

// The check-only pass answers what parse answers: success, or the same message at the same
// place.
// The quick pass in front of it may leave a number's range open, never answer wrongly.
void expect_same_as_parse(std::string_view text, const char* why) {
  const auto parsed = parse(text);
  const auto checked = check(text);
  // ASSERT leaves only this helper, so the caller's loop goes on with the next text. It comes
  // first because comparing the errors below makes sense only when both passes failed. The text is
  // cut to 60 bytes to keep deep nestings readable in the output.
  ASSERT_EQ(checked.ok(), parsed.ok()) << why << ": " << text.substr(0, 60);
  const auto quick = detail::quick_check(text);
  // Unsure hands the decision to the full grammar and is skipped here; a definite verdict has to
  // match parse.
  if (quick != detail::QuickVerdict::Unsure) {
    EXPECT_EQ(quick == detail::QuickVerdict::Valid, parsed.ok()) << why << " (quick pass)";
  }
  if (!parsed.ok()) {
    // The error text includes line and column, so equal texts also mean equal positions.
    EXPECT_EQ(json_error_text(checked.error()), json_error_text(parsed.error())) << why;
  }
}

TEST(JsonCheck, AgreesWithParseOnEveryKindOfText) {
  struct Case {
    std::string text;
    const char* why;
  };
  // Texts with a NUL byte are built with an explicit length, as a plain literal would end at the
  // NUL. To add a case, give the text and a reason; the reason appears in the failure message.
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
      {"[1.5e+3, -0.25E-2, 0, -7]", "numbers of every form"},
      {"1e300", "a large number in range"},
      {"1e-400", "a number below the smallest double, read as zero"},
      {"0.0e999", "zero with a large exponent"},
      {std::string(320, '9'), "an integer of 320 digits"},
      {"[1.]", "a point without digits"},
      {"1e", "an exponent without digits"},
      {"-", "a lone minus"},
      {"[-01]", "a leading zero after a minus"},
      {".5", "a number without its whole part"},
      {"tRue", "a literal in the wrong case"},
      {"nulll", "a literal with a byte after it"},
      {"{\"a\":1}x", "a byte after the object"},
      {"\"\\udc00\"", "a lone low surrogate"},
      {"\"\\ud83dx\"", "a high surrogate before a plain byte"},
      {"\"\\ud83d\\u0041\"", "a high surrogate before a letter's escape"},
      {"\"\\u12G4\"", "a short unicode escape"},
      {"\"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\"", "two-, three- and four-byte sequences"},
      {"\"\xc0\xaf\"", "an overlong sequence"},
      {"\"\xed\xa0\x80\"", "a surrogate written in UTF-8"},
      {"\"\xf4\x90\x80\x80\"", "a code point above U+10FFFF"},
      {"\"\xe2\x82\"", "a cut sequence"},
      {"\"\x7f\"", "the delete character"},
      {"{\"a\" : [ true , false , null ] }", "white space between every token"},
  };
  for (const auto& c : cases) expect_same_as_parse(c.text, c.why);
}

// The messages the document store's callers rely on, word for word.
TEST(JsonCheck, NamesTheFirstErrorWithItsPosition) {
  struct Case {
    std::string text;
    const char* expected;
  };
  // Columns count from 1: in "{} {}" the second object opens at column 4. An empty text has no
  // first character and reports column 0. With 128 levels the error stands at the 128th bracket,
  // the first one too deep.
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
  // The other side of the limit: one level fewer passes.
  EXPECT_TRUE(check(nested(127)).ok());
}

// Valid documents never need the full grammar; only a number near the double's range does.
TEST(JsonCheck, TheQuickPassAnswersValidTextsItself) {
  EXPECT_EQ(detail::quick_check("{\"w\":[{\"x\":12.25,\"label\":\"Vitesse \\u00e9\"}]}"),
            detail::QuickVerdict::Valid);
  EXPECT_EQ(detail::quick_check(nested(127)), detail::QuickVerdict::Valid);
  // The syntax is right, but 1e999 exceeds a double, so the quick pass leaves the verdict open.
  EXPECT_EQ(detail::quick_check("[1e999]"), detail::QuickVerdict::Unsure);
  // Without the closing bracket the text is wrong whatever the number's range, so the doubt about
  // 1e999 must not hide the certain error.
  EXPECT_EQ(detail::quick_check("[1e999"), detail::QuickVerdict::Invalid);
}

}  // namespace
}  // namespace varnell_core::json
