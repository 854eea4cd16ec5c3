#pragma once

// The words Max listens for, as tables: the wake word's aliases, the keyword groups of the
// question kinds and the number words, in Brazilian Portuguese and English at once. Every
// keyword is written as `normalise_heard_text` leaves a word: lower case, without accents.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace varnell_core::max {

inline constexpr std::array<std::string_view, 11> kWakeAliases = {
    "max", "maxi", "maks", "macs", "max's", "mac", "mex", "marx", "mags", "maques", "maxx"};

// The keyword groups, by the name the classification uses.
enum class KeywordGroup : std::uint8_t {
  Tyre,
  Fuel,
  Lap,
  Silence,
  Talk,
  Less,
  More,
  Repeat,
  Remind,
  Box,
  Age,
  Wear,
  Pressure,
  Brake,
  Engine,
  DamageShort,
  Damage,
  Weather,
  PitNeed,
  FuelEnd,
  FuelUse,
  FuelAdd,
  FuelLaps,
  Leader,
  Who,
  Ahead,
  Behind,
  Status,
  Where,
  Losing,
  Delta,
  Pace,
  Fastest,
  Race,
  FastestLap,
  Best,
  Last,
  Remaining,
  Position,
  BestShort,
};
inline constexpr std::size_t kKeywordGroupCount = 40;

// The keywords of a group, in the order they are tried.
std::span<const std::string_view> keyword_group(KeywordGroup group);

// Units and teens: the word's value 0 to 19 ("um", "uma", "one" 1; "quatorze", "catorze",
// "fourteen" 14), or none. "duas" and "dezasseis", for instance, are no number words.
std::optional<std::uint32_t> number_word_value(std::string_view word);
// Tens: "vinte"/"twenty" 20 up to "noventa"/"ninety" 90, or none.
std::optional<std::uint32_t> tens_word_value(std::string_view word);

}  // namespace varnell_core::max
