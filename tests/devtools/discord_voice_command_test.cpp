#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "devtools/discord_fake_process.h"
#include "support/json_lines.h"
#include "support/paths.h"
#include "support/run_command.h"

// The voice steps of `varnell-devtools discord` against `discord-fake` on loopback.
// Named, not anonymous: the tests of this folder are built in batches.
namespace devtools_discord_voice_test {

using nlohmann::json;
using varnell_test::FakeProcess;
using varnell_test::json_lines;
using varnell_test::read_all;
using varnell_test::run_devtools;

std::filesystem::path scenario_file(const std::string& name) {
  return varnell_test::source_dir() / "tests" / "discord" / "scenarios" / name;
}

// The embedded test clip's bytes; empty in a build that embeds no clips.
std::string embedded_volta() {
  const auto cat = run_devtools({"assets", "cat", "/voice/en/volta_01.mp3"});
  return cat.exit_code == 0 ? cat.out : std::string();
}

// {"test":NAME} reports the bot's voice test: first without a bot, then in the owner's
// channel over the embedded clips and over a --clips folder, whose name rule is the embedded
// one's; each report is also the log's "discord test" line.
TEST(DevtoolsDiscordVoice, TestStepReportsEachStepOverEitherClipSource) {
  varnell_test::TempDir dir;
  varnell_test::write_file(dir / "T", "Qx" + std::string(57, 'q'));
  FakeProcess fake(dir.path(), read_all(scenario_file("follow.json")));
  const std::string volta = embedded_volta();
  std::filesystem::create_directories(dir / "clips" / "en");
  varnell_test::write_file(dir / "clips" / "en" / "short.mp3", std::string(1234, 'x'));
  varnell_test::write_file(dir / "outside.mp3", std::string(99, 'x'));
  const std::string wait = "{\"start\":true}\n{\"waitState\":\"inVoice\",\"timeoutMs\":5000}\n";
  varnell_test::write_file(dir / "C", "{\"test\":\"en/volta_01\"}\n" + wait +
                                          "{\"test\":\"en/volta_01\"}\n{\"stop\":true}\n");
  varnell_test::write_file(dir / "F", wait +
                                          "{\"test\":\"en/short\"}\n{\"test\":\"../outside\"}\n"
                                          "{\"test\":\"en/volta_01\"}\n{\"play\":\"en/short\"}\n"
                                          "{\"sleepMs\":300}\n{\"stop\":true}\n");
  const std::vector<std::string> common = {
      "discord",           "--endpoints",        (dir / "R" / "endpoints.json").string(),
      "--token-file",      (dir / "T").string(), "--data-dir",
      (dir / "D").string()};

  auto embedded_args = common;
  embedded_args.insert(embedded_args.end(), {"--script", (dir / "C").string()});
  const auto embedded = run_devtools(embedded_args);
  ASSERT_EQ(embedded.exit_code, 0) << embedded.err;
  const auto lines = json_lines(embedded.out);
  ASSERT_EQ(lines.size(), 6U) << embedded.out;
  EXPECT_EQ(lines[0].dump(), R"({"test":{"ok":false,"step":"notRunning"}})");
  ASSERT_EQ(lines[2]["waitState"]["reached"], true) << embedded.out;
  const json& report = lines[3]["test"];
  if (volta.empty()) {
    EXPECT_EQ(report.dump(), R"({"ok":false,"step":"clipMissing"})");
  } else {
    EXPECT_EQ(report["clipBytes"], volta.size()) << report;
    EXPECT_EQ(report["ready"], "Playable") << report;
    EXPECT_EQ(report["volume"], 1.0) << report;
    EXPECT_TRUE(report["step"] == "playing" || report["step"] == "notPlaying") << report;
  }

  auto folder_args = common;
  folder_args.insert(folder_args.end(),
                     {"--clips", (dir / "clips").string(), "--script", (dir / "F").string()});
  const auto folder = run_devtools(folder_args);
  ASSERT_EQ(folder.exit_code, 0) << folder.err;
  const auto from_folder = json_lines(folder.out);
  ASSERT_EQ(from_folder.size(), 9U) << folder.out;
  // Bytes that are not mp3: the track fails at once and is gone when its state is asked.
  json gone = from_folder[2]["test"];
  EXPECT_TRUE(gone["connected"].is_boolean()) << gone;
  gone.erase("connected");
  EXPECT_EQ(gone.dump(),
            R"({"clipBytes":1234,"error":"failed to operate on track (handle): track ended",)"
            R"("ok":false,"step":"trackGone"})");
  EXPECT_EQ(from_folder[3].dump(), R"({"test":{"ok":false,"step":"clipMissing"}})")
      << "\"..\" never leaves the folder";
  EXPECT_EQ(from_folder[4].dump(), R"({"test":{"ok":false,"step":"clipMissing"}})")
      << "the folder replaces the embedded clips";

  const std::string log = read_all(dir / "D" / "logs" / "gt7.log");
  EXPECT_NE(log.find("discord test en/volta_01: " + lines[3]["test"].dump()), std::string::npos)
      << log;
  EXPECT_NE(log.find("discord test ../outside: {\"ok\":false,\"step\":\"clipMissing\"}"),
            std::string::npos)
      << log;
  // One failure logged, the play's: the test's track has no error logger.
  const std::string failed = "discord: clip en/short failed: Errored(";
  const auto first = log.find(failed);
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find(failed, first + 1), std::string::npos) << log;
}

TEST(DevtoolsDiscordVoice, RefusesABadTestLineAndAMissingClipsFolder) {
  varnell_test::TempDir dir;
  varnell_test::write_file(dir / "C", "{\"test\":7}\n");
  const auto bad_line = run_devtools(
      {"discord", "--tap", "--data-dir", (dir / "D").string(), "--script", (dir / "C").string()});
  EXPECT_EQ(bad_line.exit_code, 1);
  EXPECT_EQ(bad_line.out, "");
  EXPECT_EQ(bad_line.err.rfind("error: script line 1: expected one of", 0), 0U) << bad_line.err;

  varnell_test::write_file(dir / "C", "{\"status\":true}\n");
  const std::string missing = (dir / "none").string();
  const auto no_folder = run_devtools({"discord", "--tap", "--clips", missing, "--data-dir",
                                       (dir / "D").string(), "--script", (dir / "C").string()});
  EXPECT_EQ(no_folder.exit_code, 1);
  EXPECT_EQ(no_folder.out, "");
  EXPECT_EQ(no_folder.err, "error: no folder " + missing + "\n");
}

}  // namespace devtools_discord_voice_test
