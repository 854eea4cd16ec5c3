/*
 * Turns raw car and track identifiers into readable text. An id that already reads like a name is
 * returned early; otherwise it is lower-cased, loses its known prefixes and is looked up whole in
 * the track table. Only if that fails is it split into words, which are cased one by one. The
 * track-and-layout name builds on this, while the stable id leaves the wording untouched.
 */
#include "games/display_names.h"

#include <array>
#include <utility>
#include <vector>

#include "util/unicode.h"
#include "util/words.h"

namespace varnell_core::games {
namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// Keys must be lower case and without prefix, since the lookup comes after both steps.
constexpr std::array kTrackNames = {
    Pair{"spa", "Spa-Francorchamps"},           Pair{"cota", "COTA"},
    Pair{"barcelona", "Barcelona-Catalunya"},   Pair{"nurburgring", "Nürburgring"},
    Pair{"nurburgring_24h", "Nürburgring 24h"}, Pair{"nordschleife", "Nordschleife"},
    Pair{"laguna_seca", "Laguna Seca"},         Pair{"paul_ricard", "Paul Ricard"},
    Pair{"red_bull_ring", "Red Bull Ring"},     Pair{"mount_panorama", "Mount Panorama (Bathurst)"},
};

// Lower-case word -> written form.
constexpr std::array kWords = {
    Pair{"bmw", "BMW"}, Pair{"amg", "AMG"},  Pair{"amr", "AMR"}, Pair{"ktm", "KTM"},
    Pair{"evo", "EVO"}, Pair{"gtr", "GT-R"}, Pair{"rss", "RSS"}, Pair{"mclaren", "McLaren"},
};

template <std::size_t N>
const std::string_view* find_in(const std::array<Pair, N>& table, std::string_view key) {
  for (const auto& [k, v] : table)
    if (k == key) return &v;
  return nullptr;
}

bool has_upper_case(std::string_view text) {
  for (char32_t c : util::decode_utf8(text))
    if (util::is_upper_case(c)) return true;
  return false;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string written_word(std::string_view word) {
  if (const auto* fixed = find_in(kWords, word)) return std::string(*fixed);
  // The size is in bytes: "m4" and "gt" become "M4" and "GT".
  if (word.size() <= 2) return util::to_upper(word);
  bool digit = false;
  std::size_t letters = 0;
  for (char32_t c : util::decode_utf8(word)) {
    if (c >= '0' && c <= '9') digit = true;
    if (util::is_alphabetic(c)) ++letters;
  }
  // Short codes with a digit are written in capitals: "gt3" has two letters and gives "GT3", while
  // "turbo2" has five and gives "Turbo2".
  if (digit && letters <= 3) return util::to_upper(word);
  return util::upper_first(word);
}

}  // namespace

std::string display_name_from_id(std::string_view id) {
  const std::string_view trimmed = util::trim_white_space(id);
  if (trimmed.empty()) return {};
  if (trimmed.find(' ') != std::string_view::npos) return std::string(trimmed);
  // Capitals alone do not make a name: "KS_Spa" has a '_', goes on and becomes
  // "Spa-Francorchamps".
  if (trimmed.find('_') == std::string_view::npos && has_upper_case(trimmed))
    return std::string(trimmed);

  const std::string lowered = util::to_lower(trimmed);
  std::string_view rest = lowered;
  for (std::string_view prefix : {"ks_", "acu_", "rt_"}) {
    if (starts_with(rest, prefix)) {
      rest.remove_prefix(prefix.size());
      break;
    }
  }
  if (util::decode_utf8(rest).size() > 6 && starts_with(rest, "layout_"))
    rest.remove_prefix(std::string_view("layout_").size());
  if (const auto* track = find_in(kTrackNames, rest)) return std::string(*track);

  std::string out;
  std::size_t start = 0;
  // Runs one past the end so that the last word is written too; the bounds test comes first, so
  // rest[i] is not read there.
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i < rest.size() && rest[i] != '_' && rest[i] != '-') continue;
    if (i > start) {
      if (!out.empty()) out.push_back(' ');
      out += written_word(rest.substr(start, i - start));
    }
    start = i + 1;
  }
  // An id with nothing left after its prefix, such as "ks_", comes back as given, only trimmed.
  if (out.empty()) return std::string(trimmed);
  return out;
}

std::string track_display_name(std::string_view track, std::string_view layout) {
  std::string name = display_name_from_id(track);
  const std::string layout_name = display_name_from_id(layout);
  // Track "spa" with layout "spa" gives the track name alone; with "layout_gp" it gives
  // "Spa-Francorchamps (GP)".
  if (layout_name.empty() || util::equal_ignoring_ascii_case(layout_name, name)) return name;
  return name + " (" + layout_name + ")";
}

std::string track_id_with_layout(std::string_view track, std::string_view layout) {
  const std::string_view t = util::trim_white_space(track);
  const std::string_view l = util::trim_white_space(layout);
  if (l.empty()) return std::string(t);
  return std::string(t) + " (" + std::string(l) + ")";
}

}  // namespace varnell_core::games
