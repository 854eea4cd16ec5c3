#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/json_lines.h"
#include "support/paths.h"
#include "support/run_command.h"

// `varnell-devtools discord`'s {"listen":true}: what the owner says in the bot's channel comes
// out as utterance lines.
// Named, not anonymous: the tests of this folder are built in batches.
namespace devtools_discord_listen_test {

using varnell_test::json_lines;
using varnell_test::run_devtools;

TEST(DevtoolsDiscordListen, TheStepIsAnsweredAndOnlyTrueTaken) {
  varnell_test::TempDir dir;
  varnell_test::write_file(dir / "C", "{\"listen\":true}\n");
  const auto run = run_devtools(
      {"discord", "--tap", "--data-dir", (dir / "D").string(), "--script", (dir / "C").string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto lines = json_lines(run.out);
  ASSERT_EQ(lines.size(), 3U) << run.out;
  EXPECT_EQ(lines[0].dump(), R"({"listen":true})");
  EXPECT_EQ(lines[1].dump(), R"({"plays":[]})");

  varnell_test::write_file(dir / "B", "{\"listen\":1}\n");
  const auto bad = run_devtools(
      {"discord", "--tap", "--data-dir", (dir / "D").string(), "--script", (dir / "B").string()});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(bad.err.rfind("error: script line 1: expected one of", 0), 0U) << bad.err;
  EXPECT_NE(bad.err.find("\"listen\""), std::string::npos) << bad.err;
}

}  // namespace devtools_discord_listen_test
