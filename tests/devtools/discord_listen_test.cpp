/*
 * Runs the devtools command as a child process on small JSON scripts and checks the JSON lines it
 * prints. The first test starts a fake server per scenario, lets the command listen against it,
 * then sorts the output into utterances and step answers and checks each group. The second needs
 * no fake: it uses `--tap` to check how the listen step is answered and how a wrong value is
 * refused.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "devtools/discord_fake_process.h"
#include "support/json_lines.h"
#include "support/paths.h"
#include "support/run_command.h"

// `varnell-devtools discord`'s {"listen":true} against `discord-fake`'s simulated members on
// loopback: what the owner says in the bot's channel comes out as utterance lines.
// Named, not anonymous: the tests of this folder are built in batches.
namespace devtools_discord_listen_test {

using nlohmann::json;
using varnell_test::FakeProcess;
using varnell_test::json_lines;
using varnell_test::read_all;
using varnell_test::run_devtools;

TEST(DevtoolsDiscordListen, PrintsEachUtteranceOfTheOwnerWithItsPeak) {
  const auto scenarios = varnell_test::source_dir() / "tests" / "discord" / "scenarios";
  const struct {
    const char* scenario;
    int utterances;
    const char* channel;  // where the bot is at the end
    const char* why;
  } cases[] = {
      {"speak.json", 1, "Pit \u203A Radio", "the owner's 300 Hz over another member's 1 kHz"},
      {"others-only.json", 0, "Pit \u203A Radio", "another member alone"},
      {"speak-move.json", 1, "Pit \u203A Radio 2",
       "the owner moves within the server, then speaks"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    varnell_test::TempDir dir;
    // Written before the fake starts, because its constructor launches the child with this path;
    // the command under test later gets the same file.
    varnell_test::write_file(dir / "T", "Qx" + std::string(57, 'q'));
    FakeProcess fake(dir.path(), read_all(scenarios / c.scenario));
    // The order matters: listening starts once the bot is in voice, the sleep leaves 7 s for
    // utterances to arrive, and status is asked before stop so that it still reports the channel.
    varnell_test::write_file(dir / "C",
                             "{\"start\":true}\n{\"waitState\":\"inVoice\",\"timeoutMs\":5000}\n"
                             "{\"listen\":true}\n{\"sleepMs\":7000}\n{\"status\":true}\n"
                             "{\"stop\":true}\n");
    const auto run =
        run_devtools({"discord", "--endpoints", (dir / "R" / "endpoints.json").string(),
                      "--token-file", (dir / "T").string(), "--data-dir", (dir / "D").string(),
                      "--script", (dir / "C").string()});
    // A failed ASSERT leaves the whole test, so later cases are skipped; the destructors still end
    // the fake before its directory goes.
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto lines = json_lines(run.out);
    std::vector<json> utterances;
    std::vector<std::string> steps;
    // Utterance lines may fall between any two step answers, so they are taken out first and the
    // order of the rest can be compared exactly.
    for (const auto& line : lines) {
      if (line.contains("utterance")) {
        utterances.push_back(line["utterance"]);
      } else {
        steps.push_back(line.begin().key());
      }
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"start", "waitState", "listen", "sleepMs", "status",
                                               "stop", "devtools"}))
        << run.out;
    ASSERT_EQ(static_cast<int>(utterances.size()), c.utterances) << run.out;
    for (const auto& utterance : utterances) {
      EXPECT_GE(utterance["peakHz"].get<double>(), 290.0) << utterance;
      EXPECT_LE(utterance["peakHz"].get<double>(), 310.0) << utterance;
      // The bounds are 16,000 samples give or take 640, or 4 %.
      EXPECT_GE(utterance["samples"].get<int>(), 15'360) << utterance;
      EXPECT_LE(utterance["samples"].get<int>(), 16'640) << utterance;
    }
    for (const auto& line : lines) {
      if (line.contains("status")) {
        EXPECT_EQ(line["status"]["channel"], c.channel) << run.out;
      }
    }
    // `stop` gives -1 for a child killed by a signal, so 0 means the fake exited by itself after
    // SIGTERM.
    EXPECT_EQ(fake.stop(), 0);
  }
}

TEST(DevtoolsDiscordListen, TheStepIsAnsweredAndOnlyTrueTaken) {
  varnell_test::TempDir dir;
  varnell_test::write_file(dir / "C", "{\"listen\":true}\n");
  const auto run = run_devtools(
      {"discord", "--tap", "--data-dir", (dir / "D").string(), "--script", (dir / "C").string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto lines = json_lines(run.out);
  // The third line is only counted.
  ASSERT_EQ(lines.size(), 3U) << run.out;
  EXPECT_EQ(lines[0].dump(), R"({"listen":true})");
  EXPECT_EQ(lines[1].dump(), R"({"plays":[]})");

  varnell_test::write_file(dir / "B", "{\"listen\":1}\n");
  const auto bad = run_devtools(
      {"discord", "--tap", "--data-dir", (dir / "D").string(), "--script", (dir / "B").string()});
  EXPECT_EQ(bad.exit_code, 1);
  // `rfind` from position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(bad.err.rfind("error: script line 1: expected one of", 0), 0U) << bad.err;
  EXPECT_NE(bad.err.find("\"listen\""), std::string::npos) << bad.err;
}

}  // namespace devtools_discord_listen_test
