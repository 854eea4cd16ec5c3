// Following from the outside: one `varnell-devtools shell` shares (on 127.0.0.1, fed at
// 60 Hz) and a second one follows it with remote_connect, seeing the driver's name, its own
// link status, the driver's events and frames, and the driver's stop.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "devtools/sharing_shell.h"
#include "support/json_lines.h"
#include "support/paths.h"
#include "support/run_command.h"

namespace {

using nlohmann::json;

TEST(DevtoolsRemoteFollow, AShellFollowsAnotherUntilItStopsSharing) {
  varnell_test::TempDir dir;
  // The stop at 13000 on the driver's clock has to fall within the 9000 ms the follower runs on
  // its own, later clock; otherwise no third status arrives.
  varnell_test::SharingShell driver(
      dir.path(),
      "{\"window\":\"main\",\"subscribe\":true}\n"
      "{\"window\":\"main\",\"request\":\"remote_share_start\",\"params\":{\"name\":\"Car 7\"}}\n"
      "{\"at_ms\":13000,\"window\":\"main\",\"request\":\"remote_share_stop\"}\n",
      15000);
  const std::string code = driver.code();
  ASSERT_FALSE(code.empty()) << "the share start answers the code";

  const auto engineer_script = dir.path() / "SB.jsonl";
  // Acknowledging each frame matters for the rate measured at the end: a window that does not
  // acknowledge is slowed to about four frames a second, far below the 17 expected.
  varnell_test::write_file(
      engineer_script,
      "{\"window\":\"main\",\"subscribe\":true,\"ack\":\"each\"}\n"
      "{\"window\":\"main\",\"request\":\"remote_connect\",\"params\":{\"code\":\"" +
          code + "\",\"name\":\"Desk 2\"}}\n");
  const auto engineer =
      varnell_test::run_devtools({"shell", "--data-dir", (dir.path() / "D2").string(), "--max-ms",
                                  "9000", "--script", engineer_script.string()});
  ASSERT_EQ(engineer.exit_code, 0) << engineer.err;
  driver.join();

  // The three statuses are compared as whole objects, so an added or missing member fails too. The
  // path is known only while connected. After the stop the driver's name stays, and the state is
  // "reconnecting" with the reason in "error".
  const json connecting = json::parse(
      R"({"driver":null,"error":null,"path":null,"role":"engineer","state":"connecting"})");
  const json connected = json::parse(
      R"({"driver":"Car 7","error":null,"path":"direct","role":"engineer","state":"connected"})");
  const json stopped = json::parse(
      R"({"driver":"Car 7","error":"sharingStopped","path":null,"role":"engineer","state":"reconnecting"})");
  // The times start at -1 for "not seen". That lets the session check below ignore events from
  // before the connection, and makes the later comparison of the two times fail if the stop never
  // came.
  bool answered = false, driver_session = false;
  std::vector<json> statuses;
  double connected_ms = -1, stopped_ms = -1, frames = -1;
  for (const json& line : varnell_test::json_lines(engineer.out)) {
    // The empty default keeps lines without "request" from throwing.
    if (line.value("request", "") == "remote_connect") answered = line["answer"] == "Car 7";
    // The closing "devtools" line carries the window's frame total for the run, so one reading is
    // enough.
    if (line.contains("devtools")) frames = line["windows"]["main"]["frames"].get<double>();
    if (!line.contains("event")) continue;
    const json& event = line["event"];
    if (event["t"] == "remote") {
      statuses.push_back(event["d"]);
      if (event["d"] == connected) connected_ms = line["ms"].get<double>();
      if (event["d"] == stopped) stopped_ms = line["ms"].get<double>();
    }
    // The driver's session event: its own session id, after the follow stands.
    if (event["t"] == "session" && connected_ms >= 0) driver_session = true;
  }
  EXPECT_TRUE(answered) << engineer.out.substr(0, 2000);
  // Guards the three indexed reads below; more statuses may follow, because the follower keeps
  // trying after the stop.
  ASSERT_GE(statuses.size(), 3u);
  EXPECT_EQ(statuses[0], connecting);
  EXPECT_EQ(statuses[1], connected);
  EXPECT_EQ(statuses[2], stopped);
  EXPECT_TRUE(driver_session);
  // The driver's frames at its 20 a second while followed.
  ASSERT_GT(stopped_ms, connected_ms);
  // The times are in milliseconds, hence the 1000: 100 frames between 2000 and 7000 give 100 *
  // 1000 / 5000 = 20. The count covers the whole run while the divisor covers just the connected
  // stretch, so the bounds leave some room around 20.
  const double per_second = frames * 1000.0 / (stopped_ms - connected_ms);
  EXPECT_GE(per_second, 17.0);
  EXPECT_LE(per_second, 22.0);

  // Read after join(), when the driver's output is whole. Its own events must name the follower as
  // "Desk 2" and later show the role going off.
  const std::string shared = driver.out();
  EXPECT_NE(shared.find(R"("engineers":[{"id":1,"name":"Desk 2","path":"direct"}])"),
            std::string::npos);
  EXPECT_NE(shared.find(R"({"d":{"role":"off"},"t":"remote"})"), std::string::npos);
}

}  // namespace
