#include "codec/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace codec = varnell_core::codec;

namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// The RFC 4648 test vectors, both ways.
TEST(Base64, RfcVectorsRoundTrip) {
  const std::pair<std::string_view, std::string_view> cases[] = {{"", ""},
                                                                 {"f", "Zg=="},
                                                                 {"fo", "Zm8="},
                                                                 {"foo", "Zm9v"},
                                                                 {"foob", "Zm9vYg=="},
                                                                 {"fooba", "Zm9vYmE="},
                                                                 {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(codec::base64_encode(bytes_of(plain)), encoded);
    const auto decoded = codec::base64_decode(encoded);
    ASSERT_TRUE(decoded) << encoded;
    EXPECT_EQ(*decoded, bytes_of(plain));
  }
}

TEST(Base64, AllByteValuesRoundTrip) {
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(codec::base64_decode(codec::base64_encode(all)).value(), all);
}

// Unpadded, URL-safe, white space, misplaced padding and non-zero trailing bits are refused.
TEST(Base64, RefusesAnythingButPaddedStandardText) {
  for (std::string_view bad : {"Zg", "Zm8", "Zg=", "Zm9v\n", "Zm-_", "Z===", "====", "Zg==Zg==",
                               "Zh==", "Zm9=", "Zm=v", "Zm9vY!==", " Zm9"}) {
    EXPECT_FALSE(codec::base64_decode(bad)) << bad;
  }
}

}  // namespace

namespace {

// The error names the first byte that breaks the rules, or the length when the text ends
// inside a group.
TEST(Base64, ErrorNamesTheFirstBadByte) {
  const std::pair<std::string_view, std::size_t> cases[] = {
      {"Zg", 2},        // ends short
      {"Zm8", 3},       // ends short
      {"Zg=", 3},       // padding that ends short
      {"Zm9v\n", 4},    // white space after a whole group
      {"Zm-_", 2},      // URL-safe alphabet
      {"Z===", 1},      // padding too early
      {"====", 0},      // nothing but padding
      {"Zg==Zg==", 4},  // data after the padding
      {"Zh==", 1},      // non-zero unused bits
      {"Zm9=", 2},      // non-zero unused bits
      {"Zm=v", 3},      // data after the padding inside the group
      {"Zm9vY!==", 5},  // outside the alphabet
      {" Zm9", 0},      // white space
  };
  for (const auto& [text, at] : cases) {
    const auto decoded = codec::base64_decode(text);
    ASSERT_FALSE(decoded) << text;
    EXPECT_EQ(decoded.error(), "invalid base64 at byte " + std::to_string(at)) << text;
  }
}

// The bounded form checks everything and keeps only the first bytes.
TEST(Base64, KeepsAtMostTheGivenBytesButChecksAll) {
  const auto kept = codec::base64_decode("Zm9vYmFy", 4);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, bytes_of("foob"));
  const auto none = codec::base64_decode("Zm9vYmFy", 0);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  const auto late = codec::base64_decode("Zm9vYmF!", 2);
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(), "invalid base64 at byte 7");
}

}  // namespace
