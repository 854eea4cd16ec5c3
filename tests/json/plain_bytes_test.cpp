// The word-at-a-time scan for plain string bytes against the byte-by-byte loop it replaced,
// and the escaping built on it against the text it wrote before.
#include <gtest/gtest.h>

#include <string>

#include "json/json.h"
#include "json/text_bytes.h"

namespace varnell_core::json {
namespace {

const char* plain_end_byte_by_byte(const char* p, const char* end) {
  while (p != end && detail::is_plain_string_byte(*p)) ++p;
  return p;
}

TEST(JsonPlainBytes, EveryByteAtEveryPlaceStopsWhereTheByteLoopStops) {
  // Every byte value at every place of texts up to three words long, in a run of plain bytes
  // and, for the bytes after it, with a second special byte further on.
  for (std::size_t length = 0; length <= 26; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (int b = 0; b < 256; ++b) {
        std::string text(length, 'k');
        text[at] = static_cast<char>(b);
        if (at + 3 < length) text[at + 3] = '"';
        const char* const begin = text.data();
        const char* const end = begin + text.size();
        ASSERT_EQ(detail::skip_plain_string_bytes(begin, end), plain_end_byte_by_byte(begin, end))
            << "byte " << b << " at " << at << " of " << length;
        // From an offset inside the text too, so the words start unaligned.
        if (at > 0) {
          ASSERT_EQ(detail::skip_plain_string_bytes(begin + 1, end),
                    plain_end_byte_by_byte(begin + 1, end))
              << "byte " << b << " at " << at << " of " << length << " from 1";
        }
      }
    }
    const std::string plain(length, '~');
    EXPECT_EQ(detail::skip_plain_string_bytes(plain.data(), plain.data() + length),
              plain.data() + length);
  }
}

TEST(JsonPlainBytes, EscapedTextsAreTheOnesWrittenBefore) {
  struct Case {
    std::string text;
    const char* written;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"vehicle.speed", R"("vehicle.speed")"},
      {"tyres.temperatureSource", R"("tyres.temperatureSource")"},
      {"seven..", R"("seven..")"},
      {"eight...", R"("eight...")"},
      {"nine.....", R"("nine.....")"},
      {"a \"quoted\" word", R"("a \"quoted\" word")"},
      {"back\\slash at nine", R"("back\\slash at nine")"},
      {"tab\there and a long tail after it", R"("tab\there and a long tail after it")"},
      {std::string("nul\0byte in the middle", 22), R"("nul\u0000byte in the middle")"},
      {"caf\xC3\xA9 au lait, s'il vous plait", "\"caf\xC3\xA9 au lait, s'il vous plait\""},
      {"bad \xFF byte past the first word", "\"bad \xEF\xBF\xBD byte past the first word\""},
      {"twelve bytes\x7F", "\"twelve bytes\x7F\""},
      {"end with a quote\"", R"("end with a quote\"")"},
  };
  for (const Case& c : cases) {
    std::string out = "prefix,";
    append_escaped(out, c.text);
    EXPECT_EQ(out, std::string("prefix,") + c.written) << c.text;
  }
}

}  // namespace
}  // namespace varnell_core::json
