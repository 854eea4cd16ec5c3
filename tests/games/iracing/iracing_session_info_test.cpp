// The session-info text: decoding, the line reader, the number reader and the parse.
#include "games/iracing/iracing_session_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "games/iracing/demo/iracing_demo_memory.h"

namespace varnell_core::games::iracing {
namespace {

using demo::demo_iracing_session_info;
using demo::kDemoIracingSessionInfoLen;

// The span points into the caller's text without copying it, so the text must outlive the call.
// The size comes from the view, which keeps bytes after an embedded NUL.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(CopySessionInfoText, NulUtf8AndLatin1) {
  // The length 5 is given explicitly, because a view made from the plain literal would end at the
  // NUL and the cut would go untested.
  EXPECT_EQ(copy_session_info_text(bytes_of(std::string_view("ab\0cd", 5))), "ab");
  EXPECT_EQ(copy_session_info_text(bytes_of("Caf\xC3\xA9")), "Caf\xC3\xA9") << "valid UTF-8 kept";
  // A lone 0xE9 at the end is not valid UTF-8, so the byte is read as Latin-1 and written out as
  // the two bytes C3 A9, the same result as the valid text above.
  EXPECT_EQ(copy_session_info_text(bytes_of("Caf\xE9")), "Caf\xC3\xA9") << "0xE9 is U+00E9";
  EXPECT_EQ(copy_session_info_text({}), "");
}

TEST(YamlLineValue, Cases) {
  struct Case {
    const char* line;
    const char* key;
    std::optional<std::string_view> value;
  };
  // The key has to match in full and be followed by a colon, so neither a longer key nor a shared
  // prefix counts. White space and "- " list marks before it are skipped, but a dash without a
  // space is not a mark. A key with nothing after its colon gives an empty value, which is
  // distinct from no match. Repeated quotes around a value are removed.
  const Case cases[] = {
      {" TrackLength: 4.02 km", "TrackLength", "4.02 km"},
      {" TrackLengthOfficial: 4.02 km", "TrackLength", std::nullopt},
      {"   CarIdxFoo: 1", "CarIdx", std::nullopt},
      {" - - CarIdx: 3", "CarIdx", "3"},
      {"\t CarNumber: \"\"12\"\" ", "CarNumber", "12"},
      {" UserName:", "UserName", ""},
      {"UserName", "UserName", std::nullopt},
      {"-UserName: x", "UserName", std::nullopt},
      {"\xC2\xA0UserName: x", "UserName", "x"},  // U+00A0 is white space
  };
  for (const Case& c : cases) EXPECT_EQ(yaml_line_value(c.line, c.key), c.value) << c.line;
}

TEST(ParseLeadingNumber, Cases) {
  struct Case {
    std::string text;
    std::optional<double> value;
  };
  // The results fit a reader that takes the leading run of digits, dots and minus signs and needs
  // that whole run to be a number. "1.2.3" and "1-2" therefore fail outright, "1e5" stops before
  // the e and gives 1, and "+1" has no run at all. 400 nines exceed the range of a double and give
  // no value.
  const Case cases[] = {
      {"4.02 km", 4.02},
      {"-3", -3},
      {"7800.000", 7800},
      {"km", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1-2", std::nullopt},
      {"1e5", 1},
      {"+1", std::nullopt},
      {std::string(400, '9'), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_leading_number(c.text), c.value) << c.text;
}

TEST(ParseIracingSessionInfo, ScalarKeys) {
  struct Case {
    std::string text;
    std::optional<double> length, fuel, red_line;
    const char* why;
  };
  // Lengths are converted from km to m, so 5.51 becomes 5'510. The tank is the maximum times the
  // fraction, 80 * 0.25 = 20, whichever line comes first. A red line of 0 means absent, not a
  // limit of zero.
  const Case cases[] = {
      {"WeekendInfo:\n TrackLength: 5.51 km\n", 5'510, std::nullopt, std::nullopt, "km to m"},
      {" TrackLength: about 5 km\n", std::nullopt, std::nullopt, std::nullopt, "no number"},
      {" TrackLength: 5 km\n TrackLength: x\n", std::nullopt, std::nullopt, std::nullopt,
       "a later unreadable line makes it absent"},
      {" DriverCarFuelMaxLtr: 80.0\n DriverCarMaxFuelPct: 1.5\n", std::nullopt, 80, std::nullopt,
       "a fraction above 1 leaves the tank unscaled"},
      {" DriverCarMaxFuelPct: 0.25\n DriverCarFuelMaxLtr: 80.0\n", std::nullopt, 20, std::nullopt,
       "the fraction in either order"},
      {" DriverCarRedLine: 0.000\n", std::nullopt, std::nullopt, std::nullopt, "no red line"},
      {" DriverCarRedLine: 7800.000\r\n TrackLength: 4.02 km\r\n", 4'020, std::nullopt, 7'800,
       "CRLF reads like LF"},
  };
  // All three fields are compared in each row, so a key missing from the text must leave its field
  // empty.
  for (const Case& c : cases) {
    const IracingSessionInfo info = parse_iracing_session_info(c.text);
    EXPECT_EQ(info.track_length_m, c.length) << c.why;
    EXPECT_EQ(info.fuel_capacity_l, c.fuel) << c.why;
    EXPECT_EQ(info.red_line_rpm, c.red_line) << c.why;
  }
}

TEST(ParseIracingSessionInfo, DriverList) {
  // The entries 0, 1 and 5 are the ones kept. Index -1 opens no entry of its own, 70 is too high,
  // 2 is the pace car and 4 a spectator; CarIsPaceCar: 0 on entry 5 does not drop it. The entry
  // with index 6 stands after the DriverSetup line and is not among the drivers.
  const std::string text =
      "DriverInfo:\r\n"
      " DriverCarIdx: 1\r\n"
      " Drivers:\r\n"
      " - CarIdx: 0\r\n"
      "   UserName: A. Costa\r\n"
      "   CarScreenName: Long Name\r\n"
      "   CarScreenNameShort: Short\r\n"
      " - CarIdx: 1\r\n"
      "   UserName: Caf\xC3\xA9\r\n"
      "   CarScreenNameShort: Short\r\n"
      "   CarScreenName: Long Name\r\n"
      "   CarClassShortName: GT3\r\n"
      " - CarIdx: -1\r\n"
      "   CarNumber: \"7\"\r\n"
      " - CarIdx: 70\r\n"
      "   UserName: Too High\r\n"
      " - CarIdx: 2\r\n"
      "   UserName: Pace\r\n"
      "   CarIsPaceCar: 1\r\n"
      " - CarIdx: 4\r\n"
      "   UserName: Watcher\r\n"
      "   IsSpectator: 1\r\n"
      " - CarIdx: 5\r\n"
      "   UserName: Only Screen\r\n"
      "   CarScreenName: Screen\r\n"
      "   CarIsPaceCar: 0\r\n"
      " DriverSetup: x\r\n"
      " - CarIdx: 6\r\n";
  const IracingSessionInfo info = parse_iracing_session_info(text);
  ASSERT_EQ(info.drivers.size(), 3u) << "CarIdx 70, the pace car and the spectator dropped";
  EXPECT_EQ(info.drivers[0].car_name, "Short") << "the short name after the long one";
  EXPECT_EQ(info.drivers[1].car_name, "Short") << "the short name before the long one";
  EXPECT_EQ(info.drivers[1].user_name, "Caf\xC3\xA9");
  EXPECT_EQ(info.drivers[1].car_number, "7") << "the keys after CarIdx -1 go to the previous";
  EXPECT_EQ(info.drivers[1].class_short_name, "GT3");
  // A place in the list is not a CarIdx once entries are dropped: place 2 holds car 5. Code that
  // looks up a car must compare car_idx.
  EXPECT_EQ(info.drivers[2].car_idx, 5u);
  EXPECT_EQ(info.drivers[2].car_name, "Screen");
  EXPECT_EQ(info.driver_car_idx, 1);
  // DriverCarIdx 1 selects this name from the entry with CarIdx 1. That entry has both names, and
  // the list entry prefers the short one while the player's car takes the long one.
  EXPECT_EQ(info.player_car_name, "Long Name") << "the screen name, not the short one";
}

TEST(ParseIracingSessionInfo, WithoutDriverCarIdxNoPlayerCar) {
  // The driver is still listed; only the player's car needs the index to be found.
  const IracingSessionInfo info =
      parse_iracing_session_info("DriverInfo:\n Drivers:\n - CarIdx: 0\n   CarScreenName: Car\n");
  EXPECT_EQ(info.driver_car_idx, std::nullopt);
  EXPECT_EQ(info.player_car_name, "");
  EXPECT_EQ(info.drivers.size(), 1u);
}

TEST(ParseIracingSessionInfo, Sessions) {
  // A type before the first number has no session to belong to and is ignored. An unreadable
  // number drops its session, and the type after it must not overwrite "Practice" in the session
  // before. Session 2 keeps its own number even though it comes second in the list.
  const IracingSessionInfo info = parse_iracing_session_info(
      " SessionType: Orphan\n - SessionNum: 0\n   SessionType: Practice\n"
      " - SessionNum: x\n   SessionType: Dropped\n - SessionNum: 2\n   SessionType: Race\n");
  EXPECT_EQ(info.sessions, (std::vector<IracingSession>{{0, "Practice"}, {2, "Race"}}));
}

TEST(ParseIracingSessionInfo, DemoText) {
  const std::string_view text = demo_iracing_session_info();
  // The text has to fit the area that the demo image reserves for it.
  EXPECT_LE(text.size(), kDemoIracingSessionInfoLen);
  // "---" and "..." are the YAML marks for the start and end of a document.
  EXPECT_TRUE(text.starts_with("---\n"));
  EXPECT_TRUE(text.ends_with("\n..."));
  const IracingSessionInfo info = parse_iracing_session_info(text);
  EXPECT_EQ(info.track_length_m, 4'020);
  EXPECT_EQ(info.fuel_capacity_l, 60);
  EXPECT_EQ(info.red_line_rpm, 7'800);
  EXPECT_EQ(info.driver_car_idx, 3);
  EXPECT_EQ(info.player_car_name, "Demo GT3");
  EXPECT_EQ(info.track_display_name, "Demo Raceway");
  EXPECT_EQ(info.track_config_name, "Grand Prix");
  ASSERT_EQ(info.drivers.size(), 12u);
  EXPECT_EQ(info.drivers[3].user_name, "Demo Driver");
  EXPECT_EQ(info.drivers[11].car_number, "21");
  EXPECT_EQ(info.drivers[0].class_short_name, "GT3");
  EXPECT_EQ(info.sessions, (std::vector<IracingSession>{{0, "Race"}}));
  // Empty text is not an error: it gives the same value as a default-made info.
  EXPECT_EQ(parse_iracing_session_info(""), IracingSessionInfo{});
}

}  // namespace
}  // namespace varnell_core::games::iracing
