/*
 * Runs the tool's engine command for a bounded stretch of engine time and checks the JSON lines it
 * prints. Lines with a "t" member are the engine's events, with their data under "d"; lines with a
 * "devtools" member come from the tool itself, such as script answers and the closing "end" line.
 * Small helpers reduce a run to its kinds or to the data of one kind, keeping the printed order,
 * which many checks depend on. Apart from the real-clock test, exact engine times can be expected
 * because the runs do not ask for the real clock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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

// The result runs parallel to the lines, so an index found in one is valid in the other.
// {"t":"status"} becomes "status" and {"devtools":"end"} becomes "devtools:end"; the prefix keeps
// the tool's lines from being counted as events.
std::vector<std::string> kinds_of(const std::vector<json>& lines) {
  std::vector<std::string> kinds;
  for (const json& l : lines)
    kinds.push_back(l.contains("t") ? l["t"].get<std::string>()
                                    : "devtools:" + l["devtools"].get<std::string>());
  return kinds;
}

std::size_t count(const std::vector<std::string>& kinds, const std::string& kind) {
  return static_cast<std::size_t>(std::count(kinds.begin(), kinds.end(), kind));
}

// Order matters: this is compared with six consecutive kinds, both at the start of a run and after
// a requestSnapshot.
const std::vector<std::string> kSnapshot = {"status", "session", "tracks",
                                            "meta",   "frame",   "standings"};

TEST(DevtoolsEngine, AnIdleEngineSnapshotsThenTicksItsStatus) {
  const auto result = run_devtools({"engine", "--max-ms", "1000"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto lines = json_lines(result.out);
  const auto kinds = kinds_of(lines);
  // Six snapshot lines and at least the end line; it must be asserted before begin() + 6 is
  // formed.
  ASSERT_GE(kinds.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(kinds.begin(), kinds.begin() + 6), kSnapshot);
  const json& status = lines[0]["d"];
  EXPECT_EQ(status.size(), 24u);
  EXPECT_EQ(status["source"], "none");
  EXPECT_EQ(status["state"], "DISCONNECTED");
  EXPECT_EQ(status["recording"], false);
  EXPECT_TRUE(status["replay"].is_null());
  EXPECT_EQ(status["game"], "gt7");
  EXPECT_EQ(lines[4]["d"]["seq"], 1);
  EXPECT_EQ(lines[4]["d"]["cap"], 0);
  EXPECT_EQ(lines[4]["d"]["v"].size(), 258u);
  EXPECT_EQ(count(kinds, "status"), 4u) << "0, 300, 600 and 900 ms";
  EXPECT_EQ(count(kinds, "frame"), 4u) << "the snapshot's, then one before each status tick";
  const json& end = lines.back();
  // The end line does not count itself, hence size() - 1. Comparing json objects ignores the order
  // of members, which is why the printed text is checked separately afterwards.
  EXPECT_EQ(end, (json{{"devtools", "end"},
                       {"reason", "max-ms"},
                       {"engineMs", 1000},
                       {"events", lines.size() - 1},
                       {"frames", 4},
                       {"laps", 0}}));
  // The line as printed: the members in this order.
  EXPECT_TRUE(result.out.ends_with(R"({"devtools":"end","reason":"max-ms","engineMs":1000,)"
                                   R"("events":)" +
                                   std::to_string(lines.size() - 1) +
                                   R"(,"frames":4,"laps":0})"
                                   "\n"));
}

TEST(DevtoolsEngine, NoFramesPrintedWithFrameEveryZero) {
  const auto result = run_devtools({"engine", "--max-ms", "1730", "--frame-every", "0"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto kinds = kinds_of(json_lines(result.out));
  // Status ticks come every 300 ms from 0: 0, 300, 600, 900, 1200 and 1500 fit in 1730 ms, while
  // 1800 does not.
  EXPECT_EQ(count(kinds, "status"), 6u);
  EXPECT_EQ(count(kinds, "frame"), 0u);
  EXPECT_EQ(json_lines(result.out).back()["frames"], 6) << "counted, not printed";
}

TEST(DevtoolsEngine, ScriptStepsPrintBeforeTheirEffect) {
  varnell_test::TempDir dir;
  const auto script = dir / "script.jsonl";
  varnell_test::write_file(script,
                           "# a snapshot, a bad command, two requests, a held engine\n"
                           "\n"
                           R"({"at_ms":100,"cmd":{"type":"requestSnapshot"}})"
                           "\n"
                           R"({"at_ms":200,"cmd":{"type":"nope"}})"
                           "\n"
                           R"({"request":"no_such_method","params":{}})"
                           "\n"
                           R"({"at_ms":300,"internal":"leaveMaintenance"})"
                           "\n"
                           R"({"hold_ms":40})"
                           "\n"
                           R"({"at_ms":690,"quit":true})"
                           "\n");
  const auto result = run_devtools({"engine", "--script", script.string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto lines = json_lines(result.out);
  const auto kinds = kinds_of(lines);
  // The first command's line, then the snapshot it asked for.
  const auto command = std::find(kinds.begin(), kinds.end(), "devtools:command");
  // Without this the index arithmetic and the range below would start from end().
  ASSERT_NE(command, kinds.end());
  EXPECT_EQ(lines[command - kinds.begin()],
            (json{{"devtools", "command"}, {"line", 3}, {"answer", nullptr}}));
  EXPECT_EQ(std::vector<std::string>(command + 1, command + 7), kSnapshot);
  // The checks in the loop run only if their line was printed, so these flags make a missing line
  // fail the test.
  bool saw_error = false, saw_unknown = false, saw_hold = false, saw_quit = false;
  for (const json& l : lines) {
    if (l.value("devtools", "") == "command" && l["line"] == 4) {
      saw_error = true;
      EXPECT_TRUE(l["error"].get<std::string>().starts_with("invalid command: unknown variant"));
    }
    if (l.value("devtools", "") == "request") {
      saw_unknown = true;
      EXPECT_EQ(l, (json{{"devtools", "request"},
                         {"line", 5},
                         {"method", "no_such_method"},
                         {"unknown", true}}));
    }
    if (l.value("devtools", "") == "hold")
      saw_hold = l == json{{"devtools", "hold"}, {"line", 7}, {"ms", 40}};
    if (l.value("devtools", "") == "quit") saw_quit = l["line"] == 8;
  }
  EXPECT_TRUE(saw_error && saw_unknown && saw_hold && saw_quit);
  EXPECT_EQ(lines.back()["reason"], "quit");
  // The run has no --max-ms; it ends at the quit step's own time, and the 40 ms hold does not push
  // that back.
  EXPECT_EQ(lines.back()["engineMs"], 690);
}

// The fault this pins: a script's shutdown left the tool waiting for an engine that had
// ended, with neither the step's reply nor the end line.
TEST(DevtoolsEngine, ShutdownRepliesOnceTheEngineHasEndedThenEnds) {
  varnell_test::TempDir dir;
  const auto script = dir / "script.jsonl";
  // The quit at 900 is there to be left unreached: the run must end at 400 with the reason
  // "shutdown", not "quit".
  varnell_test::write_file(script, R"({"at_ms":400,"internal":"shutdown"})"
                                   "\n"
                                   R"({"at_ms":900,"quit":true})"
                                   "\n");
  const auto result = run_devtools({"engine", "--demo", "gt7", "--script", script.string(),
                                    "--frame-every", "0", "--data-dir", dir.path().string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto lines = json_lines(result.out);
  // The checks below index back from the end as far as size() - 3, which would wrap around on a
  // shorter list.
  ASSERT_GE(lines.size(), 3u);
  const auto internal =
      std::find(lines.begin(), lines.end(),
                json{{"devtools", "internal"}, {"line", 1}, {"name", "shutdown"}});
  // Only the presence of this line is checked, not its place; the reply is what must come last
  // before the end line.
  EXPECT_NE(internal, lines.end());
  // After everything the ending engine printed (the writer's last "saved" among it).
  EXPECT_EQ(lines[lines.size() - 2],
            (json{{"devtools", "reply"}, {"line", 1}, {"reply", nullptr}}));
  EXPECT_EQ(lines[lines.size() - 3]["t"], "notice");
  EXPECT_EQ(lines.back()["devtools"], "end");
  EXPECT_EQ(lines.back()["reason"], "shutdown");
  EXPECT_EQ(lines.back()["engineMs"], 400);
}

TEST(DevtoolsEngine, ErrorsAndUsage) {
  varnell_test::TempDir dir;
  varnell_test::write_file(dir / "bad.jsonl", "{\"quit\":true}\n[1]\n");
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err_start;
  };
  // In these cases exit code 2 goes with arguments the tool rejects as usage, and 1 with a script
  // or data directory it cannot use. The error is matched by its start only.
  const std::vector<Case> cases = {
      {{"engine", "--script", (dir / "missing").string()}, 1, "error: "},
      {{"engine", "--bogus"}, 2, "unknown argument: --bogus"},
      {{"engine", "--data-dir", "relative/folder"},
       1,
       "error: data directory must be an absolute path"},
      {{"engine", "--script", (dir / "bad.jsonl").string()},
       1,
       "error: script line 2: not a JSON object"},
      {{"engine", "--clock", "fast"}, 2, "--clock is virtual or real"},
      {{"engine", "--start-demo", "gt7", "--demo", "f1"}, 2, "at most one of"},
      {{"engine", "--start-demo", "pong"}, 2, "unknown game: pong"},
      {{"engine", "--demo", "acc"}, 2, "--demo takes gt7, f1, forza, fh or ams2"},
      {{"engine", "--layout", "A"}, 2, "--layout goes with --start-demo or --demo"},
      {{"engine", "--demo", "f1", "--layout", "A"}, 2, "--layout is for gt7"},
      {{"engine", "--start-demo", "gt7", "--layout", "D"}, 2, "--layout is A, B, TILDE or C"},
  };
  for (const Case& c : cases) {
    const auto result = run_devtools(c.args);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.args.back() << result.err;
    EXPECT_TRUE(result.err.starts_with(c.err_start)) << result.err;
    // Holds for each case: a refused run prints nothing on standard output, not even an end line.
    EXPECT_TRUE(result.out.empty()) << result.out;
  }
}

// Lines without "t" fall back to the empty string and are passed over. The order is kept, so
// back() on the result is the latest state of that kind.
std::vector<json> data_of_type(const std::vector<json>& lines, const std::string& kind) {
  std::vector<json> out;
  for (const json& l : lines)
    if (l.value("t", "") == kind) out.push_back(l["d"]);
  return out;
}

// Kinds in the order they were announced, repeats included, so a test can compare a whole history.
std::vector<std::string> notice_kinds(const std::vector<json>& lines) {
  std::vector<std::string> out;
  for (const json& n : data_of_type(lines, "notice")) out.push_back(n["kind"]);
  return out;
}

TEST(DevtoolsEngine, StartDemoRunsTheGt7Demo) {
  const auto result = run_devtools({"engine", "--start-demo", "gt7", "--max-ms", "3000"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto lines = json_lines(result.out);
  const auto kinds = kinds_of(lines);
  EXPECT_EQ(std::vector<std::string>(kinds.begin(), kinds.begin() + 6), kSnapshot);
  EXPECT_EQ(lines[6], (json{{"devtools", "command"}, {"line", 0}, {"answer", nullptr}}));
  std::size_t demo_frames = 0;
  // Each true condition adds 1. Filtering on cap and source leaves out frames that do not come
  // from the demo, such as an idle engine's, whose cap is 0.
  for (const json& f : data_of_type(lines, "frame"))
    demo_frames += f["cap"] == 4 && f["source"] == 3;
  // 3000 ms at 60 packets a second is about 180; 177 to 181 passes.
  EXPECT_NEAR(static_cast<double>(demo_frames), 179, 2);
  const json status = data_of_type(lines, "status").back();
  EXPECT_EQ(status["source"], "demo");
  EXPECT_EQ(status["state"], "CONNECTED");
  EXPECT_EQ(status["messageKey"], "conn.msg.demo");
  EXPECT_EQ(status["packetRate"], 60.0);
  EXPECT_EQ(count(notice_kinds(lines), "connected"), 0u) << "a demo is not a connection";
}

TEST(DevtoolsEngine, DemoGt7IsAConsoleOnTheToolsNetwork) {
  varnell_test::TempDir dir;
  const auto script = dir / "script.jsonl";
  // The feed is silent from 2500 to 9000 ms, long enough for the connection to be declared lost
  // and then found again. The search for the console comes at 11000, after the feed has resumed,
  // and has 2 s left before the run ends.
  varnell_test::write_file(script, R"({"at_ms":2000,"internal":"queryBusy"})"
                                   "\n"
                                   R"({"at_ms":2500,"feed":"pause"})"
                                   "\n"
                                   R"({"at_ms":9000,"feed":"resume"})"
                                   "\n"
                                   R"({"at_ms":11000,"cmd":{"type":"findPlayStation"}})"
                                   "\n");
  const auto result = run_devtools({"engine", "--demo", "gt7", "--script", script.string(),
                                    "--max-ms", "13000", "--frame-every", "0"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto lines = json_lines(result.out);
  // The first packet is announced and starts the session before the link counts as connected.
  EXPECT_EQ(notice_kinds(lines),
            (std::vector<std::string>{"packetDetected", "session", "connected", "connectionLost",
                                      "connected", "playStationFound"}));
  // The list above already requires one playStationFound, so this loop cannot pass for want of
  // one.
  for (const json& n : data_of_type(lines, "notice")) {
    if (n["kind"] == "playStationFound") {
      EXPECT_EQ(n["ip"], "192.168.1.30");
    }
  }
  // The script asks queryBusy once, at 2000 ms while packets are arriving, so one reply is looked
  // at and it must name the session as what is busy.
  bool busy = false;
  for (const json& l : lines)
    if (l.value("devtools", "") == "reply") busy = l["reply"] == "update.session";
  EXPECT_TRUE(busy);
  EXPECT_EQ(data_of_type(lines, "status").back()["psIp"], "192.168.1.30");
}

TEST(DevtoolsEngine, DemoF1IsDetected) {
  varnell_test::TempDir dir;
  const auto script = dir / "script.jsonl";
  varnell_test::write_file(script, R"({"at_ms":1000,"cmd":{"type":"detectGame"}})"
                                   "\n");
  const auto result = run_devtools({"engine", "--demo", "f1", "--script", script.string(),
                                    "--max-ms", "2000", "--frame-every", "0"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto lines = json_lines(result.out);
  bool detected = false;
  // Compares the whole notice, so one with further members would not match.
  for (const json& n : data_of_type(lines, "notice"))
    detected = detected || n == json{{"kind", "gameDetected"}, {"game", "f1"}};
  EXPECT_TRUE(detected);
  EXPECT_EQ(data_of_type(lines, "status").back()["game"], "f1");
}

TEST(DevtoolsEngine, ReplayEndsAtTheRecordingsEnd) {
  varnell_test::TempDir dir;
  const auto file = dir / "lap.gt7rec";
  // The recording is made by the tool itself; asserted, because the replay has nothing to read
  // without it.
  ASSERT_EQ(run_devtools({"record", "--demo", "--laps", "1", file.string()}).exit_code, 0);
  // No --max-ms and no script: the end of the recording is what has to stop this run.
  const auto result = run_devtools({"engine", "--replay", file.string(), "--frame-every", "0"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto lines = json_lines(result.out);
  EXPECT_EQ(lines.back()["reason"], "source-end");
  const json status = data_of_type(lines, "status").back();
  EXPECT_EQ(status["messageKey"], "conn.msg.replay");
  EXPECT_EQ(status["replay"]["playing"], false);
  // The last status must have reached the very end, not just have stopped playing.
  EXPECT_EQ(status["replay"]["positionMs"], status["replay"]["durationMs"]);
}

// The real clock: the engine's own threads run and nothing is written anywhere.
TEST(DevtoolsEngine, RealClockWritesNothing) {
  varnell_test::TempDir home;
  // Started through env so that HOME points at an empty folder. With no --data-dir given, anything
  // the engine wrote under its home folder would show up there.
  const auto result = varnell_test::run_command({"/usr/bin/env", "HOME=" + home.path().string(),
                                                 varnell_test::devtools_path().string(), "engine",
                                                 "--clock", "real", "--max-ms", "400"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto lines = json_lines(result.out);
  EXPECT_EQ(lines.back()["reason"], "max-ms");
  // A lower bound and not an equality: on the real clock the run may end somewhat after 400 ms.
  EXPECT_GE(lines.back()["engineMs"].get<int>(), 400);
  EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

}  // namespace
