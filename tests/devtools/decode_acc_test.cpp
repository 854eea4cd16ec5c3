// decode acc, decode ac --shm and decode acevo: the demo's page images, three files a
// frame, end to end.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "games/acc/demo/acc_demo_pages.h"
#include "games/acevo/demo/acevo_demo_pages.h"
#include "games/demo_car/demo_step.h"
#include "json/json.h"
#include "support/byte_text.h"
#include "support/paths.h"
#include "support/run_command.h"

namespace {

namespace games = varnell_core::games;
using varnell_test::run_devtools;

using varnell_test::as_text;

// The three pages as files "<stem>-physics.bin" ... in `dir`; their paths in order.
std::vector<std::string> page_files(const varnell_test::TempDir& dir, const std::string& stem,
                                    const std::vector<std::uint8_t>& physics,
                                    const std::vector<std::uint8_t>& graphics,
                                    const std::vector<std::uint8_t>& static_page) {
  // The paths come back as physics, graphics, static, and that order matters: the decoder gets
  // plain file arguments, so position is how the tests hand each page to its role. The table holds
  // pointers to the byte vectors, so no page is copied before it is written.
  std::vector<std::string> paths;
  const std::pair<const char*, const std::vector<std::uint8_t>*> pages[] = {
      {"physics", &physics}, {"graphics", &graphics}, {"static", &static_page}};
  for (const auto& [name, bytes] : pages) {
    const auto path = dir / (stem + "-" + name + ".bin");
    varnell_test::write_file(path, as_text(*bytes));
    paths.push_back(path.string());
  }
  return paths;
}

// Uses EXPECT, not ASSERT, because a fatal assertion cannot return from a function that yields a
// value. If the command fails and prints no JSON, parse throws and the test still ends as failed,
// with the command's stderr already reported.
nlohmann::json decode_pages(std::vector<std::string> args) {
  const auto result = run_devtools(args);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return nlohmann::json::parse(result.out);
}

TEST(DevtoolsDecodeAcc, AccDemoPagesWithoutTheBroadcastingMerge) {
  varnell_test::TempDir dir;
  const auto step = games::demo_car::demo_step_at(60);
  const auto pages = games::acc::demo::build_demo_acc_pages(games::acc::AcLayout::Acc, step);
  auto args = page_files(dir, "acc", pages.physics, pages.graphics, pages.static_page);
  // Copied while args still holds just the three paths. A vector may not insert a range of its own
  // elements into itself, so the second frame needs this separate copy.
  const auto first = args;
  args.insert(args.begin(), {"decode", "acc"});
  args.insert(args.end(), first.begin(), first.end());  // a second frame of the same pages
  const auto answer = decode_pages(args);
  EXPECT_EQ(answer.at("game"), "acc");
  // Inputs counts triples of pages, not files: the six paths given make two inputs.
  EXPECT_EQ(answer.at("inputs"), 2);
  ASSERT_EQ(answer.at("frames").size(), 2u);
  const auto& frame = answer.at("frames")[1];
  // The zero-based index of the triple the frame came from, so the second triple gives 1.
  EXPECT_EQ(frame.at("from"), 1);
  EXPECT_EQ(frame.at("frame").size(), 258u);
  EXPECT_EQ(frame.at("frame").at("race.carCount"), 20.0);
  EXPECT_EQ(frame.at("frame").at("delta.game"), -250.0);
  EXPECT_EQ(frame.at("frame").at("weather.trackWetness"), 35.0);
  EXPECT_EQ(frame.at("input").at("on_track"), true);
  // The explicit array() is needed here: a braced list of pairs that each begin with a string
  // would otherwise become a JSON object, and the comparison with the ordered list of id and text
  // pairs would fail.
  const auto texts = nlohmann::json::array({{"tyres.compound", "DHF"},
                                            {"vehicle.carName", "Porsche 992 GT3 R"},
                                            {"vehicle.carId", "porsche_992_gt3_r"},
                                            {"session.trackName", "Spa-Francorchamps"},
                                            {"session.trackId", "spa"}});
  EXPECT_EQ(frame.at("meta"), texts) << "no acc.broadcasting: the pages alone";
  EXPECT_TRUE(frame.at("standings").is_null());
}

TEST(DevtoolsDecodeAcc, AssettoCorsaSharedMemoryPages) {
  varnell_test::TempDir dir;
  const auto pages = games::acc::demo::build_demo_acc_pages(games::acc::AcLayout::Ac,
                                                            games::demo_car::demo_step_at(10));
  auto args = page_files(dir, "ac", pages.physics, pages.graphics, pages.static_page);
  // With --shm the ac decoder takes page triples; without it, the same game name takes datagram
  // files, as the handshake test in decode_forza_ac_test.cpp does.
  args.insert(args.begin(), {"decode", "ac", "--shm"});
  const auto answer = decode_pages(args);
  EXPECT_EQ(answer.at("game"), "ac");
  ASSERT_EQ(answer.at("frames").size(), 1u);
  const auto& frame = answer.at("frames")[0];
  EXPECT_EQ(frame.at("frame").at("car.brakeBias"), 56.0);
  // at() throws on a missing key, so this shows that the channel is listed and has the value null,
  // where the ACC pages of the test above give 20.
  EXPECT_TRUE(frame.at("frame").at("race.carCount").is_null());
  // The texts keep the order seen in the ACC test, so the car id is third and the track id fifth.
  EXPECT_EQ(frame.at("meta").at(2), nlohmann::json::array({"vehicle.carId", "ks_mazda_mx5_cup"}));
  EXPECT_EQ(frame.at("meta").at(4), nlohmann::json::array({"session.trackId", "magione"}));
}

TEST(DevtoolsDecodeAcc, AcevoDemoPagesAndAShortGraphicsPage) {
  varnell_test::TempDir dir;
  const auto pages = games::acevo::demo::build_demo_acevo_pages(games::demo_car::demo_step_at(10));
  auto args = page_files(dir, "evo", pages.physics, pages.graphics, pages.static_page);
  auto short_graphics = pages.graphics;
  // Just the graphics page is shortened. The physics and static pages stay whole, so whatever is
  // absent from the second frame is due to this one page.
  short_graphics.resize(3'939);
  // A different stem keeps these files from overwriting the first triple in the same directory;
  // the command runs after both sets are written and reads all six.
  const auto cut = page_files(dir, "cut", pages.physics, short_graphics, pages.static_page);
  args.insert(args.end(), cut.begin(), cut.end());
  args.insert(args.begin(), {"decode", "acevo"});
  const auto answer = decode_pages(args);
  EXPECT_EQ(answer.at("inputs"), 2);
  ASSERT_EQ(answer.at("frames").size(), 2u);
  const auto& demo = answer.at("frames")[0];
  EXPECT_EQ(demo.at("frame").at("race.position"), 5.0);
  EXPECT_EQ(demo.at("frame").at("car.brakeBias"), 56.0);
  EXPECT_EQ(demo.at("meta").at(1), nlohmann::json::array({"vehicle.carId", "bmw_m4"}));
  EXPECT_EQ(demo.at("meta").at(4), nlohmann::json::array({"session.trackId", "imola (gp)"}));
  const auto& all_absent = answer.at("frames")[1];
  // The triple with the short page still yields a frame, so the count of frames stays at two, but
  // the race position is null and no texts are given, not even the car id that the whole pages
  // provide.
  EXPECT_TRUE(all_absent.at("frame").at("race.position").is_null());
  EXPECT_TRUE(all_absent.at("meta").empty());
}

TEST(DevtoolsDecodeAcc, PagesComeInThrees) {
  varnell_test::TempDir dir;
  // One byte is enough, because the cases below fail on the arguments before the content of a page
  // could matter.
  varnell_test::write_file(dir / "page.bin", "x");
  const std::string page = (dir / "page.bin").string();
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err;  // expected start of stderr
  };
  // Two kinds of refusal are kept apart. A wrong number of copies or a game without a decoder
  // exits with 1 and an error line; an option the game does not take exits with 2 and the usage
  // text, even when three pages are given, as with acevo. For gt7 the missing decoder is reported,
  // not the single page.
  const std::vector<Case> cases = {
      {{"decode", "acc", page, page}, 1, "error: acc takes its copies in threes, 2 given"},
      {{"decode", "ac", "--shm", page}, 1, "error: --shm takes its copies in threes, 1 given"},
      {{"decode", "acevo", "--shm", page, page, page}, 2, "usage: varnell-devtools decode GAME"},
      {{"decode", "gt7", "--shm", page}, 1, "error: no decoder for game: gt7"},
  };
  for (const Case& c : cases) {
    const auto result = run_devtools(c.args);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.err;
    // Compares only the start of stderr, so the usage text may go on. substr clamps its length, so
    // a shorter stderr fails the comparison and does not throw.
    EXPECT_EQ(result.err.substr(0, c.err.size()), c.err) << result.err;
    EXPECT_TRUE(result.out.empty()) << result.out;
  }
  EXPECT_EQ(run_devtools({"decode", "acc", page, page, page}).exit_code, 0)
      << "any bytes make a frame";
}

}  // namespace
