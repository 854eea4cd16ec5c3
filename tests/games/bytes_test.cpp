/*
 * Checks how text fields are read from and written into raw byte buffers. The two helpers turn
 * literals into bytes, so a case can state its buffer as text; the calls then name a starting byte
 * and a field size. That size counts bytes for UTF-8 but 16-bit units for UTF-16, while the
 * starting point is a byte offset in both. The write tests read their own output back, which ties
 * the two directions to the same layout.
 */
#include "games/bytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace varnell_core::games {
namespace {

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Stores the low byte first whatever the host's byte order, and adds no terminator. A read of the
// result therefore ends at the field or buffer end unless the literal itself holds a zero unit.
std::vector<std::uint8_t> utf16(std::u16string_view text) {
  std::vector<std::uint8_t> out;
  for (char16_t u : text) {
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return out;
}

TEST(ReadUtf8z, StopsAtZeroFieldEndOrBufferEnd) {
  // The explicit length 6 keeps the zero and the 'C' behind it; built from the bare literal, the
  // view would end after "xxAB".
  const auto buffer = bytes(std::string_view("xxAB\0C", 6));
  EXPECT_EQ(read_utf8z(buffer, 2, 10), "AB");
  EXPECT_EQ(read_utf8z(buffer, 0, 3), "xxA");
  EXPECT_EQ(read_utf8z(buffer, 5, 64), "C");  // cut at the buffer's end
  EXPECT_EQ(read_utf8z(buffer, 6, 4), "");
  EXPECT_EQ(read_utf8z(buffer, 100, 4), "");
}

TEST(ReadUtf8z, TrimsUnicodeWhiteSpaceAndReplacesBadBytes) {
  EXPECT_EQ(read_utf8z(bytes("\u3000 Gr.3\u00A0\t"), 0, 32), "Gr.3");
  EXPECT_EQ(read_utf8z(bytes("Coup\xE9"), 0, 32), "Coup\uFFFD");
  EXPECT_EQ(read_utf8z(bytes("Coupé"), 0, 32), "Coupé");
}

TEST(ReadUtf16z, StopsAtZeroOrTerminatorWithinTheField) {
  // The Assetto Corsa handshake pads its names with '%'.
  const auto padded = utf16(u"ks_nurburgring%%%%");
  EXPECT_EQ(read_utf16z(padded, 0, 50, true, u'%'), "ks_nurburgring");
  EXPECT_EQ(read_utf16z(padded, 0, 50), "ks_nurburgring%%%%");
  EXPECT_EQ(read_utf16z(utf16(std::u16string_view(u"ab\0cd", 5)), 0, 5), "ab");
  // Offset 2 skips the two bytes of 'a', and the size 2 then takes two units, four bytes in total.
  EXPECT_EQ(read_utf16z(utf16(u"abcd"), 2, 2), "bc");
  EXPECT_EQ(read_utf16z(utf16(u"  Monza "), 0, 33), "Monza");
}

TEST(ReadUtf16z, ReadsOnlyWholeUnitsInsideTheBuffer) {
  auto buffer = utf16(u"abc");
  buffer.pop_back();  // the last unit is cut in half
  EXPECT_EQ(read_utf16z(buffer, 0, 10), "ab");
  // The bytes left are 61 00 62 00 63. From offset 1 the pairs are 00 62 and 00 63, which read low
  // byte first as 0x6200 and 0x6300.
  EXPECT_EQ(read_utf16z(buffer, 1, 10), "\u6200\u6300");  // odd offsets read what is there
  EXPECT_EQ(read_utf16z(buffer, 40, 10), "");
}

TEST(ReadUtf16z, PairsSurrogatesAndReplacesUnpairedOnes) {
  EXPECT_EQ(read_utf16z(utf16(u"a\U0001F3C1b"), 0, 10), "a\U0001F3C1b");
  const char16_t lone_high[] = {u'a', 0xD83C, u'b'};
  EXPECT_EQ(read_utf16z(utf16({lone_high, 3}), 0, 10), "a\uFFFDb");
  const char16_t lone_low[] = {0xDFC1, u'b'};
  EXPECT_EQ(read_utf16z(utf16({lone_low, 2}), 0, 10), "\uFFFDb");
  // A pair cut by the field's maximum leaves an unpaired high surrogate.
  EXPECT_EQ(read_utf16z(utf16(u"a\U0001F3C1"), 0, 2), "a\uFFFD");
}

TEST(WriteUtf16z, LeavesTheLastUnitOfTheFieldForTheTerminator) {
  std::vector<std::uint8_t> page(16, 0);
  // Four units from byte 2 cover bytes 2 to 9. Three letters fill bytes 2 to 7 and the zero unit
  // takes 8 and 9, so "Monza" is cut to "Mon".
  write_utf16z(page, 2, 4, "Monza");
  EXPECT_EQ(page,
            (std::vector<std::uint8_t>{0, 0, 'M', 0, 'o', 0, 'n', 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(read_utf16z(page, 2, 4), "Mon");
}

TEST(WriteUtf16z, WritesNothingForTinyFieldsAndNothingPastTheBuffer) {
  std::vector<std::uint8_t> page(6, 0);
  write_utf16z(page, 0, 0, "x");
  write_utf16z(page, 0, 1, "x");
  EXPECT_EQ(page, std::vector<std::uint8_t>(6, 0));
  // The field claims 33 units but only two fit behind offset 2. Both go to letters, so text
  // clipped by the buffer rather than by the field ends without a terminator.
  write_utf16z(page, 2, 33, "abcdef");
  EXPECT_EQ(page, (std::vector<std::uint8_t>{0, 0, 'a', 0, 'b', 0}));
}

TEST(WriteUtf16z, RoundTripsSurrogatePairsWithoutSplittingThem) {
  std::vector<std::uint8_t> page(64, 0);
  write_utf16z(page, 0, 33, "Spa \U0001F3C1 é");
  EXPECT_EQ(read_utf16z(page, 0, 33), "Spa \U0001F3C1 é");
  std::vector<std::uint8_t> small(8, 0);
  write_utf16z(small, 0, 3, "a\U0001F3C1");  // room for 2 units: the pair does not fit
  EXPECT_EQ(small, (std::vector<std::uint8_t>{'a', 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace varnell_core::games
