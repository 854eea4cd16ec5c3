// The Analysis page in the real window on two stored demo sessions: "Compare laps" takes the
// newer session of the same car and track as B and shows the "Difference" tile from the back
// end's real compare_laps answer. VARNELL_PROGRAM_SHOTS names a folder that keeps the
// screenshot the case takes.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "json/json.h"
#include "program_fixture.h"
#include "support/paths.h"
#include "support/run_command.h"

namespace {

namespace fs = std::filesystem;
namespace json = varnell_core::json;
using varnell_program_test::last_value;
using varnell_program_test::program;
using varnell_program_test::ProgramTest;

TEST_F(ProgramTest, CompareLapsFindsThePartnerAndShowsTheDifferenceOfTwoStoredSessions) {
  const fs::path data = dir_ / "data";
  const std::string tool = (varnell_test::binary_dir() / "tools" / "varnell-devtools").string();
  for (int session = 0; session < 2; ++session) {
    const auto demo =
        varnell_test::run_command({tool, "engine", "--frame-every", "0", "--demo", "gt7", "--laps",
                                   "3", "--data-dir", data.string()});
    ASSERT_EQ(demo.exit_code, 0) << demo.out << demo.err;
  }
  const auto settings = varnell_test::run_command(
      {tool, "request", "save_app_settings",
       R"({"json":"{\"wizardDone\":true,\"termsAccepted\":2,\"tourDone\":1}"})", "--data-dir",
       data.string()});
  ASSERT_EQ(settings.exit_code, 0) << settings.out << settings.err;
  const fs::path shot = dir_ / "analysis-compare.png";
  const fs::path script = dir_ / "drive.jsonl";
  // The page step holds the window still until 14 s into the drive, past the screenshot at 12 s.
  std::ofstream(script)
      << R"({"window":"main","js":"(async () => { const began = )"
      << std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
             .count()
      << R"js(; const wait = async (find) => { for (let i = 0; i < 400; ++i) { const got = find(); if (got) return got; await new Promise((r) => setTimeout(r, 50)); } return null; }; (await wait(() => document.querySelector('[data-tour=\"nav-analysis\"]')))?.click(); (await wait(() => document.querySelector('[data-page=\"analysis\"] [data-tab=\"compare\"]')))?.click(); const tile = await wait(() => document.querySelector('[data-tile=\"difference\"] [data-value=\"difference\"]')); const partner = (document.querySelector('[data-picker=\"b\"] [data-choice=\"session\"]')?.value ?? '') !== ''; const sessions = document.querySelector('[data-picker=\"a\"] [data-choice=\"session\"]')?.options.length ?? 0; const tileText = document.querySelector('[data-tile=\"difference\"]')?.innerText ?? null; await new Promise((r) => setTimeout(r, Math.max(0, began + 14000 - Date.now()))); return { difference: tile ? tile.textContent : null, tile: tileText, partner, sessions }; })()"}
{"window":"main","at_ms":12000,"screenshot":")js"
      << shot.string() << R"js("}
{"quit":true}
)js";
  const auto run = varnell_test::run_command(
      {program(), "--data-dir", data.string(), "--drive", script.string()});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  const auto seen = last_value(run.out);
  ASSERT_TRUE(seen && seen->is_object()) << run.out;
  const json::Value& v = *seen;
  EXPECT_TRUE(v.at("partner").get<bool>()) << run.out;
  // "Session…" and the two stored sessions.
  EXPECT_EQ(v.at("sessions"), 3) << run.out;
  ASSERT_TRUE(v.at("difference").is_string()) << run.out;
  const std::string difference = v.at("difference").get<std::string>();
  EXPECT_TRUE(std::regex_match(difference, std::regex(R"(\d+\.\d{3} s)"))) << difference;
  ASSERT_TRUE(v.at("tile").is_string()) << run.out;
  EXPECT_EQ(v.at("tile").get<std::string>().rfind("Difference", 0), 0u) << run.out;
  EXPECT_TRUE(fs::is_regular_file(shot)) << run.out;
  if (const char* keep = std::getenv("VARNELL_PROGRAM_SHOTS"))
    fs::copy_file(shot, fs::path(keep) / "analysis-compare.png",
                  fs::copy_options::overwrite_existing);
}

}  // namespace
