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
  EXPECT_EQ(codec::base64_decode(codec::base64_encode(all)), all);
}

// Unpadded, URL-safe, white space, misplaced padding and non-zero trailing bits are refused.
TEST(Base64, RefusesAnythingButPaddedStandardText) {
  for (std::string_view bad : {"Zg", "Zm8", "Zg=", "Zm9v\n", "Zm-_", "Z===", "====", "Zg==Zg==",
                               "Zh==", "Zm9=", "Zm=v", "Zm9vY!==", " Zm9"}) {
    EXPECT_FALSE(codec::base64_decode(bad)) << bad;
  }
}

}  // namespace
