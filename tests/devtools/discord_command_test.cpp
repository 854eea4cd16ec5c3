#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/json_lines.h"
#include "support/paths.h"
#include "support/run_command.h"

namespace {

using nlohmann::json;
using varnell_test::json_lines;
using varnell_test::run_devtools;

int count_named(const json& names, const std::string& name) {
  return static_cast<int>(std::count(names.begin(), names.end(), name));
}

// The controller driven from outside with the command tap: nothing connects anywhere.
TEST(DevtoolsDiscord, TapScriptWalksTheControllerAndItsPlays) {
  varnell_test::TempDir dir;
  const std::string token(59, 'k');
  varnell_test::write_file(dir / "T", token);
  varnell_test::write_file(dir / "C",
                           "{\"status\":true}\n{\"volume\":1.5}\n{\"volume\":-0.5}\n"
                           "{\"start\":true}\n{\"status\":true}\n{\"threads\":true}\n"
                           "{\"start\":true}\n{\"threads\":true}\n"
                           "{\"play\":\"en/volta_01\"}\n"
                           "{\"playList\":[\"radio/bip_in\",\"radio/bip_out\"]}\n"
                           "{\"stop\":true}\n{\"status\":true}\n");
  const auto run =
      run_devtools({"discord", "--tap", "--token-file", (dir / "T").string(), "--data-dir",
                    (dir / "D").string(), "--script", (dir / "C").string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto lines = json_lines(run.out);
  ASSERT_EQ(lines.size(), 14U) << run.out;
  EXPECT_EQ(lines[0].dump(),
            R"({"status":{"botName":null,"channel":null,"error":null,"servers":0,"state":"off"}})");
  EXPECT_EQ(lines[1].dump(), R"({"volume":{"given":1.5,"stored":1.0}})");
  EXPECT_EQ(lines[2].dump(), R"({"volume":{"given":-0.5,"stored":0.0}})");
  EXPECT_EQ(lines[3].dump(), R"({"start":null})");
  EXPECT_EQ(lines[4]["status"]["state"], "connecting");
  EXPECT_EQ(count_named(lines[5]["threads"], "varnell-discord"), 2) << lines[5];
  EXPECT_EQ(lines[6].dump(), R"({"start":null})");
  EXPECT_EQ(count_named(lines[7]["threads"], "varnell-discord"), 2) << "the runtime is kept";
  EXPECT_EQ(lines[8].dump(), R"({"play":"en/volta_01"})");
  EXPECT_EQ(lines[11]["status"]["state"], "off");
  EXPECT_EQ(lines[12].dump(), R"({"plays":[["en/volta_01"],["radio/bip_in","radio/bip_out"]]})");
  EXPECT_EQ(lines[13]["devtools"], "end");
  EXPECT_LE(lines[13]["shutdownMs"].get<int>(), 2'200);
  EXPECT_EQ(run.out.find(token), std::string::npos) << "the token is never printed";
}

TEST(DevtoolsDiscord, WaitStateReportsTheStatusItSawAndBadLinesAreRefused) {
  varnell_test::TempDir dir;
  varnell_test::write_file(dir / "C",
                           "{\"waitState\":\"connecting\",\"timeoutMs\":50}\n"
                           "{\"start\":true}\n{\"waitState\":\"connecting\",\"timeoutMs\":50}\n"
                           "{\"volume\":0.35}\n");
  const auto run = run_devtools(
      {"discord", "--tap", "--data-dir", (dir / "D").string(), "--script", (dir / "C").string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto lines = json_lines(run.out);
  ASSERT_EQ(lines.size(), 6U) << run.out;
  EXPECT_EQ(lines[0]["waitState"]["reached"], false);
  EXPECT_GE(lines[0]["waitState"]["ms"].get<int>(), 50);
  EXPECT_EQ(lines[0]["waitState"]["status"]["state"], "off");
  EXPECT_EQ(lines[2]["waitState"]["reached"], true);
  EXPECT_EQ(lines[3].dump(), R"({"volume":{"given":0.35,"stored":0.35}})");

  const struct {
    const char* script;
    const char* err;
  } bad[] = {
      {"{\"start\":true}\n{\"play\":7}\n", "error: script line 2: "},
      {"\n# note\n{\"sleepMs\":-1}\n", "error: script line 3: \"sleepMs\" must be 0..600000\n"},
      {"{\"waitState\":\"off\",\"timeoutMs\":5,\"x\":1}\n",
       "error: script line 1: \"waitState\" takes only \"timeoutMs\"\n"},
      {"[1]\n", "error: script line 1: expected a JSON object\n"},
  };
  for (const auto& c : bad) {
    varnell_test::write_file(dir / "B", c.script);
    const auto refused = run_devtools(
        {"discord", "--tap", "--data-dir", (dir / "D").string(), "--script", (dir / "B").string()});
    EXPECT_EQ(refused.exit_code, 1) << c.script;
    EXPECT_EQ(refused.out, "") << "no step runs before the whole script is read: " << c.script;
    EXPECT_EQ(refused.err.rfind(c.err, 0), 0U) << refused.err;
  }
}

}  // namespace
