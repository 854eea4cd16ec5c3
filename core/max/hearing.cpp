/*
 * Decides whether a heard text is meant for Max and answers it. `on_max_heard` normalises the
 * text, looks for a wake word or an open listening window, has the rest classified by keyword
 * groups, applies the state changes the question calls for and then builds the answer. The words
 * and the question text are views into one normalised string, which must outlive them. `MaxState`
 * carries the listening window, the quiet flag, the pending level, the reminder lap and the last
 * answer from one call to the next.
 */
#include "max/hearing.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "max/vocabulary.h"
#include "util/unicode.h"
#include "util/words.h"

namespace varnell_core::max {
namespace {

constexpr std::size_t kFuzzyWakeBytes = 5;  // shorter words must match an alias exactly

// The accented letters of Portuguese (and their neighbours) as their plain ASCII letter.
char plain_letter(char32_t c) {
  switch (c) {
    case U'à':
    case U'á':
    case U'â':
    case U'ã':
    case U'ä': return 'a';
    case U'ç': return 'c';
    case U'è':
    case U'é':
    case U'ê':
    case U'ë': return 'e';
    case U'ì':
    case U'í':
    case U'î':
    case U'ï': return 'i';
    case U'ñ': return 'n';
    case U'ò':
    case U'ó':
    case U'ô':
    case U'õ':
    case U'ö': return 'o';
    case U'ù':
    case U'ú':
    case U'û':
    case U'ü': return 'u';
    default: return 0;
  }
}

bool ascii_letter_or_digit(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// At most one byte differs (equal lengths), or the longer loses one byte to become the other.
bool one_edit_apart(std::string_view a, std::string_view b) {
  // After the swap `a` is never the shorter one, so only one direction has to be handled.
  if (a.size() < b.size()) std::swap(a, b);
  if (a.size() == b.size()) {
    std::size_t differ = 0;
    for (std::size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
    return differ <= 1;
  }
  if (a.size() != b.size() + 1) return false;
  std::size_t i = 0;
  while (i < b.size() && a[i] == b[i]) ++i;
  // Skips the first byte of `a` that doesn't fit and asks for the rest to be equal. For "radios"
  // and "radio" the scan stops at 5, and both remainders are empty.
  return a.substr(i + 1) == b.substr(i);
}

bool keyword_matches(const QuestionWords& q, std::string_view keyword) {
  // Three ways to match: a keyword with a space is sought in the whole text, one of five bytes or
  // more matches the start of a word and so covers its endings, and a shorter one must equal a
  // word.
  if (keyword.find(' ') != std::string_view::npos) return q.text.find(keyword) != q.text.npos;
  if (keyword.size() >= 5)
    return std::any_of(q.words.begin(), q.words.end(),
                       [&](std::string_view w) { return w.starts_with(keyword); });
  return std::find(q.words.begin(), q.words.end(), keyword) != q.words.end();
}

std::optional<std::uint32_t> digits_value(std::string_view word) {
  if (word.starts_with('+')) word.remove_prefix(1);
  if (word.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after every digit, so the 64-bit value can't overflow however long the word is.
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;  // too long
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::string normalise_heard_text(std::string_view text) {
  std::string mapped;
  mapped.reserve(text.size());
  // Lower case comes first because `plain_letter` knows only small letters. "Posição?" becomes
  // "posicao": accents are folded, other letters are kept as UTF-8, and punctuation turns into a
  // space so that it still parts words.
  for (char32_t c : util::decode_utf8(util::to_lower(text))) {
    if (c < 0x80) {
      mapped.push_back(ascii_letter_or_digit(c) ? static_cast<char>(c) : ' ');
    } else if (const char plain = plain_letter(c)) {
      mapped.push_back(plain);
    } else if (util::is_letter_or_number(c)) {
      util::append_utf8(mapped, c);
    } else {
      mapped.push_back(' ');
    }
  }
  std::string out;
  out.reserve(mapped.size());
  // Joining the words again leaves single spaces and none at the ends, which phrase keywords rely
  // on.
  for (std::string_view word : util::collect_words(mapped)) {
    if (!out.empty()) out.push_back(' ');
    out.append(word);
  }
  return out;
}

bool is_max_wake_word(std::string_view word) {
  for (std::string_view alias : kWakeAliases) {
    if (word == alias) return true;
    // Both words must be long enough, since one edit in a short word would let too many ordinary
    // words through.
    if (word.size() >= kFuzzyWakeBytes && alias.size() >= kFuzzyWakeBytes &&
        one_edit_apart(word, alias))
      return true;
  }
  return false;
}

bool matches_keyword_group(const QuestionWords& question, KeywordGroup group) {
  for (std::string_view keyword : keyword_group(group))
    if (keyword_matches(question, keyword)) return true;
  return false;
}

std::optional<std::uint32_t> parse_spoken_number(std::span<const std::string_view> words) {
  // Digits anywhere in the text win over number words, even earlier ones.
  for (std::string_view word : words)
    if (const auto value = digits_value(word)) return value;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (const auto tens = tens_word_value(words[i])) {
      std::size_t next = i + 1;
      if (next < words.size() && words[next] == "e") ++next;  // "vinte e cinco"
      const auto unit = next < words.size() ? number_word_value(words[next]) : std::nullopt;
      // Only a unit below ten joins the tens: 20 and 5 make 25. If the next word is worth ten or
      // more, or is no number, the tens stand alone.
      return unit && *unit < 10 ? *tens + *unit : *tens;
    }
    if (const auto unit = number_word_value(words[i])) return unit;
  }
  return std::nullopt;
}

// The first match wins, so the order is the rule: narrow combinations stand before the broad
// groups they overlap. A text with both tyre and wear words is `TyreWear`, and tyre words alone
// reach `TyreTemps` only after age, wear and pressure have failed. Moving a line can change the
// meaning of texts that match several groups.
std::optional<HeardQuestion> classify_max_question(const QuestionWords& q) {
  using G = KeywordGroup;
  using Q = MaxQuestion;
  const auto m = [&](G group) { return matches_keyword_group(q, group); };
  const auto kind = [](Q k) { return std::optional<HeardQuestion>(HeardQuestion{k, 0}); };
  const bool tyre = m(G::Tyre), fuel = m(G::Fuel), lap = m(G::Lap);

  if (m(G::Silence)) return kind(Q::Quiet);
  if (m(G::Talk)) return kind(Q::Talk);
  if (m(G::Less)) return kind(Q::Less);
  if (m(G::More)) return kind(Q::More);
  if (m(G::Repeat)) return kind(Q::Repeat);
  if (m(G::Remind) && m(G::Box)) {
    const auto lap_number = parse_spoken_number(q.words);
    // A reminder without a lap number counts as not understood and does not fall through to the
    // other questions.
    if (!lap_number) return std::nullopt;
    return HeardQuestion{Q::BoxReminder, *lap_number};
  }
  if (tyre && m(G::Age)) return kind(Q::TyreAge);
  if (tyre && m(G::Wear)) return kind(Q::TyreWear);
  if (m(G::Pressure)) return kind(Q::TyrePressures);
  if (tyre) return kind(Q::TyreTemps);
  if (m(G::Brake)) return kind(Q::Brakes);
  if (m(G::Engine) && !m(G::DamageShort)) return kind(Q::EngineTemps);
  if (m(G::Damage)) return kind(Q::Damage);
  if (m(G::Weather) && !lap) return kind(Q::Weather);
  if (m(G::PitNeed)) return kind(Q::WhenToPit);
  if (fuel) {
    if (m(G::FuelEnd)) return kind(Q::FuelToEnd);
    if (m(G::FuelUse)) return kind(Q::FuelPerLap);
    if (m(G::FuelAdd)) return kind(Q::FuelToAdd);
    if (m(G::FuelLaps)) return kind(Q::FuelLaps);
    return kind(Q::Fuel);
  }
  if (m(G::Leader)) return kind(Q::GapLeader);
  if (m(G::Who)) return kind(Q::Names);
  if (m(G::Ahead)) return kind(Q::GapAhead);
  if (m(G::Behind)) return kind(Q::GapBehind);
  if (m(G::Status)) return kind(Q::Status);
  if (m(G::Where) && m(G::Losing)) return kind(Q::WhereLosing);
  if (m(G::Delta)) return kind(Q::Delta);
  if (m(G::Pace)) return kind(Q::Pace);
  if ((m(G::Fastest) && m(G::Race)) || m(G::FastestLap)) return kind(Q::RaceFastestLap);
  if (lap && m(G::Best)) return kind(Q::BestLap);
  if (lap && m(G::Last)) return kind(Q::LastLap);
  if (m(G::Remaining)) return kind(Q::Remaining);
  if (m(G::Position)) return kind(Q::Position);
  // The weakest clues come last: a lap word with nothing more specific means the last lap, unless
  // a short word for best is there too.
  if (lap || m(G::BestShort)) return kind(m(G::BestShort) ? Q::BestLap : Q::LastLap);
  return std::nullopt;
}

std::optional<MaxAnswer> on_max_heard(MaxState& max, std::string_view text,
                                      std::span<const double> values,
                                      std::span<const model::CarStanding> standings, bool comments,
                                      double now_ms) {
  // Owns the characters that `words` and `question` point into, so it must not change or go away
  // before classification is done.
  const std::string normal = normalise_heard_text(text);
  std::vector<std::string_view> words = util::collect_words(normal);  // single spaces between
  // Keeps `words[0]` valid for the tests below.
  if (words.empty()) words.emplace_back(normal);  // an empty text is one empty word
  std::size_t start = 0;                          // the first word of the question
  // The second word is tried too, so one word may come before the wake word.
  const bool woke = is_max_wake_word(words[0]) || (words.size() > 1 && is_max_wake_word(words[1]));
  if (woke) {
    start = is_max_wake_word(words[0]) ? 1 : 2;
    // The wake word alone asks nothing: it opens the window so that the next text needs no wake
    // word.
    if (start == words.size()) {
      max.listen_until_ms = now_ms + kListenWindowMs;
      return one_clip(kRadioOpen);
    }
  } else if (!(now_ms < max.listen_until_ms) || words.size() > kWindowMaxWords) {
    // Without a wake word the text must come before the window closes and be short; otherwise it
    // is ignored and the state stays untouched.
    return std::nullopt;
  }
  // Each word is a view into `normal`, so the question text runs from its first word to the end of
  // `normal` without a copy.
  const char* from = words[start].data();
  const QuestionWords question{std::span(words).subspan(start),
                               std::string_view(from, normal.data() + normal.size() - from)};
  const auto heard = classify_max_question(question);
  if (!heard) {
    // Unclear speech gets a reply only if Max was addressed. Inside an open window it is passed
    // over in silence and doesn't extend the window.
    if (!woke) return std::nullopt;
    max.listen_until_ms = now_ms + kListenWindowMs;
    return one_clip("f_didnt_get");
  }

  // Every understood question renews the window, `Repeat` included, so a conversation can go on
  // without the wake word.
  max.listen_until_ms = now_ms + kListenWindowMs;
  switch (heard->kind) {
    case MaxQuestion::Quiet: max.quiet = true; break;
    case MaxQuestion::Talk: max.quiet = false; break;
    // The level is only left as pending here; `Less` doesn't touch the quiet flag, while `More`
    // also clears it.
    case MaxQuestion::Less: max.pending_level = model::EngineerLevel::Essential; break;
    case MaxQuestion::More:
      max.quiet = false;
      max.pending_level = model::EngineerLevel::Normal;
      break;
    case MaxQuestion::BoxReminder:
      if (heard->number != 0) max.reminder_lap = heard->number;
      break;
    case MaxQuestion::Repeat:
      // Said again as it was; what is repeated (or the refusal) is never kept.
      return max.last_answer ? *max.last_answer : one_clip("f_nothing_repeat");
    default: break;
  }
  const MaxAnswerContext context = max_answer_context(max, values, standings);
  MaxAnswer answer =
      build_max_answer(heard->kind, heard->number, values, standings, context, comments);
  // Stored as a copy for a later `Repeat`. The replies returned earlier, such as "f_didnt_get",
  // don't reach this line and so don't replace it.
  max.last_answer = answer;
  return answer;
}

}  // namespace varnell_core::max
