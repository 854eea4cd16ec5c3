#include "util/unicode.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace varnell_core::util {

TEST(Unicode, CaseMappingsAreFullAndLocaleFree) {
  EXPECT_EQ(to_lower("Nürburgring ÄÖÜ"), "nürburgring äöü");
  EXPECT_EQ(to_lower("İ"), "i\u0307");  // full mapping, not the Turkish one
  EXPECT_EQ(to_upper("straße"), "STRASSE");
  EXPECT_EQ(upper_first("ßa"), "SSa");
  EXPECT_EQ(upper_first("ǆemal"), "Ǆemal");  // upper case, not the title case ǅ
  EXPECT_EQ(upper_first("émile"), "Émile");
  EXPECT_EQ(upper_first(""), "");
}

TEST(Unicode, AsciiCaseMappingsAgreeWithTheFullMappings) {
  // An ASCII text takes a shortcut; with "é" appended the same byte goes through ICU.
  for (int b = 0; b < 0x80; ++b) {
    const std::string ascii(1, static_cast<char>(b));
    EXPECT_EQ(to_lower(ascii) + "é", to_lower(ascii + "É")) << b;
    EXPECT_EQ(to_upper(ascii) + "É", to_upper(ascii + "é")) << b;
    EXPECT_EQ(upper_first(ascii + "é"), to_upper(ascii) + "é") << b;
  }
  EXPECT_EQ(to_lower("KS_BMW-M4 [GT3]"), "ks_bmw-m4 [gt3]");
  EXPECT_EQ(upper_first("bmw \xFF"), "Bmw \xFF") << "the rest is kept as it is";
}

TEST(Unicode, IllFormedBytesBecomeReplacementCharacters) {
  EXPECT_EQ(utf8_lossy("ok"), "ok");
  EXPECT_EQ(utf8_lossy("a\xFF"
                       "b"),
            "a\uFFFD"
            "b");
  // A truncated three-byte sequence is one maximal subpart: one U+FFFD.
  EXPECT_EQ(utf8_lossy("\xE2\x82"
                       "x"),
            "\uFFFD"
            "x");
  EXPECT_EQ(decode_utf8("é\xC0"), (std::u32string{U'é', U'\uFFFD'}));
  EXPECT_EQ(to_lower("A\xFF"), "a\uFFFD");
}

TEST(Unicode, AppendUtf8EncodesEveryPlaneAndRejectsSurrogates) {
  std::string out;
  for (char32_t c : {U'A', U'é', U'\u2014', U'\U0001F600', char32_t{0xD800}}) append_utf8(out, c);
  EXPECT_EQ(out, "Aé\u2014\U0001F600\uFFFD");
}

TEST(Unicode, CharacterClassesAndAsciiCaseFolding) {
  EXPECT_TRUE(is_upper_case(U'A'));
  EXPECT_TRUE(is_upper_case(U'Ä'));
  EXPECT_FALSE(is_upper_case(U'a'));
  EXPECT_TRUE(is_alphabetic(U'ß'));
  EXPECT_FALSE(is_alphabetic(U'3'));
  // Arabic-Indic three, superscript two, Roman numeral eight and an ideograph count too.
  for (char32_t c : {U'ü', U'3', U'\u0663', U'\u00B2', U'\u2167', U'\u65E5'})
    EXPECT_TRUE(is_letter_or_digit(c)) << static_cast<std::uint32_t>(c);
  for (char32_t c : {U'/', U'.', U' ', U'\u00A0', U'\u2014', U'\uFFFD', U'_'})
    EXPECT_FALSE(is_letter_or_digit(c)) << static_cast<std::uint32_t>(c);
  // The general categories L and N only: the combining ypogegrammeni U+0345 (a mark) and the
  // circled A U+24B6 (a symbol) are Alphabetic, yet neither letters nor numbers.
  for (char32_t c : {U'å', U'ß', U'\u0663', U'\u00B2', U'\u2167', U'\u65E5', U'\u01C5'})
    EXPECT_TRUE(is_letter_or_number(c)) << static_cast<std::uint32_t>(c);
  for (char32_t c : {U'\u0345', U'\u0301', U'\u24B6', U'/', U'_', U'\u00A0', U'\uFFFD'})
    EXPECT_FALSE(is_letter_or_number(c)) << static_cast<std::uint32_t>(c);
  EXPECT_TRUE(is_letter_or_digit(U'\u0345'));
  EXPECT_TRUE(is_letter_or_digit(U'\u24B6'));
  EXPECT_TRUE(equal_ignoring_ascii_case("Monza GP", "monza gp"));
  EXPECT_FALSE(equal_ignoring_ascii_case("Ä", "ä"));
  EXPECT_FALSE(equal_ignoring_ascii_case("ab", "abc"));
}

}  // namespace varnell_core::util
