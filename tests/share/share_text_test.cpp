/*
 * Runs sanitize_share_text over a table of raw inputs and exact outputs. The cases fix the order
 * of its steps: controls are dropped, what remains is cut to 120 characters, and white space is
 * trimmed last.
 */
#include "share/share_text.h"

#include <gtest/gtest.h>

namespace varnell_core::share {
namespace {

TEST(SanitizeShareText, RemovesControlsCountsCharactersAndTrimsAfterTheCut) {
  // After ten blanks, the cut at 120 keeps 110 of these letters; trimming first would have kept
  // 120.
  const std::string letters130(130, 'a');
  const std::string e_acute = "\xC3\xA9";  // two bytes, one character
  std::string accents;
  // 125 characters take 250 bytes; the 120 kept take 240, where a cut at 120 bytes would leave 60.
  for (int i = 0; i < 125; ++i) accents += e_acute;
  struct Case {
    std::string in;
    std::string out;
    const char* why;
  } cases[] = {
      {"A\x01n\x1Fn\x7F", "Ann", "C0 controls and DEL go"},
      {"Ann\xC2\x85\xC2\x9F", "Ann", "C1 controls go (U+0085 is also white space)"},
      {std::string(10, ' ') + letters130, std::string(110, 'a'), "leading blanks count to 120"},
      {accents,
       [&] {
         std::string s;
         for (int i = 0; i < 120; ++i) s += e_acute;
         return s;
       }(),
       "the limit counts characters, not bytes"},
      {std::string("\t\n \x01\x02\r ", 8), "", "controls and blanks only"},
      {"  Ann Lee\xE3\x80\x80", "Ann Lee", "Unicode white space trimmed at both ends"},
      {std::string("a\0b", 3), "ab", "NUL is a control"},
      {std::string(119, 'x') + "\x01\x01 yz", std::string(119, 'x'),
       "controls do not count; the 120th kept character, a blank, is trimmed"},
  };
  for (const Case& c : cases) EXPECT_EQ(sanitize_share_text(c.in), c.out) << c.why;
}

}  // namespace
}  // namespace varnell_core::share
