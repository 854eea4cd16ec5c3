/*
 * Drives `varnell-devtools shell` with scripts of one JSON step a line and checks the lines it
 * prints. A script subscribes windows, sends their requests, feeds in host events and moves
 * through data operations, closing and updates; the shell prints events, answers and a closing
 * summary. Requests are answered in the background, so the tests match answers by step or method
 * and leave time between steps that depend on each other. Values that change from run to run, such
 * as times, are removed or held to bounds. Most tests go through run_shell, which writes the
 * script and parses the output.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/json_lines.h"
#include "support/loopback_https_server.h"
#include "support/minisign_tool.h"
#include "support/paths.h"
#include "support/run_command.h"

namespace {

using nlohmann::json;
using varnell_test::run_devtools;

using varnell_test::json_lines;

// What one run left behind. `lines` is filled only when the exit code is 0, so a test must assert
// the code before it calls back() or indexes; on a failed run `err` is the part to read.
struct ShellRun {
  int exit_code;
  std::vector<json> lines;
  std::string err;
};

// Puts "shell" before the caller's arguments and the script's path after them. The script's
// directory is removed on return, which is fine because the run has ended by then; a test that
// wants to look at data afterwards passes a directory of its own.
ShellRun run_shell(const std::string& script, std::vector<std::string> args) {
  varnell_test::TempDir dir;
  const auto path = dir / "script.jsonl";
  varnell_test::write_file(path, script);
  args.insert(args.begin(), "shell");
  args.insert(args.end(), {"--script", path.string()});
  auto out = run_devtools(args);
  // The output of a failed run is not parsed, as it need not be JSON lines; the test then reports
  // the exit code and the error text instead of a parse error.
  return {out.exit_code, out.exit_code == 0 ? json_lines(out.out) : std::vector<json>{}, out.err};
}

TEST(ShellCommand, WindowWithoutAcksGetsAboutFourFramesASecondTheOtherEveryOne) {
  // Both windows are subscribed from the start, "pane-fast" leaves after 1000 ms and the run quits
  // at 2000. That gives one second with both windows and one with "main" alone.
  const auto run = run_shell(
      "{\"window\":\"main\",\"subscribe\":true,\"ack\":\"none\"}\n"
      "{\"window\":\"pane-fast\",\"subscribe\":true,\"ack\":\"each\"}\n"
      "{\"at_ms\":1000,\"window\":\"pane-fast\",\"gone\":true}\n"
      "{\"at_ms\":2000,\"quit\":true}\n",
      {"--feed", "100", "--max-ms", "5000"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const json& end = run.lines.back();
  ASSERT_EQ(end["devtools"], "end");
  const auto fed = end["fed"].get<std::uint64_t>();
  // Two seconds at 100 a second would feed about 200; the lower bound allows for a slow machine.
  EXPECT_GE(fed, 120U);
  // While "pane-fast" acknowledges, both windows get (nearly) every frame; after it is gone
  // "main" alone paces at about four a second: about four more in the second it is alone,
  // where every frame would be a hundred. The feed starts before the steps, so "main" also
  // has the frames sent before "pane-fast" subscribed, a few on a loaded run.
  const auto fast = end["windows"]["pane-fast"]["frames"].get<std::uint64_t>();
  const auto main = end["windows"]["main"]["frames"].get<std::uint64_t>();
  // At 100 frames a second for one second; a loaded machine feeds fewer in that second, so
  // the bound only has to stand far above the four a second of a window without acks.
  EXPECT_GE(fast, 30U);
  EXPECT_LE(fast, fed);
  // "main" gets what "pane-fast" gets and then a few more. The margin of 10 covers the roughly
  // four frames of its second alone and the few sent before the other subscribed, while an unpaced
  // window would be about 100 ahead.
  EXPECT_GE(main, fast);
  EXPECT_LE(main, fast + 10);
  // Well below the limit of 5000 ms, so it was the quit step and not the time limit that ended the
  // run.
  EXPECT_LT(end["ms"].get<int>(), 3000) << "quit ends the run";
}

TEST(ShellCommand, DiscordListsAndNothingWhileFollowing) {
  // The first message names its clip itself and the second is looked up by its id in the chosen
  // language. What the host sends between the two "following" steps must reach neither Discord nor
  // the window. The "forward" step then passes on a text that breaks off after "d": and so is no
  // valid JSON.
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
    // The broken text also arrives as an event but not as an object, so it has to be sorted out
    // before the lookup of "t".
    if (line.contains("event") && line["event"].is_object() && line["event"]["t"] == "engineer")
      engineer_texts.push_back(line["event"]["d"]["id"]);
  }
  // "radio:open" plays radio/bip_in, outside the language folder, while volta_01 comes from pt-BR.
  // There is no volta_02, which was sent while following.
  EXPECT_EQ(plays, (std::vector<json>{json{"radio/bip_in"}, json{"pt-BR/volta_01"}}));
  EXPECT_EQ(engineer_texts, (std::vector<std::string>{"r", "volta_01"}));
  // Three texts were delivered: "r", "volta_01" and the broken one. The list above holds two,
  // since it takes objects only.
  EXPECT_EQ(run.lines.back()["windows"]["main"]["events"]["engineer"], 3)
      << "the unparsable engineer text is still delivered";
}

TEST(ShellCommand, UpdateQueryAfterTheEngineEnded) {
  // No window subscribes, so no event comes before the answer and it can be expected as the first
  // line.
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
  // An unknown method and a known one from two different windows. Subscribes count as steps too,
  // so the requests are steps 2 and 4.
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
  // Taken by value because the time in "us" is erased before the comparison; it differs on every
  // run, so just its type is checked.
  for (json line : run.lines) {
    if (line.contains("request")) {
      EXPECT_TRUE(line["us"].is_number_integer());
      line.erase("us");
      answers.push_back(line);
    }
    if (line.contains("event") && line["event"]["t"] == "synced") synced.push_back(line["window"]);
  }
  // Requests are answered in the background: each answer's line comes when it is ready.
  std::sort(answers.begin(), answers.end(),
            [](const json& a, const json& b) { return a["step"] < b["step"]; });
  EXPECT_EQ(answers,
            (std::vector<json>{json::parse(R"({"window":"main","step":2,"request":"no_such",
                                         "error":"unknown request: no_such"})"),
                               json::parse(R"({"window":"pane-tools","step":4,
                                         "request":"save_app_settings","answer":null})")}));
  // The save came from "pane-tools", which already has the new settings; just the other window is
  // told.
  EXPECT_EQ(synced, std::vector<json>{"main"});
}

// The backup steps: dialog answers in order (none queued: cancelled), "$token" for the last
// preview's token, the store's clock moved on, and the staging folders in --cache-dir.
TEST(ShellCommand, BackupRequestsWithScriptedDialogsAndTheStoresClock) {
  varnell_test::TempDir dir;
  // The export writes this file and the previews read it back, so the first dialog answer must be
  // used up before the next ones are queued.
  const auto archive = (dir / "out.gt7backup").string();
  const auto cache = dir / "cache";
  // Dialog and clock steps count as well, so the requests are steps 3, 5, 6, 8, 10 and 11.
  // "$token" stands for the last preview's token, hence the 2000 ms between a preview and the step
  // that uses it. One preview is discarded, the other outlives its time: 1800000 ms is 30 minutes
  // on the store's clock, passed without waiting. The last preview has no dialog answer left.
  const auto run = run_shell(
      "{\"window\":\"main\",\"subscribe\":true}\n"
      "{\"at_ms\":200,\"dialog\":\"" +
          archive +
          "\"}\n"
          "{\"window\":\"main\",\"request\":\"backup_export\",\"params\":[false]}\n"
          "{\"at_ms\":5000,\"dialog\":\"" +
          archive +
          "\"}\n"
          "{\"window\":\"main\",\"request\":\"backup_preview\",\"params\":{}}\n"
          "{\"at_ms\":7000,\"window\":\"main\",\"request\":\"backup_discard\","
          "\"params\":{\"token\":\"$token\"}}\n"
          "{\"at_ms\":7200,\"dialog\":\"" +
          archive +
          "\"}\n"
          "{\"window\":\"main\",\"request\":\"backup_preview\",\"params\":[]}\n"
          "{\"at_ms\":9200,\"advance_ms\":1800000}\n"
          "{\"window\":\"main\",\"request\":\"backup_restore\","
          "\"params\":{\"token\":\"$token\",\"options\":{}}}\n"
          "{\"at_ms\":9500,\"window\":\"main\",\"request\":\"backup_preview\",\"params\":{}}\n"
          "{\"at_ms\":9800,\"quit\":true}\n",
      {"--data-dir", (dir / "data").string(), "--cache-dir", cache.string(), "--max-ms", "20000"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::map<std::size_t, json> answers;
  for (const json& line : run.lines)
    if (line.contains("request")) answers[line["step"].get<std::size_t>()] = line;
  ASSERT_EQ(answers.size(), 6u);
  EXPECT_EQ(answers[3]["answer"]["saved"], true) << answers[3].dump();
  ASSERT_TRUE(answers[5]["answer"].contains("token")) << answers[5].dump();
  // Just the length is checked, since the token is new on every run.
  EXPECT_EQ(answers[5]["answer"]["token"].get<std::string>().size(), 36u);
  EXPECT_TRUE(answers[6]["answer"].is_null());
  // Half an hour on, the token no longer counts, and the restore is refused before it changes
  // data.
  EXPECT_EQ(answers[10]["error"], "backup preview expired; choose the file again");
  EXPECT_TRUE(answers[11]["answer"].is_null()) << "no dialog queued: cancelled";
  EXPECT_TRUE(std::filesystem::is_directory(cache));
  // Covers both ends of a preview, the discarded and the expired one: neither may leave its
  // unpacked files behind.
  EXPECT_TRUE(std::filesystem::is_empty(cache)) << "every staging folder is gone";
}

// The lines that are not the engine's own events, without their times.
std::vector<json> shell_lines(const std::vector<json>& lines) {
  std::vector<json> out;
  // A copy of each line, since the times are erased from it.
  for (json line : lines) {
    // Of the events just flush, notice and synced stay; the rest depends on the engine and its
    // timing, and would make an exact comparison of the order impossible.
    if (line.contains("event")) {
      const std::string t = line["event"]["t"];
      if (t != "flush" && t != "notice" && t != "synced") continue;
      line.erase("ms");
    }
    if (line.contains("destroyed")) line.erase("ms");
    if (line.contains("us")) line.erase("us");
    // The closing summary is dropped, so the last line left is the one about the window closing,
    // which the test below relies on.
    if (line.contains("devtools")) continue;
    out.push_back(line);
  }
  return out;
}

TEST(ShellCommand, DataOperationsAndTheCloseHandshake) {
  varnell_test::TempDir data;
  // Two data operations, then three ways to close. The first operation runs through, with a second
  // begin and a request refused meanwhile; the next fails because "pane-analysis" cannot save.
  // "pane-tools" then saves and closes, "pane-analysis" never answers and stays open, and closing
  // "main" ends the program. The "flush" steps set how a window answers later save requests, so
  // they must precede the step they are meant for.
  const auto run = run_shell(
      R"({"window":"main","subscribe":true,"ack":"none"}
{"window":"pane-tools","subscribe":true,"ack":"none"}
{"window":"pane-analysis","subscribe":true,"ack":"none"}
{"at_ms":100,"dataop":"begin"}
{"at_ms":110,"dataop":"begin"}
{"at_ms":1500,"window":"main","request":"list_sessions","params":{}}
{"at_ms":2500,"dataop":"end"}
{"at_ms":3000,"window":"pane-analysis","flush":"fail"}
{"at_ms":3010,"dataop":"begin"}
{"at_ms":4500,"window":"pane-tools","close":true}
{"at_ms":5000,"window":"pane-analysis","flush":"never"}
{"at_ms":5000,"window":"pane-analysis","close":true}
{"at_ms":11500,"window":"main","flush":"ok","after_ms":500}
{"at_ms":11500,"window":"main","close":true}
)",
      // A second and more between the steps: a data operation's begin (the engine's
      // maintenance, three windows' saves) takes a few hundred milliseconds under the
      // sanitizers on a loaded machine; the pane's unanswered close waits its 6 s.
      {"--data-dir", data.path().string(), "--max-ms", "25000"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const json on = json::parse(R"({"t":"notice","d":{"kind":"maintenance","active":true}})");
  const json off = json::parse(R"({"t":"notice","d":{"kind":"maintenance","active":false}})");
  const auto ev = [](const char* window, json event) {
    return json{{"window", window}, {"event", std::move(event)}};
  };
  // Builds the event that asks a window to save. The "pane" member is present only when a pane is
  // being closed by itself; it is left out, not set to false, in the other cases.
  const auto flush = [](int id, bool pane = false) {
    json d{{"requestId", id}};
    if (pane) d["pane"] = true;
    return json{{"t", "flush"}, {"d", d}};
  };
  // What the pane shows when its save is not confirmed: it stays open, so unsaved work is not
  // lost.
  const json save_failed = json::parse(
      R"({"t":"notice","d":{"kind":"error","key":"error.saveBeforeClose","detail":""}})");
  // The order is part of what is tested. Windows hear of the maintenance before they are asked to
  // save, and the operation's answer comes after the last save. In the failed operation
  // "pane-tools" is not asked any more once "pane-analysis" has failed, and the maintenance is
  // called off before the error is reported. On the final close the remaining pane goes before
  // "main", and the shutdown list comes after both.
  const std::vector<json> expected = {
      ev("main", on),
      ev("pane-analysis", on),
      ev("pane-tools", on),
      ev("main", flush(1)),
      ev("pane-analysis", flush(1)),
      ev("pane-tools", flush(2)),
      json::parse(R"({"dataop":"begin","step":4,"answer":null})"),
      json::parse(R"({"window":"main","step":6,"request":"list_sessions",
                      "error":"app data is being updated"})"),
      ev("main", off),
      ev("pane-analysis", off),
      ev("pane-tools", off),
      json::parse(R"({"dataop":"end","step":7,"ended":true})"),
      ev("main", on),
      ev("pane-analysis", on),
      ev("pane-tools", on),
      ev("main", flush(3)),
      ev("pane-analysis", flush(4)),
      ev("main", off),
      ev("pane-analysis", off),
      ev("pane-tools", off),
      json::parse(R"({"dataop":"begin","step":9,"error":"could not save window pane-analysis"})"),
      ev("pane-tools", flush(6, true)),
      json::parse(R"({"window":"pane-tools","destroyed":true})"),
      ev("pane-analysis", flush(7, true)),
      ev("pane-analysis", save_failed),
      ev("main", flush(5)),
      ev("pane-analysis", flush(5)),
      json::parse(R"({"window":"pane-analysis","destroyed":true})"),
      json::parse(R"({"window":"main","destroyed":true})"),
      json::parse(
          R"({"shutdown":["overlay","discord","share_stop","disconnect","engine","frames"]})"),
  };
  auto lines = shell_lines(run.lines);
  // The second begin's refusal comes whenever it is refused, among the first operation's
  // lines: it sends no notice of its own, so the rest stays in order.
  const json refused =
      json::parse(R"({"dataop":"begin","step":5,"error":"a data operation is already running"})");
  // Takes the refusal out wherever it stands and returns how many were removed, so this also
  // proves that it came exactly once.
  EXPECT_EQ(std::erase(lines, refused), 1U);
  ASSERT_FALSE(lines.empty());
  // Held apart from the exact comparison because it contains a measured time.
  const json log = lines.back();
  lines.pop_back();
  EXPECT_EQ(lines, expected);
  const std::string text = log.value("log", "");
  ASSERT_TRUE(text.starts_with("window closing (UI save wait ")) << log;
  // stoi reads the digits after the prefix and stops at the first other character. The wait cannot
  // be under 500 ms, as the script lets "main" confirm its save only after that time.
  const int ms = std::stoi(text.substr(std::string("window closing (UI save wait ").size()));
  EXPECT_GE(ms, 500);
  EXPECT_LT(ms, 3000);
  std::ifstream file(data / "logs" / "gt7.log");
  // The extra parentheses around the first iterator keep this from being read as the declaration
  // of a function.
  const std::string logged((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
  EXPECT_NE(logged.find(text), std::string::npos) << "the line is in the shell's log file";
}

TEST(ShellCommand, RefusalsAndTheirExitCodes) {
  // A null `err` means that just the exit code is checked. Faults in a script or a value exit 1,
  // while an option out of its range, like a feed rate of 0, is a usage error and exits 2.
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
    // Ends the run soon if a case is wrongly accepted, so it shows as a wrong exit code and not as
    // a hang.
    args.insert(args.end(), {"--max-ms", "200"});
    const auto run = run_shell(c.script, args);
    EXPECT_EQ(run.exit_code, c.code) << c.why << ": " << run.err;
    if (c.err) {
      EXPECT_EQ(run.err, c.err) << c.why;
    }
  }
}

TEST(ShellCommand, UpdaterWithoutAnUpdateConfigIsUnavailable) {
  // Without `--update-config` the updater has nowhere to ask. Its status still answers normally,
  // with the reason, while a check is refused.
  const auto run = run_shell(
      "{\"window\":\"main\",\"subscribe\":true,\"ack\":\"none\"}\n"
      "{\"window\":\"main\",\"request\":\"updater_status\",\"params\":{}}\n"
      "{\"window\":\"main\",\"request\":\"updater_check\",\"params\":{}}\n"
      "{\"quit\":true}\n",
      {});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Requests run concurrently: their answers are told apart by method, not by order.
  std::map<std::string, json> answers;
  // Stays null until the first update event, so later ones do not overwrite it.
  json first_update;
  // Answer and error go into the same map: one of the two methods succeeds and the other fails,
  // and each has one or the other.
  for (json line : run.lines) {
    if (line.contains("request"))
      answers[line["request"].get<std::string>()] =
          line.contains("answer") ? line["answer"] : line["error"];
    if (first_update.is_null() && line.contains("event") && line["event"]["t"] == "update")
      first_update = line["event"]["d"];
  }
  ASSERT_EQ(answers.size(), 2U);
  EXPECT_EQ(answers["updater_status"]["phase"], "unsupported");
  EXPECT_EQ(answers["updater_status"]["unsupportedReason"], "development");
  EXPECT_EQ(answers["updater_check"], "Automatic updates are unavailable for this build");
  EXPECT_EQ(first_update, answers["updater_status"])
      << "the main window hears the status when it subscribes";

  varnell_test::TempDir dir;
  const auto config = dir / "update.json";
  // A member the config does not know is refused by name and not ignored, so a misspelled setting
  // cannot go unnoticed. The tool is called directly here because it ends before a script would
  // matter.
  varnell_test::write_file(config, R"({"endpoints":"x"})");
  const auto refused = run_devtools({"shell", "--update-config", config.string()});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("error: invalid update config: unknown field `endpoints`"),
            std::string::npos)
      << refused.err;
}

// The whole road of an offered release through the router: the check, the download with its
// progress, the windows' save, the installer started with the verified package.
TEST(ShellCommand, AnUpdateConfigReachesTheInstaller) {
  // Serves both the update feed and the package on the local machine; its certificate is accepted
  // through the "caFile" of the config below.
  varnell_test::LoopbackHttpsServer server;
  const varnell_test::MinisignKeyPair keys;
  std::string package(300'000, '\0');
  // A pattern instead of equal bytes, so a lost or swapped piece changes the content. It repeats
  // every 256 bytes, which does not divide the piece size of 10000, so neighbouring pieces differ.
  for (std::size_t i = 0; i < package.size(); ++i) package[i] = static_cast<char>(i * 7);
  const std::string path = "/api/downloads/v0.8.1/Varnell_0.8.1_x64-setup.exe";
  // 300000 bytes in pieces of 10000 make 30 pieces, each 15 ms apart. An instant download would
  // give no chance to see progress.
  varnell_test::HttpsReply slow(200, package);
  slow.piece_bytes = 10'000;
  slow.piece_delay_ms = 15;  // about 450 ms: a few progress reports
  server.route(path, slow);
  // The path is what the endpoint's placeholders below must turn into for this system and the
  // running version 0.7.0. The signature is made over the package for version 0.8.1, the same
  // version the reply offers.
  server.route("/api/updates/beta/linux/x86_64/0.7.0",
               varnell_test::HttpsReply(200, json{{"version", "0.8.1"},
                                                  {"notes", nullptr},
                                                  {"url", server.url(path)},
                                                  {"signature", keys.signature(package, "0.8.1")}}
                                                 .dump()));

  varnell_test::TempDir dir;
  const auto received = dir / "received";
  const auto installer = dir / "installer.sh";
  // Copies under another name first and renames at the end. The file "received" therefore appears
  // only when it is whole, and the wait at the end of the test can rely on its existence alone.
  varnell_test::write_file(installer, "#!/bin/sh\ncp \"$1\" '" + received.string() +
                                          ".part' && mv '" + received.string() + ".part' '" +
                                          received.string() + "'\n");
  ::chmod(installer.c_str(), 0755);
  const auto config = dir / "update.json";
  // The test's own key, host, certificate and installer take the place of real ones, so the whole
  // road runs without leaving the machine.
  varnell_test::write_file(
      config,
      json{{"endpoint", server.url("/api/updates/beta/{{target}}/{{arch}}/{{current_version}}")},
           {"publicKey", keys.public_key()},
           {"makerHost", server.host()},
           {"installer", installer.string()},
           {"caFile", server.ca_file().string()}}
          .dump());
  // The quit at 5000 leaves about four seconds for the download, the save of the window and the
  // start of the installer. The updater may end the run earlier by itself.
  const auto run = run_shell(
      "{\"window\":\"main\",\"subscribe\":true,\"ack\":\"none\"}\n"
      "{\"window\":\"main\",\"request\":\"updater_check\",\"params\":{}}\n"
      // Requests run concurrently: the apply waits for the check's answer.
      "{\"at_ms\":1000,\"window\":\"main\",\"request\":\"updater_apply\",\"params\":{}}\n"
      "{\"at_ms\":5000,\"quit\":true}\n",
      {"--update-config", config.string(), "--data-dir", (dir / "data").string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;

  std::map<std::string, json> answers;
  std::vector<json> updates;
  std::vector<std::int64_t> downloading_ms;
  bool exited = false, maintenance = false;
  // Taken by value because looking up a missing "error" by key adds a null member to the line,
  // which a const line would not allow.
  for (json line : run.lines) {
    if (line.contains("request"))
      answers[line["request"].get<std::string>()] = line.value("answer", line["error"]);
    if (line == json{{"updater", "exit"}, {"code", 0}}) exited = true;
    if (!line.contains("event")) continue;
    const json& event = line["event"];
    if (event["t"] == "notice" && event["d"].value("kind", "") == "maintenance") maintenance = true;
    if (event["t"] != "update") continue;
    updates.push_back(event["d"]);
    // The first report of the phase, with 0 bytes, marks its start and not progress, so it is left
    // out of the spacing check.
    if (event["d"]["phase"] == "downloading" && event["d"]["downloadedBytes"] != 0)
      downloading_ms.push_back(line["ms"].get<std::int64_t>());
  }
  ASSERT_EQ(answers.size(), 2U);
  EXPECT_EQ(answers["updater_check"]["phase"], "available");
  EXPECT_EQ(answers["updater_check"]["available"]["version"], "0.8.1");
  // The apply answers as soon as the download has begun; the later phases are told through events
  // alone.
  EXPECT_EQ(answers["updater_apply"]["phase"], "downloading");
  EXPECT_GE(downloading_ms.size(), 2U) << "a download of about 450 ms reports its progress";
  for (std::size_t i = 1; i < downloading_ms.size(); ++i)
    EXPECT_GE(downloading_ms[i] - downloading_ms[i - 1], 100) << "progress at most every 100 ms";
  std::vector<std::string> phases;
  // Joins neighbouring reports of the same phase into one, so many progress events count as a
  // single "downloading". A phase that came back later would be listed again and fail the
  // comparison.
  for (const json& u : updates)
    if (phases.empty() || phases.back() != u["phase"]) phases.push_back(u["phase"]);
  EXPECT_EQ(phases, (std::vector<std::string>{"idle", "checking", "available", "downloading",
                                              "preparing", "installing"}));
  // Once the update is being prepared, the counts must stand at the full size: the download has to
  // be complete before windows are asked to save.
  const auto preparing = std::find_if(updates.begin(), updates.end(),
                                      [](const json& u) { return u["phase"] == "preparing"; });
  ASSERT_NE(preparing, updates.end());
  EXPECT_EQ((*preparing)["downloadedBytes"], package.size());
  EXPECT_EQ((*preparing)["totalBytes"], package.size());
  EXPECT_TRUE(maintenance) << "the maintenance notice";
  EXPECT_TRUE(exited) << "the program would end for the installer";
  // The installer runs in a session of its own; it may still be copying.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls for up to 10 seconds and goes on as soon as the file is there; if it never comes, the
  // assertion after the loop reports it.
  while (!std::filesystem::exists(received) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(received));
  EXPECT_EQ(varnell_test::read_file(received), package) << "the installer got the signed bytes";
}

}  // namespace

namespace {

// The game overlay over the tool's in-memory windows: the defaults register, edit mode builds
// the window and shows it, a show without a boolean hides, and "main" gets one "overlay"
// event a change.
TEST(ShellCommand, TheGameOverlayAnswersItsRequestsAndSendsOneEventAChange) {
  // Requests run in the background, so the steps lie 100 ms apart to keep their order.
  // "overlay_show" gets no boolean on purpose, and "overlay_state" comes last to read what the
  // others left.
  const auto run = run_shell(
      "{\"window\":\"main\",\"subscribe\":true,\"ack\":\"none\"}\n"
      "{\"at_ms\":50,\"window\":\"main\",\"request\":\"overlay_shortcuts\","
      "\"params\":{\"toggle\":\"Ctrl+Shift+O\",\"edit\":\"Ctrl+Shift+E\"}}\n"
      "{\"at_ms\":150,\"window\":\"main\",\"request\":\"overlay_edit\","
      "\"params\":{\"editing\":true}}\n"
      "{\"at_ms\":250,\"window\":\"main\",\"request\":\"overlay_show\",\"params\":{}}\n"
      "{\"at_ms\":350,\"window\":\"main\",\"request\":\"overlay_state\",\"params\":{}}\n"
      "{\"at_ms\":450,\"quit\":true}\n",
      {"--max-ms", "8000"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::map<std::string, json> answers;
  std::vector<json> events;
  bool opened = false;
  for (const json& line : run.lines) {
    if (line.contains("request")) answers[line["request"]] = line["answer"];
    if (line.contains("event") && line["event"]["t"] == "overlay") events.push_back(line["event"]);
    // The overlay is a window of its own, "overlay-game"; the empty default skips lines that name
    // no window.
    if (line.value("window", "") == "overlay-game" && line.contains("opened")) opened = true;
  }
  EXPECT_EQ(answers["overlay_shortcuts"], json::parse(R"({"failed":[]})"));
  EXPECT_EQ(answers["overlay_edit"], json::parse(R"({"editing":true,"shown":true})"));
  // Hiding also ends the edit mode that the step before switched on.
  EXPECT_EQ(answers["overlay_show"], json::parse(R"({"editing":false,"shown":false})"));
  EXPECT_EQ(answers["overlay_state"], json::parse(R"({"editing":false,"shown":false})"));
  EXPECT_TRUE(opened);
  // Four requests but two events: registering the shortcuts and asking for the state change
  // nothing, so "main" is not told.
  EXPECT_EQ(events, (std::vector<json>{
                        json::parse(R"({"t":"overlay","d":{"editing":true,"shown":true}})"),
                        json::parse(R"({"t":"overlay","d":{"editing":false,"shown":false}})")}));
}

}  // namespace
