/*
 * Builds the name in one pass over code points: each is kept or replaced first, then spaces are
 * collapsed, and the length is cut before the extension is added.
 */
#include "exports/export_file_name.h"

#include "util/unicode.h"

namespace varnell_core::exports {
namespace {

constexpr std::size_t kMaxNameCharacters = 100;

char32_t kept_or_underscore(char32_t c) {
  if (c < 0x80) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == ' ';
    return kept ? c : U'_';
  }
  return util::is_letter_or_digit(c) ? c : U'_';
}

}  // namespace

std::string export_file_name(const ExportContext& context, bool one_lap, std::int32_t lap_number,
                             std::string_view extension) {
  std::string text = "Varnell " + context.game + " " + context.track_name;
  text += one_lap ? " lap " + std::to_string(lap_number) : std::string(" laps");
  // After the replacement the only white space left is the ASCII space.
  std::u32string name;
  bool space_pending = false;
  for (char32_t c : util::decode_utf8(text)) {
    c = kept_or_underscore(c);
    if (c == U' ') {
      // A space is held back until another character follows, so those at either end are never
      // written: "  a  b " gives "a b".
      space_pending = !name.empty();
      continue;
    }
    if (space_pending) name.push_back(U' ');
    space_pending = false;
    name.push_back(c);
  }
  // Counts code points, not bytes, so the UTF-8 name can exceed 100 bytes.
  if (name.size() > kMaxNameCharacters) name.resize(kMaxNameCharacters);
  std::string out;
  for (char32_t c : name) util::append_utf8(out, c);
  out += '.';
  out += extension;
  return out;
}

}  // namespace varnell_core::exports
