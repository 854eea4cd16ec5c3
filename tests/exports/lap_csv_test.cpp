/*
 * Pins the exact text of the CSV lap export, starting with single numbers and single cells and
 * going on to whole files. An export is a line naming game, car and track, then a heading line,
 * then a row for each time point of each lap. laps_to_csv sees all laps at once, while
 * LapCsvWriter is fed lap by lap and may meet a new channel after earlier rows are written. The
 * last two tests hold both routes to the same text, on chosen laps and on random ones.
 */
#include "exports/lap_csv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "exports/export_number.h"
#include "support/non_finite.h"

namespace varnell_core::exports {
namespace {

using varnell_test::float_values::kInf;
using varnell_test::float_values::kNaN;

TEST(ExportNumber, FourDecimalsCorrectlyRoundedTiesToEven) {
  struct Case {
    float value;
    const char* text;
  };
  // At most four decimals are kept and trailing zeros go, so 3 has no decimal point. A negative
  // value that rounds to zero loses its sign. NaN and the infinities give empty text, which is
  // what leaves a cell blank in a lap row.
  const Case cases[] = {
      {3.0f, "3"},
      {12.5f, "12.5"},
      {0.1f, "0.1"},  // 0.100000001490116...
      {2.25f, "2.25"},
      {-0.00004f, "0"},
      {-0.00001f, "0"},
      {-0.0f, "0"},
      {0.0f, "0"},
      {-1.5f, "-1.5"},
      {12.35f, "12.35"},
      {0.03125f, "0.0312"},  // an exact tie goes to the even digit
      {0.09375f, "0.0938"},  // and here up to it
      {0.00005f, "0"},       // just below the tie: 4.99999987e-05
      {1.0f / 3, "0.3333"},
      {123456.78f, "123456.7812"},  // exactly 123456.78125: a tie, to the even 2
      {16777216.0f, "16777216"},
      {std::numeric_limits<float>::max(), "340282346638528859811704183484516925440"},
      {kNaN, ""},
      {kInf, ""},
      {-kInf, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(format_export_number(c.value), c.text) << c.value;
}

TEST(ExportNumber, DoublesBeyondTheFloatRangeBecomeInfinite) {
  EXPECT_EQ(to_f32(1e300), kInf);
  EXPECT_EQ(to_f32(-1e300), -kInf);
  // This double lies slightly above the largest float, but by less than half a float step, so it
  // rounds back to the largest float and not to infinity.
  EXPECT_EQ(to_f32(3.4028235e38), std::numeric_limits<float>::max());
  EXPECT_EQ(to_f32(0.1), 0.1f);
  EXPECT_TRUE(std::isnan(to_f32(std::nan(""))));
}

TEST(CsvEscape, QuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(csv_escape("Mazda RX-7"), "Mazda RX-7");
  EXPECT_EQ(csv_escape("Ground Speed (km/h)"), "Ground Speed (km/h)");
  // A comma, a quote, a CR or an LF is enough to put the whole cell in quotes, and quotes inside
  // it are doubled. Blanks, slashes and parentheses leave it bare.
  EXPECT_EQ(csv_escape("Porsche 911, RSR"), "\"Porsche 911, RSR\"");
  EXPECT_EQ(csv_escape("The \"Ring\""), "\"The \"\"Ring\"\"\"");
  EXPECT_EQ(csv_escape("a\rb"), "\"a\rb\"");
  EXPECT_EQ(csv_escape("a\nb"), "\"a\nb\"");
  EXPECT_EQ(csv_escape(""), "");
}

ExportedLap exported(std::int32_t number, analysis::LapTrace trace) {
  ExportedLap lap;
  lap.summary.number = number;
  lap.trace = std::move(trace);
  return lap;
}

ExportContext context() { return {"GT7", "Mazda RX-7", "Spa", "", 0}; }

TEST(LapsToCsv, HeadingsUnionOfChannelsAndEmptyCells) {
  // Columns stand in the order in which channels first appear across the laps, so rpm, new in lap
  // 5, comes last and stays empty for lap 4. Times go from ms to seconds (12,350 gives 12.35) and
  // speed from m/s to km/h (10 gives 36). Lap -1 names vehicle.speed twice: the first entry wins,
  // and its NaN gives an empty cell although the second holds 1.
  const std::vector<ExportedLap> laps = {
      exported(4, {{0, 12'350}, {{"vehicle.speed", {10, 20}}, {"transmission.gear", {2, 3}}}}),
      exported(5, {{12'350}, {{"transmission.gear", {3}}, {"engine.rpm", {6000.5f}}}}),
      exported(-1, {{50}, {{"vehicle.speed", {kNaN}}, {"vehicle.speed", {1}}}}),
  };
  EXPECT_EQ(laps_to_csv(context(), laps),
            "# Varnell lap export,GT7,Mazda RX-7,Spa\n"
            "Lap,Time (s),Ground Speed (km/h),Gear,Engine RPM (rpm)\n"
            "4,0,36,2,\n"
            "4,12.35,72,3,\n"
            "5,12.35,,3,6000.5\n"
            "-1,0.05,,,\n");
}

TEST(LapsToCsv, TwoLapsWithTheSameChannelsGiveOneHeadingEach) {
  const std::vector<ExportedLap> laps = {
      exported(1, {{0}, {{"lap.distance", {0}}, {"fuel.level", {40}}}}),
      exported(2, {{0}, {{"lap.distance", {0}}, {"fuel.level", {39.25f}}}}),
  };
  EXPECT_EQ(laps_to_csv(context(), laps),
            "# Varnell lap export,GT7,Mazda RX-7,Spa\n"
            "Lap,Time (s),Lap Distance (m),Fuel level (L)\n"
            "1,0,0,40\n"
            "2,0,0,39.25\n");
}

TEST(LapsToCsv, FirstLineQuotesAndDisarmsFormulas) {
  struct Case {
    ExportContext context;
    const char* first_line;
  };
  // A leading =, +, -, @, tab or CR gets an apostrophe in front so that a spreadsheet reads text.
  // The guard goes on before the quoting, so it ends up inside the quotes, as in the HYPERLINK
  // case. The = in "a=b" is not the first character and stays as it is, and an empty track still
  // leaves its comma.
  const Case cases[] = {
      {{"GT7", "Porsche 911, RSR", "The \"Ring\"", "", 0},
       "# Varnell lap export,GT7,\"Porsche 911, RSR\",\"The \"\"Ring\"\"\""},
      {{"=1+1", "+car", "-track", "", 0}, "# Varnell lap export,'=1+1,'+car,'-track"},
      {{"@SUM(A1)", "\tTab", "\rCR", "", 0}, "# Varnell lap export,'@SUM(A1),'\tTab,\"'\rCR\""},
      {{"=HYPERLINK(\"x\",\"y\")", "a=b", "", "", 0},
       "# Varnell lap export,\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\",a=b,"},
  };
  for (const Case& c : cases) {
    // With no laps there are no channels, so the heading line ends after the two fixed columns and
    // only the first line varies between the cases.
    const std::string csv = laps_to_csv(c.context, {});
    EXPECT_EQ(csv, std::string(c.first_line) + "\nLap,Time (s)\n") << c.first_line;
  }
}

// Regression: channel headings were written raw, so an imported channel id such as "=cmd"
// reached the spreadsheet as a formula; they get the first line's guard.
TEST(LapsToCsv, HeadingsAreEscapedAndDisarmedAndDataCellsAreNot) {
  // These ids have no catalogue label, so the id itself becomes the heading. "@a,b" needs both
  // treatments: the apostrophe first, then quotes because of the comma.
  const std::vector<ExportedLap> laps = {
      exported(1, {{0}, {{"x,y", {1}}, {"=cmd", {2}}, {"@a,b", {3}}}}),
  };
  EXPECT_EQ(laps_to_csv(context(), laps),
            "# Varnell lap export,GT7,Mazda RX-7,Spa\n"
            "Lap,Time (s),\"x,y\",'=cmd,\"'@a,b\"\n"
            "1,0,1,2,3\n");
}

// The text written lap by lap, each lap's channels added just before its rows, as the
// export request writes it.
std::string written_lap_by_lap(const std::vector<ExportedLap>& laps) {
  LapCsvWriter writer(context());
  for (const ExportedLap& lap : laps) {
    // The channels have to be known before the lap's rows are written, or its new columns would
    // have no heading to stand under. Rows of earlier laps must still end up with an empty cell
    // for each column added here.
    writer.add_channels(lap.trace);
    writer.write_lap(lap.summary, lap.trace);
  }
  return writer.finish();
}

// Oracle: laps written one at a time give the text of every channel added first, whenever a
// later lap brings channels the rows before it lack.
TEST(LapCsvWriter, LapByLapGivesTheTextOfAllChannelsFirst) {
  struct Case {
    std::vector<ExportedLap> laps;
    const char* why;
  };
  // In the case with a, b, c and d, lap 1 starts as "1,0,1" and must end as "1,0,1,,," once the
  // three later columns exist. Lap 4 lists its channels as c, d, a, yet its row is "4,0,9,,7,8",
  // since a keeps the column that lap 1 gave it.
  const Case cases[] = {
      {{}, "no lap: the headings alone"},
      {{exported(1, {{0, 50}, {{"vehicle.speed", {10, 20}}}}),
        exported(2, {{0}, {{"vehicle.speed", {30}}}})},
       "the same channels: nothing to widen"},
      {{exported(4, {{0, 12'350}, {{"vehicle.speed", {10, 20}}, {"transmission.gear", {2, 3}}}}),
        exported(5, {{12'350}, {{"transmission.gear", {3}}, {"engine.rpm", {6000.5f}}}}),
        exported(-1, {{50}, {{"vehicle.speed", {kNaN}}, {"vehicle.speed", {1}}}})},
       "the second lap brings a channel; a repeated id keeps its first values"},
      {{exported(1, {{0, 50}, {{"a", {1, 2}}}}), exported(2, {{0}, {{"b", {3}}}}),
        exported(3, {{0, 50, 100}, {{"a", {4, 5, 6}}}}),
        exported(4, {{0}, {{"c", {7}}, {"d", {8}}, {"a", {9}}}})},
       "channels come at two laps, with a lap between that brings none"},
      {{exported(1, {{0, 50}, {}}), exported(2, {{0}, {{"fuel.level", {40}}}})},
       "the first lap has no channel at all"},
      {{exported(1, {{0}, {{"a", {1}}}}), exported(2, {{}, {{"b", {}}}}),
        exported(3, {{0}, {{"a", {2}}}})},
       "a lap without points brings a channel"},
      {{exported(1, {{0, 50}, {{"x\ny", {1, 2}}}}), exported(2, {{0}, {{"=a,\"b\"\n", {3}}}})},
       "headings holding line ends: the rows are found by their layout, not by a search"},
      {{exported(1, {{0, 50}, {{"a", {1}}}}), exported(2, {{0}, {{"a", {2}}, {"b", {3, 4}}}})},
       "a channel shorter than the lap's time leaves its later cells empty"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(written_lap_by_lap(c.laps), laps_to_csv(context(), c.laps)) << c.why;
}

TEST(LapCsvWriter, LapByLapMatchesAllChannelsFirstOnRandomLaps) {
  const std::vector<std::string> ids = {"vehicle.speed", "engine.rpm", "a", "b,c", "=d", "e"};
  // The seed is fixed, so a failing round comes back on the next run with the same standard
  // library. All rounds draw from this one generator, so a round can't be repeated without those
  // before it, and an added draw changes all that follow.
  std::mt19937 draw(20261219);
  for (int round = 0; round < 300; ++round) {
    std::vector<ExportedLap> laps;
    const int lap_count = static_cast<int>(draw() % 6);
    for (int n = 0; n < lap_count; ++n) {
      analysis::LapTrace trace;
      const std::size_t points = draw() % 4;
      for (std::size_t i = 0; i < points; ++i) trace.time.push_back(static_cast<float>(i) * 50);
      for (const std::string& id : ids) {
        if (draw() % 3 != 0) continue;
        std::vector<float> values;
        // The length, 0 to 4, is drawn apart from the 0 to 3 time points, so a channel may be
        // shorter or longer than its lap. Values are sixteenths from -60 to 64.9375, which four
        // decimals show exactly.
        const std::size_t length = draw() % 5;
        for (std::size_t i = 0; i < length; ++i)
          values.push_back(static_cast<float>(draw() % 2000) / 16.0f - 60.0f);
        trace.channels.push_back({id, values});
      }
      // Without the shuffle, new channels would come in the order of ids in each lap, and a
      // mistake in column order could go unnoticed.
      std::shuffle(trace.channels.begin(), trace.channels.end(), draw);
      laps.push_back(exported(n + 1, std::move(trace)));
    }
    ASSERT_EQ(written_lap_by_lap(laps), laps_to_csv(context(), laps)) << "round " << round;
  }
}

}  // namespace
}  // namespace varnell_core::exports
