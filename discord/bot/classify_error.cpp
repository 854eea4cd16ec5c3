/*
 * Sorts a failure text into a class by looking for known words in its lower-cased form.
 */
#include "discord/bot/classify_error.h"

#include <initializer_list>

#include "util/unicode.h"

namespace varnell_discord::bot {

namespace {

bool names_any(std::string_view text, std::initializer_list<std::string_view> words) {
  for (std::string_view word : words)
    if (text.find(word) != std::string_view::npos) return true;
  return false;
}

}  // namespace

std::string classify_discord_error(std::string_view text) {
  const std::string lower = varnell_core::util::to_lower(text);
  // Checked first, so it wins when both lists match: "authentication failed, connection closed" is
  // "invalidToken".
  if (names_any(lower, {"401", "unauthorized", "authentication", "4004"})) return "invalidToken";
  if (names_any(lower, {"dns", "connect", "timed out", "network"})) return "network";
  return "other";
}

}  // namespace varnell_discord::bot
