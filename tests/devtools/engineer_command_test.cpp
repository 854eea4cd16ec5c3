// varnell-devtools engineer --script: the engineer's calls, with their times, for scripted
// frames and laps, seen from outside.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/paths.h"
#include "support/run_command.h"

using varnell_test::run_devtools;
using varnell_test::TempDir;

namespace {

// A script built frame by frame: each `hold` sends the changes once, then bare frames every
// `step` ms until (not including) `until`.
struct Script {
  std::string text;
  // Time of the next frame, in ms. `hold` leaves it at the first step at or past `until`, so the
  // next hold carries straight on; `lap` does not move it, and a test may set it by hand to make
  // the clock jump.
  long t = 0;
  void line(const std::string& json) { text += json + "\n"; }
  // The first frame goes out whatever `until` is, so the changes are sent even by a hold that has
  // no time left. From t = 0, a hold until 2'000 writes 20 frames, at 0 to 1,900, and leaves t at
  // 2,000. An `until` one ms past a step, such as 40'001, takes in the frame at 40,000.
  void hold(const std::string& values, long until, long step = 100) {
    line(R"({"t":)" + std::to_string(t) + (values.empty() ? "" : R"(,"v":{)" + values + "}") + "}");
    for (t += step; t < until; t += step) line(R"({"t":)" + std::to_string(t) + "}");
  }
  void lap(int number, double time_ms) {
    line(
        R"({"lap":{"lapId":"","number":)" + std::to_string(number) + R"(,"timeMs":)" +
        std::to_string(time_ms) +
        R"(,"estimated":false,"valid":true,"avgSpeed":40,"maxSpeed":70,"fullThrottlePct":50,)"
        R"("brakingPct":10,"coastingPct":5,"offTrackEvents":0,"sectorTimes":[],"hasSamples":false}})");
  }
};

// Expected lines are compared as raw text, so key order and the closing newline must match the
// command's output exactly.
std::string call(long t, const char* id, const char* tier) {
  return R"({"t":)" + std::to_string(t) + R"(,"engineer":{"id":")" + id + R"(","tier":")" + tier +
         "\"}}\n";
}
// `t` is the time of the last frame before the lap line, which carries no time of its own.
std::string lap_line(long t, int number) {
  return R"({"t":)" + std::to_string(t) + R"(,"lapCompleted":)" + std::to_string(number) + "}\n";
}
std::string end_line(int frames, int laps, int calls) {
  return R"({"devtools":"end","frames":)" + std::to_string(frames) + R"(,"laps":)" +
         std::to_string(laps) + R"(,"calls":)" + std::to_string(calls) + "}\n";
}

// A fatal ASSERT cannot be used in a function that returns a value, so a bad exit code is only
// recorded here and the output still goes back to the caller.
std::string run(const Script& script, std::vector<std::string> extra = {}) {
  TempDir dir;
  varnell_test::write_file(dir / "s.jsonl", script.text);
  std::vector<std::string> args = {"engineer", "--script", (dir / "s.jsonl").string()};
  args.insert(args.end(), extra.begin(), extra.end());
  const auto out = run_devtools(args);
  EXPECT_EQ(out.exit_code, 0) << out.err;
  return out.out;
}

// The 1.4 s yellow at 2,000 gives no call, while the one at 10,000 is called at 11,500. The green
// from 12,000 would be due at 13,500 but waits until 16,500, 5 s after the yellow call. Frames at
// 0 to 40,000 every 100 ms make 401.
TEST(EngineerCommand, FlagsAfterOnePointFiveSteadySeconds) {
  Script s;
  s.hold(R"("vehicle.speed":60,"session.flag":1)", 2'000);
  s.hold(R"("session.flag":2)", 3'400);  // a 1.4 s yellow
  s.hold(R"("session.flag":1)", 10'000);
  s.hold(R"("session.flag":2)", 12'000);
  s.hold(R"("session.flag":1)", 30'000);  // green after yellow, spaced 5 s from the yellow call
  s.hold(R"("session.flag":4)", 33'000);
  s.hold(R"("session.flag":1)", 40'001);  // green after blue: nothing
  EXPECT_EQ(run(s), call(0, "geral_03", "important") + call(11'500, "bandeira_01", "critical") +
                        call(16'500, "bandeira_02", "critical") +
                        call(31'500, "bandeira_04", "critical") + end_line(401, 0, 4));
}

TEST(EngineerCommand, SafetyCarThenGreenChecksTheBrakes) {
  for (const int brakes : {240, 260}) {
    const std::string b = std::to_string(brakes);
    Script s;
    s.hold(R"("vehicle.speed":60,"brakes.fl.temperature":)" + b + R"(,"brakes.fr.temperature":)" +
               b + R"(,"brakes.rl.temperature":)" + b + R"(,"brakes.rr.temperature":)" + b,
           1'000);
    // The flag changes at 1,000, yet its call is expected at 5,000, which is 5 s after the opening
    // call at 0; the green call follows another 5 s later, at 10,000.
    s.hold(R"("session.flag":8)", 5'000);
    s.hold(R"("session.flag":1)", 40'001);
    std::string expected = call(0, "geral_03", "important") +
                           call(5'000, "bandeira_03", "critical") +
                           call(10'000, "bandeira_02", "critical");
    // 240 and 260 lie on either side of 250, so the two runs differ by this one call and by the
    // count in the end line.
    if (brakes < 250) expected += call(30'000, "freio_02", "important");
    EXPECT_EQ(run(s), expected + end_line(401, 0, brakes < 250 ? 4 : 3)) << brakes;
  }
}

TEST(EngineerCommand, TenLapRace) {
  Script s;
  s.hold(R"("vehicle.speed":60,"timing.totalLaps":10)", 1'000, 1'000);
  std::string expected = call(0, "geral_03", "important");
  for (int n = 1; n <= 10; ++n) {
    // Each lap's frames stop 1 s short of its end: lap 1 has frames up to 89,000 and leaves t at
    // 90,000. The lap line therefore reports 89,000, and a call it leads to comes with the next
    // frame, at 90,000.
    s.hold("", n * 90'000L, 1'000);
    s.lap(n, n % 2 ? 90'000 : 91'000);  // neither consistent nor improving
    expected += lap_line(n * 90'000L - 1'000, n);
    if (n == 5) expected += call(n * 90'000L, "volta_11", "info");
    if (n == 9) expected += call(n * 90'000L, "volta_10", "important");
  }
  // Two more frames, at 900,000 and 901,000, give the final call a frame to come out on and bring
  // the count to 902.
  s.hold("", 900'000 + 1'001, 1'000);
  expected += call(900'000, "final_01", "important");
  EXPECT_EQ(run(s), expected + end_line(902, 10, 4));
}

TEST(EngineerCommand, EssentialLevelKeepsItsFiveClipsAndTheCriticalOnes) {
  Script s;
  // A settings line is no frame: the 201 in the end line are the frames at 0 to 20,000 alone.
  s.line(R"({"settings":{"engineerEnabled":true,"engineerLevel":"essential"}})");
  s.hold(R"("vehicle.speed":60,"flags.inPitLane":1)", 2'000);
  s.hold(R"("flags.inPitLane":0)", 3'000);  // box_04: not at this level
  s.hold(R"("tyres.fl.wear":80,"tyres.fr.wear":80,"tyres.rl.wear":80,"tyres.rr.wear":80)", 10'000);
  s.hold(R"("session.flag":2)", 20'001);
  EXPECT_EQ(run(s), call(0, "geral_03", "important") + call(11'500, "bandeira_01", "critical") +
                        end_line(201, 0, 2));
}

TEST(EngineerCommand, ClockTwoSecondsBackStartsAgain) {
  Script s;
  // Eleven frames, at 0 to 10,000, leave t at 11,000, so it is set by hand to land exactly 2 s
  // before the last frame sent. With the frame at 8,000 the script holds 12; the other 6 of the 18
  // come from the 100 ms tail.
  s.hold(R"("vehicle.speed":60)", 10'001, 1'000);
  s.t = 8'000;
  s.hold("", 8'001);
  EXPECT_EQ(
      run(s, {"--tail", "100"}),
      call(0, "geral_03", "important") + call(8'000, "geral_03", "important") + end_line(18, 0, 2));
}

TEST(EngineerCommand, NewSessionAndStandingsLinesAndTail) {
  Script s;
  s.line(R"({"standings":[{"position":1,"name":"A","inPit":false,"out":false,"player":false}]})");
  s.hold(R"("vehicle.speed":60,"race.position":null)", 100);
  s.line(R"({"newSession":true})");
  // With the engineer switched off after the new session, the opening call is not repeated. The
  // two scripted frames and 60 from the 1,000 ms tail make the 62 expected.
  s.line(R"({"settings":{"engineerEnabled":false}})");
  s.hold("", 200);
  EXPECT_EQ(run(s, {"--tail", "1000"}), call(0, "geral_03", "important") + end_line(62, 0, 1));
}

TEST(EngineerCommand, BadScriptsAndArguments) {
  struct Case {
    std::string script;
    // Only the start of the error text is compared, so the rest of a message may change freely.
    std::string error;
  };
  const Case cases[] = {
      {"{\"t\":0}\n{\"t\":1,\"v\":{\"no.such\":1}}\n",
       "error: script line 2: unknown channel `no.such`"},
      {"{\"t\":0,\"lap\":{}}\n", "error: script line 1: a line holds one of"},
      {"{\"v\":{}}\n", "error: script line 1: a line holds one of"},
      {"{\"newSession\":false}\n", "error: script line 1: `newSession` must be true"},
      {"{\"settings\":{\"engineerLevel\":\"chatty\"}}\n", "error: script line 1: unknown variant"},
      {"{\"t\":\"soon\"}\n", "error: script line 1: invalid type"},
      {"# a comment\n\n[1]\n", "error: script line 3: invalid type"},
      {"{\"lap\":{\"number\":1}}\n", "error: script line 1: missing field"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    varnell_test::write_file(dir / "s.jsonl", c.script);
    const auto out = run_devtools({"engineer", "--script", (dir / "s.jsonl").string()});
    EXPECT_EQ(out.exit_code, 1) << c.script;
    EXPECT_EQ(out.out, "") << c.script;
    EXPECT_EQ(out.err.rfind(c.error, 0), 0u) << c.script << " gave " << out.err;
  }
  // Wrong arguments exit with 2, while a script that cannot be read exits with 1, like one with a
  // bad line.
  EXPECT_EQ(run_devtools({"engineer"}).exit_code, 2);
  EXPECT_EQ(run_devtools({"engineer", "--script", "x", "--tail", "-1"}).exit_code, 2);
  EXPECT_EQ(run_devtools({"engineer", "--script", "/no/such/file"}).exit_code, 1);
}

}  // namespace
