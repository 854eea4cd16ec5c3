/*
 * Checks splitting and trimming at Unicode white space in UTF-8 text. The splitting cases compare
 * copied words, and a separate test compares addresses to show that the words point into the
 * caller's text.
 */
#include "util/words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnell_core::util {
namespace {

// Copies each view into a string of its own, so the result can be compared with the expected lists
// and does not depend on the text's lifetime.
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> out;
  for (auto w : collect_words(text)) out.emplace_back(w);
  return out;
}

TEST(CollectWords, SplitsAtUnicodeWhiteSpace) {
  using Words = std::vector<std::string>;
  struct Case {
    std::string text;
    Words expected;
  };
  // Runs of white space and blanks at either end yield no empty words. E3 80 is the start of
  // U+3000 in UTF-8, but the y after it breaks the character off.
  const Case cases[] = {
      {"  GT3   Pro\u3000Am ", {"GT3", "Pro", "Am"}},
      {"", {}},
      {" \t\n\v\f\r", {}},
      {"\u00a0\u0085\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000", {}},
      {"a\u00a0b\u0085c\u1680d\u2005e\u2028f\u2029g\u202fh\u205fi",
       {"a", "b", "c", "d", "e", "f", "g", "h", "i"}},
      {"one", {"one"}},
      // Not White_Space: the zero-width space and joiner stay inside words.
      {"a\u200bb c\u2060d", {"a\u200bb", "c\u2060d"}},
      // Bytes that are no complete white space character stay in the word.
      {"x\xE3\x80y \xC2", {"x\xE3\x80y", "\xC2"}},
      {"Ação rápida", {"Ação", "rápida"}},
  };
  for (const auto& c : cases) EXPECT_EQ(words_of(c.text), c.expected) << c.text;
}

// The text must outlive the words. In " left right" the words start at offsets 1 and 6.
TEST(CollectWords, WordsAreViewsIntoTheText) {
  const std::string text = " left right";
  const auto words = collect_words(text);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].data(), text.data() + 1);
  EXPECT_EQ(words[1].data(), text.data() + 6);
}

TEST(TrimWhiteSpace, DropsBothEndsOnly) {
  EXPECT_EQ(trim_white_space("\u3000 a  b\u00a0\t"), "a  b");
  EXPECT_EQ(trim_white_space("   "), "");
  EXPECT_EQ(trim_white_space(""), "");
  EXPECT_EQ(trim_white_space("x"), "x");
}

}  // namespace
}  // namespace varnell_core::util
