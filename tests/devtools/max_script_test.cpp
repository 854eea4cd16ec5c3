// varnell-devtools engineer --script with sentences for Max, and varnell-devtools clips: Max's
// answers, his window, Repeat, the box reminder and the quiet flag, seen from outside.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/json_lines.h"
#include "support/paths.h"
#include "support/run_command.h"

using varnell_test::run_devtools;
using varnell_test::TempDir;

namespace {

// Writes the script to a temporary file and returns the standard output. A failing exit code marks
// the test as failed but does not stop it, so the comparison in the caller still runs.
std::string run_script(const std::string& script) {
  TempDir dir;
  varnell_test::write_file(dir / "s.jsonl", script);
  const auto out = run_devtools({"engineer", "--script", (dir / "s.jsonl").string()});
  EXPECT_EQ(out.exit_code, 0) << out.err;
  return out.out;
}

// Builds one expected output line. `clips` must already be a quoted, comma-separated list, and the
// "note" member is left out entirely when `note` is empty.
std::string max_line(long t, const std::string& clips, const std::string& note = "") {
  return R"({"t":)" + std::to_string(t) + R"(,"engineer":{"id":"max","tier":"critical","clips":[)" +
         clips + "]" + (note.empty() ? "" : R"(,"note":")" + note + "\"") + "}}\n";
}

// The text goes into the JSON unescaped, so it must not contain quotes or backslashes. The line
// has no time of its own: the expected answers carry the time of the latest frame, or 0 before the
// first one.
std::string heard(const std::string& text) { return R"({"heard":")" + text + "\"}\n"; }

// `values` holds JSON members without their braces. A frame without values does not clear the
// earlier ones: the last lap set at 0 ms is still answered after the bare frame at 20,000 ms.
std::string frame(long t, const std::string& values = "") {
  return R"({"t":)" + std::to_string(t) + (values.empty() ? "" : R"(,"v":{)" + values + "}") +
         "}\n";
}

// The tail of a standings entry, including its closing brace; the caller opens the object and
// writes the position and name.
constexpr const char* kCar = R"(,"inPit":false,"out":false,"player":false})";

// Numbers are cut down to clip names: 30.2 of fuel gives li30, 12.5 laps give fl12, and a lap of
// 93,420 ms gives lt93 and ltd4, seconds and tenths. Front pressures of 170 and 171 share the one
// clip pr171.
TEST(MaxScript, AnswersTheSentencesWithTheirClipsAndNote) {
  std::string s = std::string(R"({"standings":[{"position":4,"name":"Alice")") + kCar +
                  R"(,{"position":6,"name":"Bob")" + kCar + "]}\n";
  s += frame(0, R"("race.position":5,"timing.lastLap":93420,"fuel.level":30.2,)"
                R"("fuel.lapsRemaining":12.5,"tyres.fl.pressure":170,"tyres.fr.pressure":171,)"
                R"("tyres.rl.pressure":165,"tyres.rr.pressure":165)");
  // The second sentence lacks the name and is still answered, because "Max!" has just opened the
  // window. A repeat says the last answer again, and a repeat of a repeat does the same, hence
  // three fuel lines.
  s += heard("Max!") + heard("who is around") + heard("Max, fuel") + heard("Max repeat") +
       heard("Max repeat");
  s += frame(20'000);  // the window has closed
  // Four sentences ask for the last lap here, but only one answer is expected before f_didnt_get;
  // the others stay silent and add nothing to the count of 9 calls.
  s += heard("ok hey Max, last lap") + heard("mack, last lap") + heard("last lap") +
       heard("Maxes, last lap") + heard("Max hello") + heard("Máx, pressão dos pneus");
  s += R"({"heard":"Max last lap","comments":true})"
       "\n";
  const std::string fuel = R"("li30","fl12")";
  EXPECT_EQ(
      run_script(s),
      max_line(0, R"("radio:open")") + max_line(0, R"("f_names")", "▲ P4 Alice  ·  ▼ P6 Bob") +
          max_line(0, fuel) + max_line(0, fuel) + max_line(0, fuel) +
          max_line(20'000, R"("f_last_lap","lt93","ltd4")") + max_line(20'000, R"("f_didnt_get")") +
          max_line(20'000, R"("f_press_front","pr171","f_press_rear","pr165")") +
          max_line(20'000, R"("f_last_lap","lt93","ltd4")") +
          R"({"devtools":"end","frames":2,"laps":0,"calls":9})"
          "\n");
}

TEST(MaxScript, TheBoxReminderFiresOnceAndRepeatSaysItAgain) {
  std::string s = frame(0, R"("timing.lapCount":24)");
  s += heard("Max remind me to box on lap twenty five");
  // The lap turns to 25 at 200 ms, and the frames at 300 and 400 must not bring the reminder back.
  // The repeat then answers at 400, the time of the last frame.
  for (long t = 100; t <= 400; t += 100) s += frame(t, t == 200 ? R"("timing.lapCount":25)" : "");
  s += heard("Max repeat");
  EXPECT_EQ(run_script(s), max_line(0, R"("f_remind_ok","vl25")") +
                               max_line(200, R"("f_box_now")") + max_line(400, R"("f_box_now")") +
                               R"({"devtools":"end","frames":5,"laps":0,"calls":3})"
                               "\n");
}

TEST(MaxScript, AQuietMaxLetsTheYellowFlagThroughAndHoldsTheStartBack) {
  std::string s = heard("Max shut up");
  long t = 0;
  // Sends the values once at `t`, then bare frames every 100 ms up to but not including `until`,
  // and leaves `t` there for the next call. The three calls send 100, 20 and 1 frames, the 121 in
  // the end line.
  const auto hold = [&](const std::string& values, long until) {
    s += frame(t, values);
    for (t += 100; t < until; t += 100) s += frame(t);
  };
  hold(R"("vehicle.speed":60,"session.flag":1)", 10'000);
  // The flag changes at 10,000 ms and the call is expected at 11,500, so it must hold for 1,500 ms
  // first. Ending this phase before that would leave the call out.
  hold(R"("session.flag":2)", 12'000);
  hold(R"("session.flag":1)", 12'100);
  EXPECT_EQ(run_script(s), max_line(0, R"("f_quiet")") +
                               R"({"t":11500,"engineer":{"id":"bandeira_01","tier":"critical"}})"
                               "\n" +
                               R"({"devtools":"end","frames":121,"laps":0,"calls":2})"
                               "\n");
}

TEST(MaxScript, BadHeardLines) {
  // The cases are a sentence that is no text, "comments" without "heard", "comments" that is no
  // boolean, and "heard" on a line that also has a time.
  for (const std::string script :
       {R"({"heard":5})", R"({"comments":true})", R"({"heard":"Max","comments":"yes"})",
        R"({"t":0,"heard":"Max"})"}) {
    TempDir dir;
    varnell_test::write_file(dir / "s.jsonl", script + "\n");
    const auto out = run_devtools({"engineer", "--script", (dir / "s.jsonl").string()});
    EXPECT_EQ(out.exit_code, 1) << script;
    // Searching backwards from position 0 can only match at the start, so this tests the prefix.
    EXPECT_EQ(out.err.rfind("error: script line 1: ", 0), 0u) << script << " gave " << out.err;
  }
}

// The engine's own road: the command after the demo's first lap (50,633 ms) is answered from
// the engine's frame.
TEST(MaxScript, TheEngineAnswersMaxHeardFromItsFrame) {
  TempDir dir;
  varnell_test::write_file(dir / "s.jsonl",
                           R"({"after":"lapCompleted","count":1,"cmd":{"type":"maxHeard",)"
                           R"("text":"Max, last lap","comments":false}})"
                           "\n");
  const auto out = run_devtools({"engine", "--start-demo", "gt7", "--laps", "2", "--frame-every",
                                 "0", "--script", (dir / "s.jsonl").string()});
  ASSERT_EQ(out.exit_code, 0) << out.err;
  // The output holds the engine's other messages as well, so the answer is searched for. The lap
  // time of 50,633 ms becomes lt50 and ltd6.
  EXPECT_NE(out.out.find(R"({"t":"engineer","d":{"id":"max","tier":"critical",)"
                         R"("clips":["f_last_lap","lt50","ltd6"]}})"),
            std::string::npos)
      << out.out.substr(0, 4'000);
}

TEST(ClipsCommand, ListsTheEngineersAndMaxsNames) {
  const auto out = run_devtools({"clips"});
  ASSERT_EQ(out.exit_code, 0) << out.err;
  const auto lines = varnell_test::json_lines(out.out);
  ASSERT_EQ(lines.size(), 1u);
  const auto& engineer = lines[0].at("engineer");
  const auto& max = lines[0].at("max");
  ASSERT_EQ(engineer.size(), 49u);
  EXPECT_EQ(engineer.front(), "bandeira_01");
  EXPECT_EQ(engineer.back(), "volta_12");
  // Sizes and positions pin the order of the list, not just its content: the names from c_attack
  // to the one before gp1 take indexes 72 to 80. Adding or moving a name means changing these
  // numbers too.
  ASSERT_EQ(max.size(), 1'413u);
  EXPECT_EQ(max[0], "f_add_fuel");
  EXPECT_EQ(max[71], "f_worst_rr");
  EXPECT_EQ(max[72], "c_attack");
  EXPECT_EQ(max[81], "gp1");
  EXPECT_EQ(max.back(), "ta60");
  EXPECT_EQ(run_devtools({"clips", "--all"}).exit_code, 2);
}

}  // namespace
