/*
 * Checks a JSON scanner that walks over text and hands back slices of it, against the parser whose
 * verdicts it has to share. One test runs a table of valid and broken texts through both and
 * compares the yes or no. The other drives the scanner by hand, as a reader of a large object
 * would: take a brace, read a key, take the colon, then step over the value while counting what it
 * holds.
 */
#include "share/json_scan.h"

#include <gtest/gtest.h>

#include <string>

#include "json/json.h"

namespace varnell_core::share {
namespace {

// The third argument marks a whole text, which may begin with a byte-order mark. Success of
// `value` is not enough, because it stops after one value: "[1] 2" is refused only by `at_end`.
bool scans(std::string_view text) {
  JsonScan scan(text, 0, true);
  std::size_t values = 0;
  return scan.value(values).has_value() && scan.at_end();
}

// Gives `depth` arrays inside one another: 3 makes "[[[]]]".
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The scanner stands in for the kit's parser on shared-session files: what one refuses,
// the other must refuse too.
TEST(JsonScan, AcceptsAndRefusesWhatTheKitsParserDoes) {
  const struct Case {
    // A std::string with an explicit length, not a C string, so that the cases with a NUL byte
    // keep what follows it.
    std::string text;
    const char* why;
  } cases[] = {
      {"{}", "empty object"},
      {" [1, -0, 2.5e-3, 1E+2, true, false, null] ", "scalars"},
      {"{\"a\":{\"b\":[{}]},\"a\":2}", "nesting and a key twice"},
      {"\"a\\u00e9\\ud83d\\ude00\\n\\/\"", "escapes and a surrogate pair"},
      {"\"\xC3\xA9\xF0\x9F\x98\x80\"", "UTF-8"},
      {"\xEF\xBB\xBF{}", "a byte-order mark"},
      {nested(127), "127 levels"},
      {nested(128), "128 levels"},
      {"[1e400]", "beyond the double's range"},
      {"[-1e400]", "beyond it below"},
      {"[1e-400]", "below the smallest double: zero"},
      {"[" + std::string(400, '9') + "]", "an integer of 400 digits"},
      {"[18446744073709551616, -9223372036854775809]", "just beyond 64 bits"},
      {"", "nothing"},
      {"[01]", "a leading zero"},
      {"[1.]", "no fraction digits"},
      {"[.5]", "no integer digits"},
      {"[1e]", "no exponent digits"},
      {"[-]", "a sign alone"},
      {"[+1]", "a plus sign"},
      {"[1,]", "a trailing comma"},
      {"{\"a\":1,}", "a trailing comma in an object"},
      {"{\"a\" 1}", "no colon"},
      {"{1:1}", "a number as key"},
      {"[nul]", "a cut literal"},
      {"[\"\\ud800\"]", "a high surrogate alone"},
      {"[\"\\udc00\"]", "a low surrogate alone"},
      {"[\"\\ud800\\u0041\"]", "a high surrogate before no low one"},
      {"[\"\\x\"]", "an unknown escape"},
      {"[\"\\u12\"]", "a short escape"},
      {std::string("[\"\x01\"]"), "a control character"},
      {"[\"\xFF\"]", "not UTF-8"},
      {"[\"\xED\xA0\x80\"]", "a surrogate in UTF-8"},
      {"[\"abc", "an open string"},
      {"[1] 2", "a second value"},
      {"[1", "an open array"},
      {"\xEF\xBB", "half a byte-order mark"},
      {"[\xEF\xBB\xBF"
       "1]",
       "a byte-order mark inside"},
      {"\xEF\xBB\xBF\xEF\xBB\xBF{}", "two byte-order marks"},
      {std::string("[1]\0", 4), "a NUL byte after the value"},
      {std::string("[1\0]", 4), "a NUL byte inside"},
      {"{\"a\":1,\"b\":[true,{\"c\":\"d\"}]} ", "members after a key"},
      {"2-", "a number followed by a sign"},
      {"-0-", "minus zero followed by a sign"},
      {"1e5+", "an exponent followed by a sign"},
      {"12.5e-3e", "an exponent followed by another"},
      {"1.5.", "a second point"},
      {"2", "a number alone"},
      {"-12.5e-3 ", "a number alone before white space"},
  };
  // The table holds no expected verdicts; the parser supplies them, so a change in its rules makes
  // this test fail until the scanner follows.
  for (const Case& c : cases) EXPECT_EQ(scans(c.text), json::parse(c.text).ok()) << c.why;
}

TEST(JsonScan, CountsValuesAndDecodesStrings) {
  // The outer brace is taken by hand, so the scan starts at depth 1 to count that level.
  JsonScan scan("{\"k\":[0,{\"x\":\"y\"},[]]} ", 1);
  ASSERT_TRUE(scan.take('{'));
  EXPECT_EQ(scan.string(), "k");
  ASSERT_TRUE(scan.take(':'));
  std::size_t values = 0;
  // `value` returns the raw slice, escapes and all, whereas `string` returns decoded text.
  EXPECT_EQ(scan.value(values), "[0,{\"x\":\"y\"},[]]");
  // The key "x" adds nothing to the count.
  EXPECT_EQ(values, 5u);  // the array, 0, the object, "y", the empty array
  EXPECT_TRUE(scan.take('}'));
  EXPECT_TRUE(scan.at_end());

  JsonScan key("\"\\u0066orm\\u0061t\\t\\ud83d\\ude00\"");
  EXPECT_EQ(key.string(), "format\t\xF0\x9F\x98\x80");
  const std::string deep_text = nested(3);  // the scan views its text: keep it alive
  // Three levels on top of kMaxDepth - 2 come to one too many; on top of kMaxDepth - 3 they just
  // fit.
  JsonScan deep(deep_text, JsonScan::kMaxDepth - 2);
  EXPECT_FALSE(deep.value(values)) << "the levels around the value count";
  JsonScan fits(deep_text, JsonScan::kMaxDepth - 3);
  EXPECT_EQ(fits.value(values), deep_text);

  // A byte-order mark is skipped at the start of a whole text only.
  JsonScan inner(
      "\xEF\xBB\xBF"
      "1");
  // The literal is split because `\xBF1` would be taken as one hex escape.
  EXPECT_FALSE(inner.value(values));
  JsonScan number("-12.5e3,");
  // A number has no closing mark of its own, so the scan must stop before the comma and leave it
  // for `take`.
  EXPECT_EQ(number.value(values), "-12.5e3");
  EXPECT_TRUE(number.take(','));
}

}  // namespace
}  // namespace varnell_core::share
