/*
 * Checks the unpadded base32 text form in both directions: known vectors, every byte value,
 * trimming, refusals and the length cap. Encoding gives lower case, decoding takes either case,
 * and a refused text yields the one error "invalid code" whatever rule it broke.
 */
#include "codec/base32.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace codec = varnell_core::codec;

namespace {

std::vector<std::uint8_t> base32_bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

// The RFC 4648 vectors without their padding, written in lower case and read in either.
TEST(Base32, RfcVectorsRoundTripInLowerCase) {
  const std::pair<std::string_view, std::string_view> cases[] = {{"", ""},
                                                                 {"f", "my"},
                                                                 {"fo", "mzxq"},
                                                                 {"foo", "mzxw6"},
                                                                 {"foob", "mzxw6yq"},
                                                                 {"fooba", "mzxw6ytb"},
                                                                 {"foobar", "mzxw6ytboi"}};
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(codec::encode_base32_text(base32_bytes_of(plain)), encoded);
    std::string upper(encoded);
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& text : {std::string(encoded), upper}) {
      const auto decoded = codec::decode_base32_text(text);
      ASSERT_TRUE(decoded) << text;
      EXPECT_EQ(*decoded, base32_bytes_of(plain)) << text;
    }
  }
}

TEST(Base32, AllByteValuesRoundTrip) {
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(codec::decode_base32_text(codec::encode_base32_text(all)).value(), all);
}

TEST(Base32, TrimsWhiteSpaceAtBothEndsOnly) {
  EXPECT_EQ(codec::decode_base32_text(" \tMZXW6\r\n").value(), base32_bytes_of("foo"));
  // Trimming covers Unicode white space too, here an ideographic space in front and a no-break
  // space behind.
  EXPECT_EQ(codec::decode_base32_text("\u3000mzxw6\u00a0").value(), base32_bytes_of("foo"));
  EXPECT_FALSE(codec::decode_base32_text("mz xw6"));
}

// Each text names the rule it breaks; all are "invalid code".
TEST(Base32, RefusesAnythingButStrictUnpaddedText) {
  const std::pair<std::string_view, const char*> cases[] = {
      {"m", "length 1 mod 8 carries no byte"},
      {"mzx", "length 3 mod 8"},
      {"mzxw6y", "length 6 mod 8"},
      {"mz======", "padding is not taken"},
      {"mzxq=", "padding at the end either"},
      {"mz", "f alone is my: z leaves unused bits set"},
      {"mzxr", "fo is mzxq: r sets an unused bit"},
      {"mzx1", "1 is no base32 digit"},
      {"mzx0", "0 is no base32 digit"},
      {"mzx8", "8 is no base32 digit"},
      {"mzx\xc3\xa9", "a non-ASCII letter"},
  };
  // The reason is printed on failure, since the error text is the same for every case and would
  // not tell them apart.
  for (const auto& [text, why] : cases) {
    const auto decoded = codec::decode_base32_text(text);
    ASSERT_FALSE(decoded) << why;
    EXPECT_EQ(decoded.error(), "invalid code") << why;
  }
}

TEST(Base32, RefusesTextOverTheCapBeforeDecoding) {
  const std::string at_cap(codec::kMaxBase32Text, 'a');
  // Each 'a' stands for five zero bits, so eight characters give five bytes and the cap gives 5/8
  // of its length.
  EXPECT_EQ(codec::decode_base32_text(at_cap).value().size(), codec::kMaxBase32Text * 5 / 8);
  // Eight more characters form a whole group, so the text is well formed and its length is the
  // reason left to refuse it.
  EXPECT_FALSE(codec::decode_base32_text(at_cap + "aaaaaaaa"));
}

}  // namespace
