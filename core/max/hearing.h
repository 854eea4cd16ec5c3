#pragma once

// Max hears a sentence: `on_max_heard` cleans the recognised text, decides whether the driver
// addressed Max (the wake word among the first two words, or any short sentence while the
// conversation window after his last answer is open), finds which of the 33 question kinds
// was asked by testing keyword groups in a fixed order, applies the requests that change
// Max's own behaviour and has the answer built. Engine thread only, like `MaxState`.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "max/answers.h"
#include "max/hearing_tables.h"
#include "max/max_state.h"
#include "model/car_standing.h"

namespace varnell_core::max {

inline constexpr double kListenWindowMs = 6'000;    // engine time after an answer
inline constexpr std::size_t kWindowMaxWords = 10;  // longer sentences need the wake word

// Lower case (the full Unicode mapping), the Portuguese accents dropped, every character but
// ASCII letters and digits and other Unicode letters and numbers turned into a space, and the
// words joined again by single spaces.
std::string normalise_heard_text(std::string_view text);

// One of the aliases, or at least 5 bytes and one edit (one byte changed, or one byte more or
// fewer) from an alias of at least 5 bytes.
bool is_max_wake_word(std::string_view word);

// The words of a question and the same words joined by single spaces.
struct QuestionWords {
  std::span<const std::string_view> words;
  std::string_view text;
};

// One keyword of the group matches: a keyword with a space anywhere in the joined text, one of
// 5 bytes or more at the start of a word, a shorter one as a whole word.
bool matches_keyword_group(const QuestionWords& question, KeywordGroup group);

// The first word of decimal digits whose value fits 32 bits; else the first tens word (with a
// unit below 10 after it, an "e" between them allowed) or unit word; else none.
std::optional<std::uint32_t> parse_spoken_number(std::span<const std::string_view> words);

struct HeardQuestion {
  MaxQuestion kind = MaxQuestion::LastLap;
  std::uint32_t number = 0;  // the lap of a `BoxReminder`
};

// The kind the words ask for, or none.
std::optional<HeardQuestion> classify_max_question(const QuestionWords& question);

// Max's answer to a sentence heard at `now_ms` (the engine frame clock), or none when he stays
// silent. Never fails; `text` is any bytes (ill-formed UTF-8 is read as U+FFFD).
std::optional<MaxAnswer> on_max_heard(MaxState& max, std::string_view text,
                                      std::span<const double> values,
                                      std::span<const model::CarStanding> standings, bool comments,
                                      double now_ms);

}  // namespace varnell_core::max
