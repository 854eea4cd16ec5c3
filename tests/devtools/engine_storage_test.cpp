#include <gtest/gtest.h>
#include <pcap/pcap.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "gt7/demo/demo_state.h"
#include "gt7/protocol/raw/packet_type.h"
#include "storage/db/db_test_support.h"
#include "support/json_lines.h"
#include "support/paths.h"
#include "support/run_command.h"

namespace {

using nlohmann::json;
using varnell_test::json_lines;
using varnell_test::run_devtools;

std::vector<json> notices(const std::vector<json>& lines, const std::string& kind) {
  std::vector<json> out;
  for (const json& l : lines)
    if (l.value("t", "") == "notice" && l["d"]["kind"] == kind) out.push_back(l["d"]);
  return out;
}

// The lap ids of the "saved" notices (a lap's own, not the session's).
std::set<std::string> saved_laps(const std::vector<json>& lines) {
  std::set<std::string> out;
  for (const json& n : notices(lines, "persistence"))
    if (n["state"] == "saved" && n["lapId"].is_string()) out.insert(n["lapId"]);
  return out;
}

std::set<std::string> stored_laps(const std::filesystem::path& dir) {
  auto db = varnell_test::db::raw_open(dir / "gt7.db");
  const auto rows = varnell_test::db::rows(db, "SELECT lap_id FROM stored_laps");
  return {rows.begin(), rows.end()};
}

// The laps the journal holds, when there is one.
std::set<std::string> journal_laps(const std::filesystem::path& dir) {
  std::set<std::string> out;
  if (!std::filesystem::exists(dir / "gt7.pending.json")) return out;
  for (const json& m : json::parse(varnell_test::read_file(dir / "gt7.pending.json")))
    if (m.is_object() && m.contains("Lap")) out.insert(m["Lap"]["lap"]["lapId"]);
  return out;
}

TEST(DevtoolsEngineStorage, EveryLapOfALiveDemoIsSavedAndTheSessionClosed) {
  varnell_test::TempDir dir;
  const auto result = run_devtools({"engine", "--demo", "gt7", "--laps", "3", "--data-dir",
                                    dir.path().string(), "--frame-every", "0"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto lines = json_lines(result.out);
  std::vector<json> persistence;  // of the laps (the session's own messages have no lap id)
  for (const json& n : notices(lines, "persistence"))
    if (n["lapId"].is_string()) persistence.push_back(n);
  ASSERT_EQ(persistence.size(), 6u);
  const std::string session = persistence.front()["sessionId"];
  // Each lap is announced saving and then saved. A slow disk may let the next lap's
  // "saving" come before the last one's "saved": then more than one is pending.
  std::vector<std::string> saving_order, saved_order;
  for (const json& n : persistence) {
    if (n["state"] == "saving") {
      EXPECT_GE(n["pending"], 1) << n;
      EXPECT_LE(n["pending"], 3) << n;
      EXPECT_EQ(n["detail"], "") << n;
      saving_order.push_back(n["lapId"]);
    } else {
      EXPECT_EQ(n["state"], "saved") << n;
      EXPECT_NE(std::find(saving_order.begin(), saving_order.end(), n["lapId"]), saving_order.end())
          << "saved before it was announced: " << n;
      saved_order.push_back(n["lapId"]);
    }
  }
  EXPECT_EQ(saved_order, saving_order);
  EXPECT_EQ(std::set<std::string>(saved_order.begin(), saved_order.end()).size(), 3u);
  EXPECT_EQ(notices(lines, "sessionEnded"),
            (std::vector<json>{{{"kind", "sessionEnded"}, {"sessionId", session}, {"laps", 3}}}));
  auto db = varnell_test::db::raw_open(dir / "gt7.db");
  EXPECT_EQ(varnell_test::db::one(db, "SELECT id, status, source FROM sessions"),
            session + "|closed|live");
  EXPECT_EQ(stored_laps(dir.path()).size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(dir / "gt7.pending.json"));
}

// The fault this pins: a data directory reached through a symbolic link (a linked data
// folder, a home folder on a second disk) never opened "gt7.db", since SQLite refuses a link
// anywhere on the path; laps were journalled for ever. A link at "gt7.db" itself is still
// refused.
TEST(DevtoolsEngineStorage, ADataDirectoryReachedThroughALinkStoresItsLaps) {
  namespace fs = std::filesystem;
  struct Case {
    const char* why;
    // Makes the folders below `root`; answers the --data-dir given and the real folder.
    std::pair<fs::path, fs::path> (*make)(const fs::path& root);
  };
  const Case cases[] = {
      {"the data folder is a link",
       [](const fs::path& root) {
         fs::create_directory(root / "real");
         fs::create_directory_symlink(root / "real", root / "linked");
         return std::pair{root / "linked", root / "real"};
       }},
      {"a parent of the data folder is a link",
       [](const fs::path& root) {
         fs::create_directories(root / "disk" / "share" / "data");
         fs::create_directory_symlink(root / "disk", root / "home");
         return std::pair{root / "home" / "share" / "data", root / "disk" / "share" / "data"};
       }},
  };
  for (const Case& c : cases) {
    varnell_test::TempDir root;
    const auto [given, real] = c.make(root.path());
    const auto opened = run_devtools({"db", "open", "--data-dir", given.string()});
    EXPECT_EQ(opened.exit_code, 0) << c.why << ": " << opened.err;
    const auto result = run_devtools({"engine", "--demo", "gt7", "--laps", "1", "--frame-every",
                                      "0", "--data-dir", given.string()});
    ASSERT_EQ(result.exit_code, 0) << c.why << ": " << result.err;
    EXPECT_EQ(saved_laps(json_lines(result.out)).size(), 1u) << c.why;
    EXPECT_EQ(stored_laps(real).size(), 1u) << c.why;
    EXPECT_FALSE(fs::exists(real / "gt7.pending.json")) << c.why;
    EXPECT_FALSE(fs::is_symlink(real / "gt7.db")) << c.why;
  }

  varnell_test::TempDir root;
  fs::create_directory(root / "data");
  varnell_test::write_file(root / "elsewhere.db", "");
  fs::create_symlink(root / "elsewhere.db", root / "data" / "gt7.db");
  const auto planted = run_devtools({"db", "open", "--data-dir", (root / "data").string()});
  EXPECT_EQ(planted.exit_code, 1);
  EXPECT_NE(planted.err.find("unable to open database file"), std::string::npos) << planted.err;
  EXPECT_EQ(fs::file_size(root / "elsewhere.db"), 0u) << "the link's target is left alone";
}

// Runs `engine --demo gt7 --data-dir DIR` and kills it `grace` (real time) after it prints
// its first "lapCompleted" line; its lines up to then.
std::vector<json> run_until_first_lap_then_kill(
    const std::filesystem::path& dir,
    std::chrono::milliseconds grace = std::chrono::milliseconds(0)) {
  int out[2];
  if (pipe(out)) throw std::runtime_error("pipe failed");
  const std::string tool = varnell_test::devtools_path().string();
  const std::string folder = dir.string();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execl(tool.c_str(), tool.c_str(), "engine", "--demo", "gt7", "--data-dir", folder.c_str(),
          "--frame-every", "0", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text, line;
  char c = 0;
  while (read(out[0], &c, 1) == 1) {
    if (c != '\n') {
      line += c;
      continue;
    }
    text += line + '\n';
    if (line.find("\"lapCompleted\"") != std::string::npos) break;
    line.clear();
  }
  std::this_thread::sleep_for(grace);
  kill(pid, SIGKILL);
  line.clear();  // what it printed before the kill is still in the pipe
  while (read(out[0], &c, 1) == 1) {
    if (c != '\n') {
      line += c;
      continue;
    }
    text += line + '\n';
    line.clear();
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return json_lines(text);
}

TEST(DevtoolsEngineStorage, AKilledRunKeepsWhatWasSavedOrJournalled) {
  for (bool folder_in_the_way : {false, true}) {
    varnell_test::TempDir dir;
    if (folder_in_the_way) std::filesystem::create_directory(dir / "gt7.db");
    const auto killed = run_until_first_lap_then_kill(dir.path());
    ASSERT_FALSE(notices(killed, "session").empty()) << folder_in_the_way;
    std::set<std::string> kept = saved_laps(killed);
    const std::set<std::string> journalled = journal_laps(dir.path());
    kept.insert(journalled.begin(), journalled.end());
    if (folder_in_the_way) {
      EXPECT_TRUE(saved_laps(killed).empty());
      std::filesystem::remove(dir / "gt7.db");
    }

    const auto restart = run_devtools(
        {"engine", "--data-dir", dir.path().string(), "--max-ms", "500", "--frame-every", "0"});
    ASSERT_EQ(restart.exit_code, 0) << restart.err;
    auto db = varnell_test::db::raw_open(dir / "gt7.db");
    const auto sessions = varnell_test::db::rows(
        db, "SELECT status, ended_ms IS NOT NULL FROM sessions WHERE source = 'live'");
    if (!sessions.empty() || !kept.empty()) {
      EXPECT_EQ(sessions, std::vector<std::string>{"interrupted|1"}) << folder_in_the_way;
    }
    // Every lap told saved or journalled is stored, and nothing else but a lap that was
    // completed: the kill may fall between a lap's commit and its "saved" line.
    const std::set<std::string> stored = stored_laps(dir.path());
    for (const std::string& lap : kept) EXPECT_TRUE(stored.contains(lap)) << lap;
    std::set<std::string> completed;
    for (const json& n : notices(killed, "session"))
      if (n["notice"]["kind"] == "lapCompleted") completed.insert(n["notice"]["lap"]["lapId"]);
    for (const std::string& lap : stored) EXPECT_TRUE(completed.contains(lap)) << lap;
    EXPECT_FALSE(std::filesystem::exists(dir / "gt7.pending.json"));
  }
}

// The fault this pins: while another program held "gt7.db" locked, the writer took one
// message per 5 s busy time-out, so a lap completed during the outage sat in memory and a
// kill lost it. Locked for the whole run, the engine is killed a second after its first lap:
// the lap is in the journal, and the next start, with the lock gone, stores it.
TEST(DevtoolsEngineStorage, ALapCompletedWhileTheDatabaseIsLockedSurvivesAKill) {
  varnell_test::TempDir dir;
  ASSERT_EQ(run_devtools({"db", "open", "--data-dir", dir.path().string()}).exit_code, 0);
  std::set<std::string> completed;
  {
    auto locker = varnell_test::db::raw_open(dir / "gt7.db");
    varnell_test::db::exec(locker, "BEGIN EXCLUSIVE");
    const auto killed = run_until_first_lap_then_kill(dir.path(), std::chrono::seconds(1));
    for (const json& n : notices(killed, "session"))
      if (n["notice"]["kind"] == "lapCompleted") completed.insert(n["notice"]["lap"]["lapId"]);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_TRUE(saved_laps(killed).empty()) << "nothing could be stored";
    EXPECT_EQ(journal_laps(dir.path()), completed);
    varnell_test::db::exec(locker, "ROLLBACK");
  }
  const auto restart = run_devtools(
      {"engine", "--data-dir", dir.path().string(), "--max-ms", "500", "--frame-every", "0"});
  ASSERT_EQ(restart.exit_code, 0) << restart.err;
  EXPECT_EQ(stored_laps(dir.path()), completed);
  EXPECT_FALSE(std::filesystem::exists(dir / "gt7.pending.json"));
}

// One Ethernet frame of an IPv4 UDP datagram from 192.168.1.40:33739 to this PC's 33740.
std::vector<std::uint8_t> console_frame(const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> f(14, 0);
  f[12] = 0x08;
  const std::size_t ip_len = 20 + 8 + payload.size();
  const std::uint8_t ip[20] = {0x45,
                               0,
                               static_cast<std::uint8_t>(ip_len >> 8),
                               static_cast<std::uint8_t>(ip_len),
                               0,
                               0,
                               0x40,
                               0,
                               64,
                               17,
                               0,
                               0,
                               192,
                               168,
                               1,
                               40,
                               192,
                               168,
                               1,
                               10};
  f.insert(f.end(), ip, ip + 20);
  const std::size_t udp_len = 8 + payload.size();
  const std::uint8_t udp[8] = {0x83,
                               0xCB,
                               0x83,
                               0xCC,
                               static_cast<std::uint8_t>(udp_len >> 8),
                               static_cast<std::uint8_t>(udp_len),
                               0,
                               0};
  f.insert(f.end(), udp, udp + 8);
  f.insert(f.end(), payload.begin(), payload.end());
  return f;
}

TEST(DevtoolsEngineStorage, ACapturesLapsAreStoredFromItsConsole) {
  varnell_test::TempDir dir;
  const std::string path = (dir / "laps.pcap").string();
  pcap_t* dead = pcap_open_dead(DLT_EN10MB, 65535);
  pcap_dumper_t* dumper = pcap_dump_open(dead, path.c_str());
  ASSERT_NE(dumper, nullptr) << pcap_geterr(dead);
  auto demo =
      varnell_core::gt7::demo::build_demo_track(varnell_core::gt7::protocol::raw::PacketType::C);
  std::int64_t us = 1'700'000'000'000'000;
  constexpr int kDatagrams = 60 * 130;  // a little over a demo lap at 60 Hz
  for (int i = 0; i < kDatagrams; ++i, us += 16'667) {
    const auto frame = console_frame(varnell_core::gt7::demo::next_demo_packet(demo));
    pcap_pkthdr h{};
    h.ts.tv_sec = us / 1'000'000;
    h.ts.tv_usec = us % 1'000'000;
    h.caplen = h.len = static_cast<bpf_u_int32>(frame.size());
    pcap_dump(reinterpret_cast<u_char*>(dumper), &h, frame.data());
  }
  pcap_dump_close(dumper);
  pcap_close(dead);
  const auto data = dir / "data";
  std::filesystem::create_directory(data);

  const auto result =
      run_devtools({"engine", "--pcap", path, "--data-dir", data.string(), "--frame-every", "0"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto lines = json_lines(result.out);
  EXPECT_EQ(lines.back()["reason"], "source-end");
  // The last datagram at its capture time after the first, then 3 s of silence.
  EXPECT_GE(lines.back()["engineMs"].get<std::int64_t>(), (kDatagrams - 1) * 16'667 / 1000 + 3000);
  const auto connected = notices(lines, "connected");
  EXPECT_FALSE(connected.empty());
  const auto laps = saved_laps(lines);
  EXPECT_FALSE(laps.empty()) << result.out.substr(0, 2000);
  EXPECT_EQ(stored_laps(data), laps);

  varnell_test::write_file(dir / "notes.txt", "lap times of Sunday\n");
  const auto refused = run_devtools({"engine", "--pcap", (dir / "notes.txt").string()});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_TRUE(refused.err.starts_with("error: ")) << refused.err;
  EXPECT_NE(refused.err.find("format"), std::string::npos) << refused.err;
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"engine", "--port", "33740"}, {"engine", "--pcap", path, "--port", "0"}}) {
    EXPECT_EQ(run_devtools(args).exit_code, 2);
  }
}

}  // namespace
