#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/json_lines.h"
#include "support/paths.h"
#include "support/run_command.h"

namespace {

using nlohmann::json;
using varnell_test::run_devtools;

using varnell_test::json_lines;

struct ShellRun {
  int exit_code;
  std::vector<json> lines;
  std::string err;
};

ShellRun run_shell(const std::string& script, std::vector<std::string> args) {
  varnell_test::TempDir dir;
  const auto path = dir / "script.jsonl";
  varnell_test::write_file(path, script);
  args.insert(args.begin(), "shell");
  args.insert(args.end(), {"--script", path.string()});
  auto out = run_devtools(args);
  return {out.exit_code, out.exit_code == 0 ? json_lines(out.out) : std::vector<json>{}, out.err};
}

TEST(ShellCommand, WindowWithoutAcksGetsAboutFourFramesASecondTheOtherEveryOne) {
  const auto run = run_shell(
      "{\"window\":\"main\",\"subscribe\":true,\"ack\":\"none\"}\n"
      "{\"window\":\"pane-fast\",\"subscribe\":true,\"ack\":\"each\"}\n"
      "{\"at_ms\":1000,\"window\":\"pane-fast\",\"gone\":true}\n"
      "{\"at_ms\":1500,\"quit\":true}\n",
      {"--feed", "100", "--max-ms", "5000"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const json& end = run.lines.back();
  ASSERT_EQ(end["devtools"], "end");
  const auto fed = end["fed"].get<std::uint64_t>();
  EXPECT_GE(fed, 120U);
  // While "pane-fast" acknowledges, both windows get (nearly) every frame; after it is gone
  // "main" alone paces at about four a second.
  const auto fast = end["windows"]["pane-fast"]["frames"].get<std::uint64_t>();
  const auto main = end["windows"]["main"]["frames"].get<std::uint64_t>();
  // At 100 frames a second for one second; a loaded machine feeds fewer in that second, so
  // the bound only has to stand far above the four a second of a window without acks.
  EXPECT_GE(fast, 30U);
  EXPECT_LE(fast, fed);
  EXPECT_GE(main, fast);
  EXPECT_LE(main, fast + 4);
  EXPECT_LT(end["ms"].get<int>(), 3000) << "quit ends the run";
}

TEST(ShellCommand, DiscordListsAndNothingWhileFollowing) {
  const auto run = run_shell(
      "{\"window\":\"main\",\"subscribe\":true}\n"
      "{\"discord\":\"start\",\"lang\":\"pt-BR\"}\n"
      "{\"host\":\"engineer\",\"d\":{\"id\":\"r\",\"clips\":[\"radio:open\"]}}\n"
      "{\"host\":\"engineer\",\"d\":{\"id\":\"volta_01\"}}\n"
      "{\"following\":true}\n"
      "{\"host\":\"engineer\",\"d\":{\"id\":\"volta_02\"}}\n"
      "{\"host\":\"frame\",\"d\":{\"seq\":99}}\n"
      "{\"following\":false}\n"
      "{\"forward\":\"{\\\"t\\\":\\\"engineer\\\",\\\"d\\\":\"}\n"
      "{\"quit\":true}\n",
      {});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::vector<json> plays;
  std::vector<std::string> engineer_texts;
  for (const json& line : run.lines) {
    if (line.contains("discord")) plays.push_back(line["discord"]);
    if (line.contains("event") && line["event"].is_object() && line["event"]["t"] == "engineer")
      engineer_texts.push_back(line["event"]["d"]["id"]);
  }
  EXPECT_EQ(plays, (std::vector<json>{json{"radio/bip_in"}, json{"pt-BR/volta_01"}}));
  EXPECT_EQ(engineer_texts, (std::vector<std::string>{"r", "volta_01"}));
  EXPECT_EQ(run.lines.back()["windows"]["main"]["events"]["engineer"], 3)
      << "the unparsable engineer text is still delivered";
}

TEST(ShellCommand, UpdateQueryAfterTheEngineEnded) {
  const auto run =
      run_shell("{\"engine\":\"end\"}\n{\"update_query\":true}\n{\"quit\":true}\n", {});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  ASSERT_GE(run.lines.size(), 2U);
  EXPECT_EQ(
      run.lines[0],
      json::parse(R"({"update_query":true,"answer":{"error":"sending on a closed channel"}})"));
}

TEST(ShellCommand, RequestsGoThroughTheRouter) {
  varnell_test::TempDir data;
  const auto run = run_shell(
      "{\"window\":\"main\",\"subscribe\":true}\n"
      "{\"window\":\"main\",\"request\":\"no_such\",\"params\":{}}\n"
      "{\"window\":\"pane-tools\",\"subscribe\":true}\n"
      "{\"window\":\"pane-tools\",\"request\":\"save_app_settings\","
      "\"params\":{\"json\":\"{}\",\"origin\":\"o\"}}\n"
      "{\"quit\":true}\n",
      {"--data-dir", data.path().string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::vector<json> answers;
  std::vector<json> synced;
  for (json line : run.lines) {
    if (line.contains("request")) {
      EXPECT_TRUE(line["us"].is_number_integer());
      line.erase("us");
      answers.push_back(line);
    }
    if (line.contains("event") && line["event"]["t"] == "synced") synced.push_back(line["window"]);
  }
  EXPECT_EQ(answers,
            (std::vector<json>{json::parse(R"({"window":"main","step":2,"request":"no_such",
                                         "error":"unknown request: no_such"})"),
                               json::parse(R"({"window":"pane-tools","step":4,
                                         "request":"save_app_settings","answer":null})")}));
  EXPECT_EQ(synced, std::vector<json>{"main"});
}

TEST(ShellCommand, RefusalsAndTheirExitCodes) {
  const struct {
    const char* why;
    std::string script;
    std::vector<std::string> args;
    int code;
    const char* err;
  } cases[] = {
      {"a window label that is no text",
       "{\"window\":1,\"subscribe\":true}\n",
       {},
       1,
       "error: script line 1: \"window\" must be a text\n"},
      {"an unknown member",
       "\n{\"window\":\"main\",\"subscribe\":true,\"x\":1}\n",
       {},
       1,
       "error: script line 2: unknown member \"x\"\n"},
      {"an ack of the wrong kind",
       "{\"window\":\"main\",\"subscribe\":true,\"ack\":-1}\n",
       {},
       1,
       "error: script line 1: \"ack\" must be \"each\", \"none\" or a whole number of ms\n"},
      {"an unknown host operation", "{\"host\":\"frames\",\"d\":{}}\n", {}, 1, nullptr},
      {"an unknown demo game", "", {"--start-demo", "nosuch"}, 1, nullptr},
      {"a feed rate out of range", "", {"--feed", "0"}, 2, nullptr},
      {"a relative data directory",
       "",
       {"--data-dir", "rel"},
       1,
       "error: data directory must be an absolute path\n"},
  };
  for (const auto& c : cases) {
    auto args = c.args;
    args.insert(args.end(), {"--max-ms", "200"});
    const auto run = run_shell(c.script, args);
    EXPECT_EQ(run.exit_code, c.code) << c.why << ": " << run.err;
    if (c.err) {
      EXPECT_EQ(run.err, c.err) << c.why;
    }
  }
}

TEST(ShellCommand, UpdaterWithoutAnUpdateConfigIsUnavailable) {
  const auto run = run_shell(
      "{\"window\":\"main\",\"subscribe\":true,\"ack\":\"none\"}\n"
      "{\"window\":\"main\",\"request\":\"updater_status\",\"params\":{}}\n"
      "{\"window\":\"main\",\"request\":\"updater_check\",\"params\":{}}\n"
      "{\"quit\":true}\n",
      {});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::vector<json> answers;
  json first_update;
  for (json line : run.lines) {
    if (line.contains("request"))
      answers.push_back(line.contains("answer") ? line["answer"] : line["error"]);
    if (first_update.is_null() && line.contains("event") && line["event"]["t"] == "update")
      first_update = line["event"]["d"];
  }
  ASSERT_EQ(answers.size(), 2U);
  EXPECT_EQ(answers[0]["phase"], "unsupported");
  EXPECT_EQ(answers[0]["unsupportedReason"], "development");
  EXPECT_EQ(answers[1], "Automatic updates are unavailable for this build");
  EXPECT_EQ(first_update, answers[0]) << "the main window hears the status when it subscribes";

  varnell_test::TempDir dir;
  const auto config = dir / "update.json";
  varnell_test::write_file(config, R"({"endpoints":"x"})");
  const auto refused = run_devtools({"shell", "--update-config", config.string()});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("error: invalid update config: unknown field `endpoints`"),
            std::string::npos)
      << refused.err;
}

}  // namespace
