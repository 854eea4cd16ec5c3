#include "discord/bot/classify_error.h"

#include <initializer_list>

namespace varnell_discord::bot {

namespace {

// Lower case for what the words below can match: ASCII, and the Kelvin sign, the one other
// character whose lower case is an ASCII letter on its own ('k', in "network").
std::string lower_for_matching(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= 'A' && c <= 'Z') {
      out.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if (text.substr(i, 3) == "\xE2\x84\xAA") {  // U+212A
      out.push_back('k');
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool names_any(std::string_view text, std::initializer_list<std::string_view> words) {
  for (std::string_view word : words)
    if (text.find(word) != std::string_view::npos) return true;
  return false;
}

}  // namespace

std::string classify_discord_error(std::string_view text) {
  const std::string lower = lower_for_matching(text);
  if (names_any(lower, {"401", "unauthorized", "authentication", "4004"})) return "invalidToken";
  if (names_any(lower, {"dns", "connect", "timed out", "network"})) return "network";
  return "other";
}

}  // namespace varnell_discord::bot
