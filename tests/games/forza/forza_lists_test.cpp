/*
 * Checks the tables that turn Forza track and car ordinals into names. parse_id_list reads
 * comma-separated rows and leaves the wording to a formatter for tracks or cars, which can also
 * reject a row. The built-in lists are looked up by ordinal and shared by all callers.
 */
#include "games/forza/forza_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace varnell_core::games::forza {
namespace {

TEST(ForzaLists, BuiltInRows) {
  EXPECT_EQ(forza_track_name(1640), "Hakone (Grand Prix Circuit)");
  // Ordinal 0 is an ordinary key here, not a mark for a missing track.
  EXPECT_EQ(forza_track_name(0), "WeatherTech Raceway Laguna Seca (Full Circuit)");
  EXPECT_EQ(forza_track_name(1663), "Eaglerock Speedway (Club Circuit Reverse)");
  EXPECT_EQ(forza_track_name(2), std::nullopt);
  EXPECT_EQ(forza_car_name(3072), "2019 Porsche 911 GT3 RS");
  EXPECT_EQ(forza_car_name(269), "1987 Porsche ");  // empty model: trailing blank
  EXPECT_EQ(forza_car_name(9007), "1994 Ford Supervan 3 'Donut Media Edition'");
  EXPECT_EQ(forza_car_name(1), std::nullopt);
}

TEST(ForzaLists, TrackRowsParsed) {
  // No name means the row must be skipped. The ordinal is then not compared; it only notes what a
  // laxer parser might have read, such as 2147483648 wrapped to the smallest value.
  struct Case {
    std::string text;
    std::int32_t ordinal;
    std::optional<std::string> name;
    const char* why;
  };
  const std::vector<Case> cases = {
      {" 12 , Name ,  ,  , Layout , 1.0 \n", 12, "Name (Layout)", "fields trimmed"},
      {"12,Name\n", 12, "Name", "two fields: the name alone"},
      {"12,Name,Region,cc,,3.1\n", 12, "Name", "empty layout"},
      {"12\n", 12, std::nullopt, "one field: no text"},
      {"x1,Name\n", 1, std::nullopt, "first field not a number"},
      {"1x,Name\n", 1, std::nullopt, "trailing junk"},
      {"+7,Name\n", 7, "Name", "leading plus"},
      {"-7,Name\n", -7, "Name", "negative"},
      {"+,Name\n", 0, std::nullopt, "a lone sign"},
      {"+-7,Name\n", -7, std::nullopt, "two signs"},
      {",Name\n", 0, std::nullopt, "empty first field"},
      {"2147483647,Name\n", 2147483647, "Name", "largest"},
      {"-2147483648,Name\n", -2147483648, "Name", "smallest"},
      {"2147483648,Name\n", -2147483648, std::nullopt, "overflow skipped"},
      {"99999999999999999999,Name\n", -1, std::nullopt, "long overflow skipped"},
      {"0012,Name\r\n", 12, "Name", "leading zeros, CR before the line feed"},
      {"12,Name", 12, "Name", "no final line feed"},
  };
  for (const auto& c : cases) {
    const auto map = parse_id_list(c.text, format_forza_track_row);
    // Each text holds a single row, so the map has either one entry or none.
    if (c.name) {
      ASSERT_EQ(map.size(), 1u) << c.why;
      EXPECT_EQ(map.at(c.ordinal), *c.name) << c.why;
    } else {
      EXPECT_TRUE(map.empty()) << c.why;
    }
  }
}

TEST(ForzaLists, EmptyLinesSkippedAndLaterRowWins) {
  // The line of blanks adds no entry, and ordinal 5 appears twice but counts once.
  const auto map = parse_id_list("\n5,First\n\n  \n6,Other\n5,Second\n", format_forza_track_row);
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at(5), "Second");
  EXPECT_EQ(map.at(6), "Other");
}

TEST(ForzaLists, CarRows) {
  // Row 2 has no fourth field and is dropped. Row 3 has an empty one and is kept, with the blank
  // after the make.
  const auto map =
      parse_id_list("1,2001,Make,Model X\n2,2001,Make\n3, 1990 , Make ,\n", format_forza_car_row);
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at(1), "2001 Make Model X");
  EXPECT_EQ(map.at(3), "1990 Make ");
}

TEST(ForzaLists, FirstUseFromSeveralThreadsSeesOneList) {
  // Each thread writes only its own element, so the vector needs no lock.
  std::vector<const ForzaIdMap*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = &forza_car_list(); });
  // All threads must be joined before their results are read, and destroying a joinable thread
  // would end the program.
  for (auto& t : threads) t.join();
  for (const auto* list : seen) EXPECT_EQ(list, &forza_car_list());
  EXPECT_EQ(forza_car_list().size(), 4u);
  EXPECT_EQ(forza_track_list().size(), 3u);
}

}  // namespace
}  // namespace varnell_core::games::forza
