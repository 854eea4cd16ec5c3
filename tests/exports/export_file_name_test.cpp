/*
 * Checks how an export file name is built from the game, the track and the lap, and how unsuitable
 * characters and long names are handled. Each case gives a context and the exact name expected.
 */
#include "exports/export_file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace varnell_core::exports {
namespace {

// The car is filled in but appears in none of the expected names.
ExportContext at(std::string game, std::string track) {
  return {std::move(game), "Car", std::move(track), "", 0};
}

TEST(ExportFileName, CleansCollapsesAndCuts) {
  // The name is cut to 100 characters before the extension: 12 for the start and 88 of the track,
  // which drops the lap part.
  const std::string long_track(120, 'x');
  struct Case {
    ExportContext context;
    bool one_lap;
    std::int32_t lap;
    const char* extension;
    std::string name;
  };
  // Dots, slashes, tabs, invalid bytes and non-ASCII punctuation become underscores, while
  // accented and Japanese letters stay. Runs of spaces shrink to one.
  const Case cases[] = {
      {at("GT7", "Autodrome Lago Maggiore - GP"), false, 1, "csv",
       "Varnell GT7 Autodrome Lago Maggiore - GP laps.csv"},
      {at("GT7", "Autodrome Lago Maggiore - GP"), true, 3, "csv",
       "Varnell GT7 Autodrome Lago Maggiore - GP lap 3.csv"},
      {at("GT7", "Nürburgring/Nordschleife"), true, 2, "csv",
       "Varnell GT7 Nürburgring_Nordschleife lap 2.csv"},
      {at("GT7", ""), false, 0, "csv", "Varnell GT7 laps.csv"},
      {at("Gr.3", "Spa"), true, 1, "ld", "Varnell Gr_3 Spa lap 1.ld"},
      {at("AC EVO", "  Monza\t  GP  "), true, -2, "ld", "Varnell AC EVO Monza_ GP lap -2.ld"},
      {at("GT7", "東京 Expressway \xff"), false, 0, "csv",
       "Varnell GT7 東京 Expressway _ laps.csv"},
      {at("GT7", "Circuit\u00A0de\u2014Spa"), false, 0, "csv",
       "Varnell GT7 Circuit_de_Spa laps.csv"},
      {at("GT7", long_track), true, 1, "csv", "Varnell GT7 " + std::string(88, 'x') + ".csv"},
      {at("GT7", std::string(95, 'x') + "ééééééé"), false, 0, "csv",
       "Varnell GT7 " + std::string(88, 'x') + ".csv"},
      {at("GT7", std::string(80, 'x') + "éééééééééééééé"), false, 0, "csv",
       "Varnell GT7 " + std::string(80, 'x') + "éééééééé.csv"},  // characters, not bytes
  };
  for (const Case& c : cases)
    EXPECT_EQ(export_file_name(c.context, c.one_lap, c.lap, c.extension), c.name)
        << c.context.track_name;
}

}  // namespace
}  // namespace varnell_core::exports
