// Requests across the link from the outside: a `varnell-devtools shell` shares a library of
// one finished session, a second one follows it and asks: the driver's list, a refused write,
// its own app_info, the follow's identity, the driver's session exported and copied into its
// own library, a refused backup and a refused data operation; the driver's state arrives, the
// driver's stop shows, and after the disconnect its own list holds the copy.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "devtools/sharing_shell.h"
#include "remote/entry/stored_session.h"
#include "support/json_lines.h"
#include "support/paths.h"
#include "support/run_command.h"

namespace {

using nlohmann::json;

TEST(DevtoolsRemoteEntry, AFollowerAsksTheDriverAndCopiesItsSession) {
  // Deleted with everything below it when the test ends. The driver keeps its data in "D" and the
  // follower in "D2", so the two libraries never mix and the copy can be told from the original.
  varnell_test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "D");
  // Must come before the driver starts: SharingShell runs its shell on this same "D", and the
  // follower later asks for "s1" by name.
  varnell_test::entry::store_one_session(dir.path() / "D", "s1");
  // The two shells run on separate clocks, since the follower starts only after the code is out.
  // The driver's state at 10000 and its stop at 16000 both have to reach the follower before that
  // one disconnects, at 13000 on its own clock. Shifting one of these times means checking the
  // others.
  varnell_test::SharingShell driver(
      dir.path(),
      "{\"window\":\"main\",\"subscribe\":true}\n"
      "{\"window\":\"main\",\"request\":\"remote_share_start\",\"params\":{\"name\":\"Car 7\"}}\n"
      "{\"at_ms\":10000,\"window\":\"main\",\"request\":\"remote_driver_state\","
      "\"params\":{\"game\":\"gt7\",\"screen\":2}}\n"
      "{\"at_ms\":16000,\"window\":\"main\",\"request\":\"remote_share_stop\"}\n",
      18000);
  const std::string code = driver.code();
  ASSERT_FALSE(code.empty()) << "the share start answers the code";

  const auto script = dir.path() / "SB.jsonl";
  // Builds one script line. `params` is pasted in as raw text, so it must already be valid JSON;
  // nothing here escapes it.
  auto request = [](int at, const char* method, const std::string& params) {
    return "{\"at_ms\":" + std::to_string(at) + ",\"window\":\"main\",\"request\":\"" + method +
           "\",\"params\":" + params + "}\n";
  };
  // Steps count from 1 and the subscribe is step 1, so remote_connect is 2, the data operation 10
  // and the last list_sessions 12. The "$" names go into the script literally, to be filled from
  // earlier answers. The source's identity (step 6) and the export (step 7) must therefore be
  // answered before the copy at 2800, hence the longer gap before it.
  varnell_test::write_file(
      script,
      "{\"window\":\"main\",\"subscribe\":true}\n" +
          request(0, "remote_connect", "{\"code\":\"" + code + "\",\"name\":\"Desk 2\"}") +
          request(1500, "list_sessions", "{}") + request(1600, "setup_save", "{}") +
          request(1700, "app_info", "{}") + request(1800, "remote_sync_source", "{}") +
          request(1900, "export_session", "{\"sessionId\":\"s1\"}") +
          request(2800, "copy_synced_session",
                  R"({"generation":"$generation","json":"$export","sourceId":"$sourceId"})") +
          request(3200, "backup_export", "{}") + "{\"at_ms\":3400,\"dataop\":\"begin\"}\n" +
          request(13000, "remote_disconnect", "{}") + request(13500, "list_sessions", "{}"));
  const auto engineer =
      varnell_test::run_devtools({"shell", "--data-dir", (dir.path() / "D2").string(), "--max-ms",
                                  "14500", "--script", script.string()});
  ASSERT_EQ(engineer.exit_code, 0) << engineer.err;
  driver.join();

  // Keyed by step because list_sessions is asked twice, once while following and once after the
  // disconnect.
  std::map<int, json> answers;  // by script step: 2 to 9, then 11 and 12 (10 is the begin)
  json dataop;
  bool driver_state = false, stopped = false, maintenance = false;
  for (const json& line : varnell_test::json_lines(engineer.out)) {
    if (line.contains("request")) answers[line["step"].get<int>()] = line;
    if (line.contains("dataop")) dataop = line;
    // The check for an object comes first because the lookups by key below would throw on an event
    // that is a plain text.
    if (!line.contains("event") || !line["event"].is_object()) continue;
    const json& event = line["event"];
    if (event == json::parse(R"({"d":{"game":"gt7","screen":2},"t":"driverState"})"))
      driver_state = true;
    // Remote events without an "error" yield null here, which never equals the text, so they pass
    // through without a throw.
    if (event["t"] == "remote" && event["d"].value("error", json()) == "sharingStopped")
      stopped = true;
    if (event["t"] == "notice" && event["d"]["kind"] == "maintenance") maintenance = true;
  }
  // Steps 2 to 9 make eight answers, 11 and 12 two more. A missing one would otherwise appear
  // below as a null value, with a less telling failure.
  ASSERT_EQ(answers.size(), 10u) << engineer.out.substr(0, 3000);
  EXPECT_EQ(answers[2]["answer"], "Car 7");
  EXPECT_EQ(answers[3]["answer"][0]["id"], "s1") << "the driver's library";
  EXPECT_EQ(answers[4]["error"], "notWhileFollowing");
  // Answered by the follower itself: the directory is "D2", not the driver's "D".
  EXPECT_EQ(answers[5]["answer"]["dataDir"], (dir.path() / "D2").string());
  EXPECT_EQ(answers[6]["answer"]["id"].get<std::string>().size(), 64u);
  EXPECT_EQ(answers[6]["answer"]["generation"].get<std::string>().size(), 36u);
  EXPECT_TRUE(answers[7]["answer"].is_string());
  EXPECT_EQ(answers[8]["answer"]["laps"], 1) << answers[8].dump().substr(0, 300);
  EXPECT_EQ(answers[9]["error"], "notWhileFollowing");
  // A data operation prints its own kind of line without "request", so its refusal is not among
  // the answers, and it carries a sentence where the refused requests carry a key.
  EXPECT_EQ(dataop["error"], "backup unavailable while following a driver");
  EXPECT_FALSE(maintenance) << "refused before the windows were told";
  EXPECT_TRUE(driver_state);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(answers[11]["answer"], nullptr);
  ASSERT_EQ(answers[12]["answer"].size(), 1u);
  EXPECT_EQ(answers[12]["answer"][0]["source"], "imported") << "its own library holds the copy";
}

}  // namespace
