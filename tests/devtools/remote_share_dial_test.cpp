// The outside view of sharing: `varnell-devtools shell` shares (on 127.0.0.1) and `remote
// dial` follows it, asks a refused request, presents a wrong secret, and sees the stop.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "devtools/sharing_shell.h"
#include "support/json_lines.h"
#include "support/paths.h"
#include "support/run_command.h"

namespace {

using varnell_test::json_lines;
using varnell_test::run_devtools;
using namespace std::chrono_literals;

TEST(DevtoolsRemoteShare, ShellSharesAndDialFollowsUntilTheStop) {
  varnell_test::TempDir dir;
  // One share serves three dials in turn: a normal follow, a refused one and one cut off by the
  // stop. The stop at 11000 has to come after the first two have finished and while the third is
  // still connected.
  varnell_test::SharingShell shell(
      dir.path(),
      "{\"window\":\"main\",\"subscribe\":true}\n"
      "{\"window\":\"main\",\"request\":\"remote_share_start\",\"params\":{\"name\":\"Car 7\"}}\n"
      "{\"at_ms\":11000,\"window\":\"main\",\"request\":\"remote_share_stop\"}\n",
      13000);
  const std::string code = shell.code();
  ASSERT_FALSE(code.empty()) << "the share start answers the code";

  const auto requests = dir.path() / "send.jsonl";
  // The id 7 comes back in the answer, which is how the refusal is recognised among the telemetry
  // lines.
  varnell_test::write_file(requests,
                           "{\"at_ms\":200,\"id\":7,\"method\":\"registry\",\"params\":{}}\n");
  const auto followed = run_devtools(
      {"remote", "dial", code, "--name", "Desk 2", "--stay", "2000", "--send", requests.string()});
  ASSERT_EQ(followed.exit_code, 0) << followed.err;
  const auto lines = json_lines(followed.out);
  // At least the greeting, the refusal and the closing line; it also makes front() and back()
  // valid.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), nlohmann::json::parse(R"({"appVersion":"0.7.0","driver":"Car 7"})"));
  bool refused = false, keyframe_first = false, seen_telemetry = false;
  for (const auto& line : lines) {
    if (line == nlohmann::json::parse(R"({"error":"not allowed: registry","id":7,"ok":false})"))
      refused = true;
    // Just the first telemetry line decides: a follower has nothing to apply a partial frame to,
    // so what it gets first must be a keyframe. Later lines leave the result alone.
    if (line.contains("telemetry") && !seen_telemetry) {
      seen_telemetry = true;
      keyframe_first = line["telemetry"]["keyframe"] == true;
    }
  }
  EXPECT_TRUE(refused);
  EXPECT_TRUE(keyframe_first);
  const auto& last = lines.back();
  // A null "closed" means the dial left by itself when its 2000 ms were over, not that the sharing
  // side ended the link.
  EXPECT_TRUE(last["closed"].is_null());
  EXPECT_GE(last["perSecond"].template get<double>(), 17.0);
  EXPECT_LE(last["perSecond"].template get<double>(), 22.0);

  // The code is the valid one, so the dial does reach the shell; `--hello` replaces what it says
  // there, with a secret that does not match. The output must be exactly the reason and the close,
  // with no greeting or telemetry before them.
  const auto bad =
      run_devtools({"remote", "dial", code, "--hello",
                    R"({"name":"x","registry":"0","secret":"aaaaaaaaaaaaaaaaaaaaaaaaaa"})"});
  const auto bad_lines = json_lines(bad.out);
  ASSERT_EQ(bad_lines.size(), 2u) << bad.out;
  EXPECT_EQ(bad_lines[0], nlohmann::json::parse(R"({"reason":"badCode"})"));
  EXPECT_EQ(bad_lines[1]["closed"], nlohmann::json::parse(R"({"code":1,"reason":"bad code"})"));

  // The stay of 8000 ms must outlast the share. If the dial's time ran out first, "closed" would
  // be null as in the first dial instead of code 2.
  const auto stopped = run_devtools({"remote", "dial", code, "--name", "Desk 3", "--stay", "8000"});
  const auto stop_lines = json_lines(stopped.out);
  ASSERT_FALSE(stop_lines.empty());
  EXPECT_EQ(stop_lines.back()["closed"],
            nlohmann::json::parse(R"({"code":2,"reason":"sharing stopped"})"));
  // Wait for the shell's end before reading, so that both its output and its log are complete.
  shell.join();

  const std::string shell_out = shell.out();
  EXPECT_NE(shell_out.find(R"("engineers":[{"id":1,"name":"Desk 2","path":"direct"}])"),
            std::string::npos);
  // "D" is the data directory SharingShell gives its shell, so the log belongs to the sharing
  // side.
  const std::string log = varnell_test::read_file(dir.path() / "D" / "logs" / "gt7.log");
  EXPECT_NE(log.find("sharing started"), std::string::npos);
  EXPECT_NE(log.find("engineer connected (Desk 2)"), std::string::npos);
  EXPECT_NE(log.find("sharing stopped"), std::string::npos);
}

}  // namespace
