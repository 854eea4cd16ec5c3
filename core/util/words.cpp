/*
 * Finds Unicode white space in UTF-8 text and cuts text along it. white_space_length recognises
 * the characters; collect_words and trim_white_space walk forward with it, skipping its length, or
 * a single byte where it gives 0. Both hand out views and copy no text.
 */
#include "util/words.h"

#include <cstdint>

namespace varnell_core::util {

std::size_t white_space_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) -> std::uint8_t {
    // Reading past the end gives 0, which matches no byte tested below, so a sequence cut short by
    // the end of the text is not white space.
    return at + i < text.size() ? static_cast<std::uint8_t>(text[at + i]) : 0;
  };
  const std::uint8_t b0 = byte(0);
  if ((b0 >= 0x09 && b0 <= 0x0D) || b0 == 0x20) return 1;
  const std::uint8_t b1 = byte(1), b2 = byte(2);
  switch (b0) {
    case 0xC2: return b1 == 0x85 || b1 == 0xA0 ? 2 : 0;  // U+0085, U+00A0
    case 0xE1: return b1 == 0x9A && b2 == 0x80 ? 3 : 0;  // U+1680
    case 0xE2:
      if (b1 == 0x80)  // U+2000..U+200A, U+2028, U+2029, U+202F
        return (b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF ? 3 : 0;
      return b1 == 0x81 && b2 == 0x9F ? 3 : 0;           // U+205F
    case 0xE3: return b1 == 0x80 && b2 == 0x80 ? 3 : 0;  // U+3000
    default: return 0;
  }
}

std::vector<std::string_view> collect_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = 0, i = 0;
  while (i < text.size()) {
    const std::size_t space = white_space_length(text, i);
    if (space == 0) {
      // One byte at a time is enough: no continuation byte can be taken for the start of a white
      // space character.
      ++i;
      continue;
    }
    // At leading or doubled white space i equals start, so no empty word is stored.
    if (i > start) words.push_back(text.substr(start, i - start));
    i += space;
    start = i;
  }
  if (i > start) words.push_back(text.substr(start, i - start));
  return words;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t space = white_space_length(text, start);
    if (space == 0) break;
    start += space;
  }
  // Trailing white space: scan forward, remembering where the last non-space piece ended.
  std::size_t end = start, i = start;
  while (i < text.size()) {
    const std::size_t space = white_space_length(text, i);
    if (space == 0) {
      ++i;
      // Inner white space stays, a trailing run does not: "a b  " ends at 3. Text of white space
      // alone leaves end at start, an empty view.
      end = i;
    } else {
      i += space;
    }
  }
  return text.substr(start, end - start);
}

}  // namespace varnell_core::util
