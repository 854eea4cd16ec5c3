// Max's vocabulary against the committed clip table data/voice/clips.tsv: every name the
// answers can produce has its row (and, when the build speaks them, its two recordings).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "max/answers.h"
#include "max/clip_makers.h"
#include "max/vocabulary.h"
#include "max_frame.h"
#include "support/paths.h"

namespace varnell_core::max {
namespace {

struct Row {
  std::string id, en, pt_br;
};

// The rows keep the order of the file, first line included, because a later test finds each name
// by its position.
std::vector<Row> table_rows() {
  std::istringstream in(
      varnell_test::read_file(varnell_test::source_dir() / "data/voice/clips.tsv"));
  std::vector<Row> rows;
  std::string line;
  // A line with too few tabs still makes a row, with its missing cells left empty, and a blank
  // line would make a row too and shift those after it.
  while (std::getline(in, line)) {
    std::istringstream cells(line);
    Row row;
    std::getline(cells, row.id, '\t');
    std::getline(cells, row.en, '\t');
    std::getline(cells, row.pt_br, '\t');
    rows.push_back(row);
  }
  return rows;
}

// Built on the first call and then kept, since the sweeps below look up many thousands of clips
// and would otherwise read the file each time.
const std::set<std::string>& table_ids() {
  static const std::set<std::string> ids = [] {
    std::set<std::string> out;
    for (const Row& row : table_rows()) out.insert(row.id);
    return out;
  }();
  return ids;
}

// No clip passes, because values out of range may have none. This checks only that a name is
// known, not that one was made; the value goes into the failure message.
void expect_in_table(const std::optional<std::string>& clip, double from) {
  if (!clip) return;
  EXPECT_TRUE(table_ids().contains(*clip)) << *clip << " from " << from;
}

// The order and the count are part of the contract: the comments start at 72, the number clips at
// 81. Adding or removing a name means changing these figures and the table together. The set drops
// duplicates, so equal sizes prove that the names are unique.
TEST(MaxVocabulary, ListsPhrasesCommentsThenEveryFamilyValue) {
  const auto names = max_clip_names();
  ASSERT_EQ(names.size(), 1'413u);
  EXPECT_EQ(names[0], "f_add_fuel");
  EXPECT_EQ(names[72], "c_attack");
  EXPECT_EQ(names[81], "gp1");
  EXPECT_EQ(names.back(), "ta60");
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  for (const auto& name : names) EXPECT_TRUE(is_max_clip(name)) << name;
  // Near misses: numbers just outside a family, a leading zero, temperatures between two steps of
  // twenty, a prefix without its number. rl1 is absent because one lap left is said as
  // f_final_lap.
  for (std::string_view not_one : {"gp0", "gp100", "gp01", "tp151", "tp170", "tp1220", "lt19",
                                   "ltd10", "pr139", "rl1", "radio:open", "f_nope", "gp", ""})
    EXPECT_FALSE(is_max_clip(not_one)) << not_one;
}

TEST(MaxVocabulary, TheClipTableHoldsEveryNameAfterTheEngineersWithBothTexts) {
  const auto rows = table_rows();
  const auto names = max_clip_names();
  constexpr std::size_t kEngineerRows = 49;
  // One heading row, then 49 others, then the names, so names[0] sits in rows[50]. The size must
  // hold before the loop, which indexes rows without a check of its own.
  ASSERT_EQ(rows.size(), 1 + kEngineerRows + names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const Row& row = rows[1 + kEngineerRows + i];
    EXPECT_EQ(row.id, names[i]);
    EXPECT_FALSE(row.en.empty()) << row.id;
    EXPECT_FALSE(row.pt_br.empty()) << row.id;
  }
}

// Each sweep runs past the top of its family, so the caps and the cases without a clip are crossed
// too: gaps go to 120 s though the clips end at 60. The 5 ms step lands on the halves where tenths
// round, such as 150.
TEST(MaxVocabulary, EveryNumberClipTheMakersProduceIsInTheTable) {
  for (double ms = 0; ms <= 120'000; ms += 5) expect_in_table(gap_clip(ms), ms);
  for (double ms = 0; ms <= 260'000; ms += 10)
    if (const auto clips = lap_time_clips(ms)) {
      expect_in_table((*clips)[0], ms);
      expect_in_table((*clips)[1], ms);
    }
  for (double x = -2; x <= 130; x += 0.05) {
    expect_in_table(fuel_liters_clip(x), x);
    expect_in_table(fuel_laps_clip(x), x);
    expect_in_table(percent_clip(x), x);
  }
  for (double c = -5; c <= 1'300; c += 0.25) expect_in_table(temperature_clip(c), c);
  for (double laps = 0; laps <= 100; laps += 0.25)
    expect_in_table(remaining_clip(max_frame({{"session.raceLapsRemaining", laps}})), laps);
  for (double ms = 0; ms <= 5e6; ms += 5'000)
    expect_in_table(remaining_clip(max_frame({{"session.timeRemaining", ms}})), ms);
}

// Every kind over frames of random values (and the edges of each range): each clip is in the
// table, and only `Names` writes a note.
TEST(MaxVocabulary, EveryClipAnAnswerCanProduceIsInTheTable) {
  // The fixed seed repeats the same frames from run to run with the same library, so a failure can
  // be reproduced.
  std::mt19937 random(59);
  std::uniform_real_distribution<double> wide(-50, 1'500);
  std::uniform_real_distribution<double> small(-2, 80);
  std::vector<model::CarStanding> standings(3);
  for (std::uint32_t i = 0; i < 3; ++i) {
    standings[i].position = i + 1;
    standings[i].name = "Car " + std::to_string(i + 1);
    standings[i].bestLapMs = 85'000 + 1'000.0 * i;
  }
  for (int round = 0; round < 3'000; ++round) {
    normalized::Values v = normalized::absent_values();
    // About a third of the channels stay absent. The others draw evenly from a wide range, which
    // suits temperatures, and a small one, which suits laps and litres, where the wide range alone
    // would seldom land.
    for (double& x : v)
      if (random() % 3 != 0) x = random() % 2 ? wide(random) : small(random);
    // The wide range ends at 1,500, far below the 19,950 ms where lap clips begin, so lap times
    // need a draw of their own.
    v[normalized::channel_index("timing.lastLap")] = 10'000 + random() % 300'000;
    // The cast comes before the subtraction because the generator returns an unsigned number,
    // which would wrap instead of going below zero.
    v[normalized::channel_index("delta.live")] =
        (static_cast<double>(random() % 200'000)) - 100'000;
    MaxAnswerContext context;
    context.laps_since_stop = random() % 100;
    context.recent_average_ms = 10'000 + random() % 300'000;
    context.sector_loss =
        std::pair{static_cast<std::uint32_t>(random() % 4), 1.0 * (random() % 90'000)};
    // Casting the index covers each kind without a list to maintain; it needs the enum to count up
    // from zero without holes.
    for (std::size_t k = 0; k < kMaxQuestionCount; ++k) {
      const auto kind = static_cast<MaxQuestion>(k);
      const auto answer =
          build_max_answer(kind, random() % 120, v, standings, context, round % 2 == 1);
      // Even with the channels it needs absent, a kind must say something.
      EXPECT_FALSE(answer.clips.empty()) << k;
      for (const auto& clip : answer.clips)
        EXPECT_TRUE(table_ids().contains(clip)) << clip << " of kind " << k;
      // Checked both ways: f_names without a note fails, and so does a note without f_names.
      EXPECT_EQ(answer.note.has_value(), std::find(answer.clips.begin(), answer.clips.end(),
                                                   "f_names") != answer.clips.end());
    }
  }
}

#ifdef VARNELL_VOICE_CLIPS_BUILT
// The recordings exist only in builds that make them, hence the guard around this test.
TEST(MaxVocabulary, EveryNameIsSpokenInBothLanguagesAndTheRadioHasItsTones) {
  const std::filesystem::path voice = varnell_test::binary_dir() / "web-assets" / "voice";
  for (const char* language : {"en", "pt-BR"})
    for (const auto& name : max_clip_names())
      EXPECT_TRUE(std::filesystem::is_regular_file(voice / language / "max" / (name + ".mp3")))
          << language << "/max/" << name;
  for (const char* tone : {"bip_in.mp3", "bip_out.mp3"}) {
    const auto path = voice / "radio" / tone;
    // These two checks are fatal because the lines after them read the file and then its first
    // byte.
    ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;
    const std::string bytes = varnell_test::read_file(path);
    ASSERT_GT(bytes.size(), 200u) << path;
    // Plain char may be signed, and then 0xFF would compare as -1; the cast prevents that.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF) << path;  // an MPEG frame, no tag
  }
}
#endif

}  // namespace
}  // namespace varnell_core::max
