// Max's hearing: the text made plain, the wake word, the question kinds, spoken numbers, the
// conversation window and the requests that change Max himself.
#include "max/hearing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "max_frame.h"
#include "util/words.h"

namespace varnell_core::max {
namespace {

using Clips = std::vector<std::string>;
using Q = MaxQuestion;

// The kind of a sentence whose first word is the wake word.
std::optional<HeardQuestion> kind_after_wake(std::string_view sentence) {
  // Kept in a local because rest is a view into this string.
  const std::string normal = normalise_heard_text(sentence);
  const auto words = util::collect_words(normal);
  if (words.empty() || !is_max_wake_word(words[0])) return std::nullopt;
  // Normalised text has no leading space and single spaces between words, so the first space ends
  // the wake word. A sentence of one word has none, and rest stays empty.
  const auto space = normal.find(' ');
  const std::string_view rest =
      space == std::string::npos ? std::string_view() : std::string_view(normal).substr(space + 1);
  return classify_max_question({std::span(words).subspan(1), rest});
}

// Drops the note for tests that compare only clips. No answer stays distinct from an answer with
// an empty list.
std::optional<Clips> clips(const std::optional<MaxAnswer>& answer) {
  if (!answer) return std::nullopt;
  return answer->clips;
}

// Punctuation separates words instead of vanishing, so "what's" becomes the two words "what s".
// Runs of separators shrink to one space and none is left at either end, which lets later code
// split on a single space.
TEST(MaxHearing, NormalisesCaseAccentsAndEverythingButLettersAndNumbers) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Max, what's my last lap?", "max what s my last lap"},
      {"Máx, pressão dos pneus", "max pressao dos pneus"},
      {"  ÇÀ-ÑÖ   Ü\t\n", "ca no u"},
      {"Åse ß Æø", "åse ß æø"},           // other letters stay
      {"MAX\u00A0LAP\u2003", "max lap"},  // non-ASCII spaces
      {"cafe\u0301!", "cafe"},            // a combining mark is no letter
      {"\u0130", "i"},                    // İ lower-cases to i and a combining dot
      {"\u01C5", "\u01C6"},               // the full mapping of the title-case ǅ
      {"\xff\xfe max", "max"},            // ill-formed bytes are spaces
      {"..., !!", ""},
      {"", ""},
      {"\u0663 ²", "\u0663 ²"},  // numbers of other scripts stay
  };
  for (const auto& [text, normal] : cases) EXPECT_EQ(normalise_heard_text(text), normal) << text;
}

// "marques" and "maque" are each one edit from "maques" and pass; "marquess" is two edits away and
// fails. "mack" is one letter more than "mac" and still fails, as the short names get no such
// tolerance.
TEST(MaxHearing, WakeWordAliasesAndOneEditFromTheLongOnes) {
  for (std::string_view yes : {"max", "maxi", "maks", "macs", "mac", "mex", "marx", "mags",
                               "maques", "maxx", "maxes", "marques", "maque", "maxis"})
    EXPECT_TRUE(is_max_wake_word(yes)) << yes;
  for (std::string_view no : {"mack", "maxs", "", "m", "ma", "mx", "maxxxx", "marquess", "mask"})
    EXPECT_FALSE(is_max_wake_word(no)) << no;
}

TEST(MaxHearing, ClassifiesTheQuestionsInTheirOrder) {
  const std::pair<std::string_view, Q> cases[] = {
      {"Max, what's my last lap?", Q::LastLap},
      {"Max lap", Q::LastLap},
      {"Max best", Q::BestLap},
      {"Max fastest lap", Q::RaceFastestLap},
      {"Max, am I up or down?", Q::Delta},
      {"Máx, pressão dos pneus", Q::TyrePressures},  // pressure before the plain tyre rule
      {"Max tyres", Q::TyreTemps},
      {"Max tyre wear", Q::TyreWear},
      {"Max how many laps on these tyres", Q::TyreAge},
      {"Max how many laps left", Q::Remaining},
      {"Max how many laps of fuel", Q::FuelLaps},
      {"Max fuel", Q::Fuel},
      {"Max when do I need to pit for fuel", Q::WhenToPit},  // before the fuel rules
      {"Max, qual o consumo por volta?", Q::LastLap},        // no fuel word: the lap group
      {"Max, fuel usage per lap?", Q::FuelPerLap},
      {"Max can we make it to the end on fuel", Q::FuelToEnd},
      {"Max quanto combustivel colocar", Q::FuelToAdd},
      {"Max who is ahead", Q::Names},  // who before ahead
      {"Max gap ahead", Q::GapAhead},
      {"Max quem está atrás", Q::Names},
      {"Max gap behind", Q::GapBehind},
      {"Max gap to the leader", Q::GapLeader},
      {"Max where am I losing", Q::WhereLosing},
      {"Max am I losing time", Q::Delta},
      {"Max where am I", Q::Position},
      {"Max, damage report?", Q::Damage},  // not Status
      {"Max status", Q::Status},
      {"Max brakes", Q::Brakes},
      {"Max oil temperature", Q::EngineTemps},
      {"Max engine damage", Q::Damage},
      {"Max vai chover", Q::Weather},
      {"Max tempo na pista", Q::LastLap},  // the lap group holds off the weather
      {"Max qual o ritmo", Q::Pace},
      {"Max volta mais rápida da corrida", Q::RaceFastestLap},
      {"Max melhor volta", Q::BestLap},
      {"Max shut up", Q::Quiet},  // a keyword of two words
      {"Max talk to me", Q::Talk},
      {"Max, fewer updates", Q::Less},
      {"Max, more updates", Q::More},
      {"Max repeat", Q::Repeat},
      {"Max p", Q::Position},
  };
  for (const auto& [sentence, kind] : cases) {
    const auto heard = kind_after_wake(sentence);
    // Fatal, because the next line reads the kind out of the optional.
    ASSERT_TRUE(heard) << sentence;
    EXPECT_EQ(heard->kind, kind) << sentence;
  }
  // A reminder that names no lap is no question, and the wake word alone leaves nothing to
  // classify.
  for (std::string_view none : {"Max hello", "Max remind me to box", "Max"})
    EXPECT_FALSE(kind_after_wake(none)) << none;
}

// Accents are gone before keywords are compared, so "liderança" is matched as "lideranca", which
// begins with "lider".
TEST(MaxHearing, KeywordsOfFiveBytesMatchWordBeginningsShorterOnesWholeWords) {
  const auto kind = [](std::string_view s) { return kind_after_wake(s)->kind; };
  EXPECT_EQ(kind("Max o carro quebrou"), Q::Damage);             // "quebr"
  EXPECT_EQ(kind("Max diferença pra liderança"), Q::GapLeader);  // "lider"
  EXPECT_EQ(kind("Max gasolina"), Q::Fuel);                      // its own keyword, not "gas"
  EXPECT_FALSE(kind_after_wake("Max pp"));                       // "p" is a whole word only
}

// Digits are looked for in all the words before number words count, so "quatro 7" is 7. A ten may
// take a unit after it, with or without "e": "vinte e cinco" is 25. "twenty twelve" stays 20 since
// twelve is no unit, and "dez e cinco" stays 10 since ten takes none. 4294967296 is one more than
// 32 bits hold, so it is passed over and "vinte" gives 20.
TEST(MaxHearing, SpokenNumbers) {
  const std::pair<std::string_view, std::optional<std::uint32_t>> cases[] = {
      {"volta 12", 12},         {"vinte e cinco", 25},
      {"twenty five", 25},      {"twenty twelve", 20},
      {"dez e cinco", 10},      {"quatro 7", 7},  // digits win anywhere
      {"lap 007", 7},           {"4294967295", 4'294'967'295u},
      {"99999999999 3", 3},  // too long for 32 bits: the next is tried
      {"4294967296 vinte", 20}, {"vinte e", 20},
      {"e cinco", 5},           {"duas dezasseis", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, number] : cases) {
    const auto words = util::collect_words(text);
    EXPECT_EQ(parse_spoken_number(words), number) << text;
  }
  // Made by hand instead of from a sentence, so that the sign reaches the parser. It may lead
  // digits but is no number alone.
  const std::string_view plus[] = {"+5"};
  EXPECT_EQ(parse_spoken_number(plus), 5u);
  const std::string_view bare[] = {"+"};
  EXPECT_EQ(parse_spoken_number(bare), std::nullopt);
  EXPECT_EQ(number_word_value("catorze"), 14u);
  // The tens are not among these single values, though parse_spoken_number does read "vinte" as
  // 20, because a ten may still join a unit.
  EXPECT_EQ(number_word_value("vinte"), std::nullopt);
}

// One driver's conversation: the state carries over from one hear call to the next, and a test may
// change the frame or standings in between. Time is an argument, so the window can be tested to
// the millisecond without waiting.
struct Max {
  MaxState state;
  // These values are the source of the clips expected below: 93,420 ms is said as lt93 and ltd4,
  // 30.2 litres as li30.
  normalized::Values frame = max_frame({{"timing.lastLap", 93'420}, {"fuel.level", 30.2}});
  std::vector<model::CarStanding> standings;
  std::optional<MaxAnswer> hear(std::string_view text, double now_ms, bool comments = false) {
    return on_max_heard(state, text, frame, standings, comments, now_ms);
  }
};

TEST(MaxHeard, TheWakeWordAloneOpensTheRadio) {
  for (std::string_view text : {"Max!", "ok Max"}) {
    // A fresh state for each text, or the window opened by the first would still be open for the
    // second.
    Max max;
    EXPECT_EQ(max.hear(text, 1'000), (MaxAnswer{{"radio:open"}, std::nullopt})) << text;
    // The window lasts 6,000 ms from the moment Max is heard: 1,000 + 6,000.
    EXPECT_EQ(max.state.listen_until_ms, 7'000);
    // Opening the radio is no answer, so a later repeat must not find it.
    EXPECT_EQ(max.state.last_answer, std::nullopt);
  }
  Max max;
  // The wake word counts as the first or second word only. The window is still shut here, which
  // matters: open, it could let the sentence in without a wake word.
  EXPECT_EQ(max.hear("ok hey Max, last lap", 1'000), std::nullopt);  // the third word
  EXPECT_EQ(max.state.listen_until_ms, 0);
  EXPECT_EQ(clips(max.hear("hey Max, last lap", 1'000)), (Clips{"f_last_lap", "lt93", "ltd4"}));
}

TEST(MaxHeard, TheWindowTakesShortSentencesWithoutTheWakeWord) {
  Max max;
  EXPECT_EQ(max.hear("last lap", 0), std::nullopt);  // closed at the start
  ASSERT_TRUE(max.hear("Max fuel", 1'000));
  // The window from 1,000 ends at 7,000, so this is its last millisecond, and the answer moves the
  // end to 6,999 + 6,000.
  EXPECT_EQ(clips(max.hear("last lap", 6'999)), (Clips{"f_last_lap", "lt93", "ltd4"}));
  EXPECT_EQ(max.state.listen_until_ms, 12'999);  // each answer extends it
  // The window is open and the sentence contains "last lap", so its length alone keeps Max silent.
  EXPECT_EQ(max.hear("what was my last lap time can you tell me that now please", 7'000),
            std::nullopt);                                  // eleven words
  EXPECT_EQ(max.hear("hello there", 7'000), std::nullopt);  // no kind: silence, no change
  EXPECT_EQ(max.hear("", 7'000), std::nullopt);
  EXPECT_EQ(max.hear("?!", 7'000), std::nullopt);
  // None of the four ignored sentences moved the end; otherwise background talk could hold the
  // window open.
  EXPECT_EQ(max.state.listen_until_ms, 12'999);
  // The end itself is already outside: at 12,999 the window that runs until 12,999 is shut.
  EXPECT_EQ(max.hear("fuel", 12'999), std::nullopt);  // closed
  EXPECT_EQ(max.hear("", 20'000), std::nullopt);
}

// Called by name, Max admits that he did not understand, where in the open window the same words
// meet silence. The window opens all the same, so the driver can try again without the wake word:
// 500 + 6,000 gives 6,500.
TEST(MaxHeard, AWakeWordWithoutAKindIsNotUnderstood) {
  Max max;
  EXPECT_EQ(clips(max.hear("Max hello", 500)), Clips{"f_didnt_get"});
  EXPECT_EQ(max.state.listen_until_ms, 6'500);
  EXPECT_EQ(clips(max.hear("Max remind me to box", 600)), Clips{"f_didnt_get"});
  EXPECT_EQ(max.state.reminder_lap, std::nullopt);
  EXPECT_EQ(max.state.last_answer, std::nullopt);  // never kept
  // The two replies before this were not stored, so there is still nothing to repeat.
  EXPECT_EQ(clips(max.hear("Max repeat", 700)), Clips{"f_nothing_repeat"});
}

TEST(MaxHeard, RepeatSaysTheLastAnswerAgainAndKeepsIt) {
  Max max;
  EXPECT_EQ(clips(max.hear("Max repeat", 0)), Clips{"f_nothing_repeat"});
  // The reply to an empty repeat is not stored either, or the next repeat would have it as an
  // answer.
  EXPECT_EQ(max.state.last_answer, std::nullopt);
  const auto fuel = max.hear("Max fuel", 100);
  ASSERT_TRUE(fuel);
  EXPECT_EQ(fuel->clips, Clips{"li30"});
  // Whole answers are compared here, note included, and repeating leaves the stored one as it was.
  EXPECT_EQ(max.hear("Max repeat", 200), fuel);
  EXPECT_EQ(max.hear("Max say again", 300), fuel);
  EXPECT_EQ(max.state.last_answer, fuel);
}

// A lap that is understood is read back, here as vl25, so the driver can hear which one was taken.
TEST(MaxHeard, TheBoxReminderIsArmedForAnyLapButZero) {
  Max max;
  EXPECT_EQ(clips(max.hear("Max remind me to box on lap twenty five", 0)),
            (Clips{"f_remind_ok", "vl25"}));
  EXPECT_EQ(max.state.reminder_lap, 25u);
  EXPECT_EQ(clips(max.hear("Max remind me to box on lap zero", 0)), Clips{"f_remind_what"});
  EXPECT_EQ(max.state.reminder_lap, 25u);  // zero arms nothing
  // The clip alone does not tell whether a reminder was set: zero and 80 get the same reply, but
  // only 80 changes the state.
  EXPECT_EQ(clips(max.hear("Max me chama pro box na volta 80", 0)), Clips{"f_remind_what"});
  EXPECT_EQ(max.state.reminder_lap, 80u);  // set all the same
  // Put back by hand, since the request above left 80 armed. The reminder is due when the lap
  // count in the frame equals the armed lap.
  max.state.reminder_lap = 25;
  max.frame[normalized::channel_index("timing.lapCount")] = 25;
  EXPECT_EQ(max_box_reminder(max.state, max.frame), (MaxAnswer{{"f_box_now"}, std::nullopt}));
  // The reminder is stored like an answer although nobody asked for it, so a driver who missed the
  // call can have it repeated.
  EXPECT_EQ(clips(max.hear("Max repeat", 10)), Clips{"f_box_now"});
}

// Each request is checked by its clip and by the state it leaves, as a right reply could hide a
// setting that did not change.
TEST(MaxHeard, QuietTalkLessAndMoreChangeMaxHimself) {
  using L = model::EngineerLevel;
  Max max;
  EXPECT_EQ(clips(max.hear("Max shut up", 0)), Clips{"f_quiet"});
  EXPECT_TRUE(max.state.quiet);
  EXPECT_EQ(clips(max.hear("Max talk to me", 0)), Clips{"f_talk"});
  EXPECT_FALSE(max.state.quiet);
  EXPECT_EQ(clips(max.hear("Max, fewer updates", 0)), Clips{"f_less"});
  EXPECT_EQ(max.state.pending_level, L::Essential);
  // Set by hand so that the last line proves something: asking for more also ends the quiet, which
  // "talk to me" had already cleared.
  max.state.quiet = true;
  EXPECT_EQ(clips(max.hear("Max, more updates", 0)), Clips{"f_more"});
  EXPECT_EQ(max.state.pending_level, L::Normal);
  EXPECT_FALSE(max.state.quiet);
}

TEST(MaxHeard, AnswersFromTheFrameStandingsAndComments) {
  Max max;
  // The last lap equals the best one, which is what earns the c_best comment at the end. Position
  // 5 makes the cars at 4 and 6 the neighbours.
  max.frame =
      max_frame({{"race.position", 5}, {"timing.lastLap", 93'420}, {"timing.bestLap", 93'420}});
  max.standings.resize(2);
  max.standings[0].position = 4;
  max.standings[0].name = "Alice";
  max.standings[1].position = 6;
  max.standings[1].name = "Bob";
  const auto names = max.hear("Max who is around me", 0);
  ASSERT_TRUE(names);
  EXPECT_EQ(names->clips, Clips{"f_names"});
  // The names are only written: the one clip is the same whoever is near, and the note carries the
  // car ahead first, then the one behind.
  EXPECT_EQ(names->note, "▲ P4 Alice  ·  ▼ P6 Bob");
  // The third argument turns comments on. Without it the same question ends after the lap time, as
  // in the earlier tests.
  EXPECT_EQ(clips(max.hear("Max last lap", 0, true)),
            (Clips{"f_last_lap", "lt93", "ltd4", "c_best"}));
}

}  // namespace
}  // namespace varnell_core::max
