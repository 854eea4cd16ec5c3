/*
 * Drives the Discord bot of the devtools program from outside and checks its printed lines, its
 * files and its log. Some tests use the command tap, where nothing connects; the others start a
 * fake Discord on loopback, which writes an endpoints file that is passed on to the tool. A test
 * writes the token and a script of JSON lines, runs the tool, stops the fake and compares what
 * both sides reported. The shell and request tests also redirect the configuration folder, because
 * the key that seals the token lives there and not in the data directory. Many tests end by
 * searching for the token in whatever was written.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "devtools/discord_fake_process.h"
#include "support/json_lines.h"
#include "support/paths.h"
#include "support/run_command.h"

// Named, not anonymous: the tests of this folder are built in batches.
namespace devtools_discord_test {

using nlohmann::json;
using varnell_test::json_lines;
using varnell_test::run_devtools;

// The thread names come as a JSON array that may hold the same name several times, so they are
// counted instead of looked up.
int count_named(const json& names, const std::string& name) {
  return static_cast<int>(std::count(names.begin(), names.end(), name));
}

// The controller driven from outside with the command tap: nothing connects anywhere.
TEST(DevtoolsDiscord, TapScriptWalksTheControllerAndItsPlays) {
  varnell_test::TempDir dir;
  const std::string token(59, 'k');
  varnell_test::write_file(dir / "T", token);
  varnell_test::write_file(dir / "C",
                           "{\"status\":true}\n{\"volume\":1.5}\n{\"volume\":-0.5}\n"
                           "{\"start\":true}\n{\"status\":true}\n{\"threads\":true}\n"
                           "{\"start\":true}\n{\"threads\":true}\n"
                           "{\"play\":\"en/volta_01\"}\n"
                           "{\"playList\":[\"radio/bip_in\",\"radio/bip_out\"]}\n"
                           "{\"stop\":true}\n{\"status\":true}\n");
  const auto run =
      run_devtools({"discord", "--tap", "--token-file", (dir / "T").string(), "--data-dir",
                    (dir / "D").string(), "--script", (dir / "C").string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto lines = json_lines(run.out);
  // The twelve script lines give one output line each, then come the list of plays and the end
  // line.
  ASSERT_EQ(lines.size(), 14U) << run.out;
  EXPECT_EQ(lines[0].dump(),
            R"({"status":{"botName":null,"channel":null,"error":null,"servers":0,"state":"off"}})");
  // The answer shows both the volume given and the one stored after limiting it to 0..1: 1.5
  // becomes 1.0 and −0.5 becomes 0.0.
  EXPECT_EQ(lines[1].dump(), R"({"volume":{"given":1.5,"stored":1.0}})");
  EXPECT_EQ(lines[2].dump(), R"({"volume":{"given":-0.5,"stored":0.0}})");
  EXPECT_EQ(lines[3].dump(), R"({"start":null})");
  // The tap never completes a connection, so the state stays at "connecting" until the stop.
  EXPECT_EQ(lines[4]["status"]["state"], "connecting");
  EXPECT_EQ(count_named(lines[5]["threads"], "varnell-discord"), 2) << lines[5];
  EXPECT_EQ(lines[6].dump(), R"({"start":null})");
  // The second start must not add threads: the count is still 2, as after the first one.
  EXPECT_EQ(count_named(lines[7]["threads"], "varnell-discord"), 2) << "the runtime is kept";
  EXPECT_EQ(lines[8].dump(), R"({"play":"en/volta_01"})");
  EXPECT_EQ(lines[11]["status"]["state"], "off");
  // Each play command is one inner list, so the two clips of the playList stay together.
  EXPECT_EQ(lines[12].dump(), R"({"plays":[["en/volta_01"],["radio/bip_in","radio/bip_out"]]})");
  EXPECT_EQ(lines[13]["devtools"], "end");
  // Shutting down has a time limit, so a thread that hangs at the end shows up here.
  EXPECT_LE(lines[13]["shutdownMs"].get<int>(), 2'200);
  EXPECT_EQ(run.out.find(token), std::string::npos) << "the token is never printed";
}

TEST(DevtoolsDiscord, WaitStateReportsTheStatusItSawAndBadLinesAreRefused) {
  varnell_test::TempDir dir;
  varnell_test::write_file(dir / "C",
                           "{\"waitState\":\"connecting\",\"timeoutMs\":50}\n"
                           "{\"start\":true}\n{\"waitState\":\"connecting\",\"timeoutMs\":50}\n"
                           "{\"volume\":0.35}\n");
  const auto run = run_devtools(
      {"discord", "--tap", "--data-dir", (dir / "D").string(), "--script", (dir / "C").string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto lines = json_lines(run.out);
  // Four script lines plus the plays and the end line that a tap run adds.
  ASSERT_EQ(lines.size(), 6U) << run.out;
  // Nothing has been started yet, so the wait runs out its 50 ms and reports the state it last
  // saw. Running out of time is an answer and not an error: the script goes on and the exit code
  // stays 0.
  EXPECT_EQ(lines[0]["waitState"]["reached"], false);
  EXPECT_GE(lines[0]["waitState"]["ms"].get<int>(), 50);
  EXPECT_EQ(lines[0]["waitState"]["status"]["state"], "off");
  EXPECT_EQ(lines[2]["waitState"]["reached"], true);
  EXPECT_EQ(lines[3].dump(), R"({"volume":{"given":0.35,"stored":0.35}})");

  const struct {
    const char* script;
    const char* err;
  } bad[] = {
      {"{\"start\":true}\n{\"play\":7}\n", "error: script line 2: "},
      {"\n# note\n{\"sleepMs\":-1}\n", "error: script line 3: \"sleepMs\" must be 0..600000\n"},
      {"{\"waitState\":\"off\",\"timeoutMs\":5,\"x\":1}\n",
       "error: script line 1: \"waitState\" takes only \"timeoutMs\"\n"},
      {"[1]\n", "error: script line 1: expected a JSON object\n"},
  };
  for (const auto& c : bad) {
    varnell_test::write_file(dir / "B", c.script);
    const auto refused = run_devtools(
        {"discord", "--tap", "--data-dir", (dir / "D").string(), "--script", (dir / "B").string()});
    EXPECT_EQ(refused.exit_code, 1) << c.script;
    EXPECT_EQ(refused.out, "") << "no step runs before the whole script is read: " << c.script;
    // Compares the beginning only, since the first case leaves the rest of its message open.
    EXPECT_EQ(refused.err.rfind(c.err, 0), 0U) << refused.err;
  }
}

using varnell_test::FakeProcess;
using varnell_test::read_all;

// The fake's REST answers by path. The application names two possible owners, 7 as its owner and
// 42 as the owner of its team, and the check is expected to report 42. There is no gateway part,
// as the start already fails at the second answer.
const char* kScenario =
    R"({"rest":{"/api/v10/applications/@me":{"status":200,"body":{"id":"1234","name":"Pit Radio","owner":{"id":"7"},"team":{"owner_user_id":"42"}}},"/api/v10/users/@me":{"status":200,"body":{"id":"99","username":"pitbot","discriminator":"0"}}}})";

// The outside check: the controller against the fake on loopback, the token never shown.
TEST(DevtoolsDiscordFake, CheckAndStartAgainstTheFake) {
  varnell_test::TempDir dir;
  const std::string token = "Qx" + std::string(57, 'q');
  varnell_test::write_file(dir / "T", token);
  FakeProcess fake(dir.path(), kScenario);
  const std::string endpoints = (dir / "R" / "endpoints.json").string();
  ASSERT_TRUE(std::filesystem::exists(endpoints));
  const auto written = nlohmann::json::parse(read_all(endpoints));
  // The page for links in a browser remains the public site, while the REST address points to
  // loopback. The port is not fixed, so the address is compared up to the colon.
  EXPECT_EQ(written["web"], "discord.com");
  EXPECT_EQ(written["rest"].get<std::string>().rfind("https://127.0.0.1:", 0), 0U);

  varnell_test::write_file(dir / "C",
                           "{\"check\":true}\n{\"start\":true}\n"
                           "{\"waitState\":\"error\",\"timeoutMs\":5000}\n");
  const auto run =
      run_devtools({"discord", "--endpoints", endpoints, "--token-file", (dir / "T").string(),
                    "--data-dir", (dir / "D").string(), "--script", (dir / "C").string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto lines = json_lines(run.out);
  // Three script lines and the end line; without the tap there is no line of plays.
  ASSERT_EQ(lines.size(), 4U) << run.out;
  EXPECT_EQ(lines[0].dump(),
            R"({"check":{"application":{"id":"1234","name":"Pit Radio","owner":"42"}}})");
  EXPECT_EQ(lines[2]["waitState"]["reached"], true);
  const auto& status = lines[2]["waitState"]["status"];
  EXPECT_EQ(status["botName"], nullptr);
  EXPECT_EQ(status["error"], "other") << "the user body lacks mfa_enabled";
  EXPECT_EQ(status["state"], "error");

  // A 29-byte token: the same answer as a rejected one, and nothing sent.
  varnell_test::write_file(dir / "T29", std::string(29, 'q'));
  varnell_test::write_file(dir / "C1", "{\"check\":true}\n");
  const auto short_token =
      run_devtools({"discord", "--endpoints", endpoints, "--token-file", (dir / "T29").string(),
                    "--data-dir", (dir / "D").string(), "--script", (dir / "C1").string()});
  ASSERT_EQ(short_token.exit_code, 0) << short_token.err;
  EXPECT_EQ(json_lines(short_token.out)[0].dump(), R"({"check":{"error":"invalidToken"}})");

  // Stopping comes before the comparison below because the fake prints its closing line as it
  // ends.
  EXPECT_EQ(fake.stop(), 0) << "SIGTERM ends it cleanly";
  // Three requests in all: one from the check, two from the start, which asks for the application
  // and then for the user. The check with the 29-byte token adds none.
  EXPECT_EQ(fake.output(),
            "{\"rest\":{\"authorization\":\"ok\",\"method\":\"GET\",\"path\":\"/api/v10/"
            "applications/@me\"}}\n"
            "{\"rest\":{\"authorization\":\"ok\",\"method\":\"GET\",\"path\":\"/api/v10/"
            "applications/@me\"}}\n"
            "{\"rest\":{\"authorization\":\"ok\",\"method\":\"GET\",\"path\":\"/api/v10/"
            "users/@me\"}}\n"
            "{\"fake\":\"end\",\"gatewayHeartbeats\":0}\n");
  const std::string log = read_all(dir / "D" / "logs" / "gt7.log");
  EXPECT_NE(log.find("discord bot stopped: failed to deserialize response body"), std::string::npos)
      << log;
  // Looks for the first 20 characters instead of the full token, so that a shortened copy is found
  // as well.
  for (const std::string& seen : {run.out, run.err, fake.output(), log})
    EXPECT_EQ(seen.find(token.substr(0, 20)), std::string::npos) << "no token byte run shown";
}

// The outside check of following the owner: follow.json and auth-4004.json of
// tests/discord/scenarios through the fake, the bot started and stopped by a script. With
// the scenario's voice server the bot's own voice connection stands before "inVoice", and
// the move within the guild keeps it (one connected line).
struct ScenarioCase {
  std::string scenario;  // in tests/discord/scenarios
  // Commands as JSON lines, written to the file given with --script.
  std::string script;
  std::vector<std::string> statuses;  // the waitState's and the status lines' status
  std::vector<std::string> gateway;   // the fake's gateway lines, in order
  std::vector<std::string> voice;     // the fake voice server's lines, in order
  std::string warning;                // a line D/logs/gt7.log holds; empty: none needed
};

// Runs the scenario's fake and `varnell-devtools discord` with its script against it.
void check_scenario(const ScenarioCase& c) {
  // Names the scenario in each failure message, since the callers run several of them in a loop.
  SCOPED_TRACE(c.scenario);
  const auto scenarios = varnell_test::source_dir() / "tests" / "discord" / "scenarios";
  varnell_test::TempDir dir;
  varnell_test::write_file(dir / "T", "Qx" + std::string(57, 'q'));
  FakeProcess fake(dir.path(), read_all(scenarios / c.scenario));
  varnell_test::write_file(dir / "C", c.script);
  const auto run = run_devtools({"discord", "--endpoints", (dir / "R" / "endpoints.json").string(),
                                 "--token-file", (dir / "T").string(), "--data-dir",
                                 (dir / "D").string(), "--script", (dir / "C").string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Collects the statuses in the order printed, from waits and from plain status commands alike,
  // so a case lists them in one sequence.
  std::vector<std::string> statuses;
  for (const auto& line : json_lines(run.out)) {
    if (line.contains("waitState")) statuses.push_back(line["waitState"]["status"].dump());
    if (line.contains("status")) statuses.push_back(line["status"].dump());
  }
  EXPECT_EQ(statuses, c.statuses) << run.out;
  // The fake has to end before its output is read; otherwise the end line checked below could be
  // missing.
  EXPECT_EQ(fake.stop(), 0);
  std::vector<std::string> gateway;
  std::vector<std::string> voice;
  json end;
  // Sorts the fake's lines into gateway and voice. Each list keeps its order, but the order
  // between the two is not compared, because they belong to separate connections.
  for (const auto& line : json_lines(fake.output())) {
    if (line.contains("gateway")) gateway.push_back(line.dump());
    if (line.contains("voice")) voice.push_back(line.dump());
    if (line.contains("fake")) end = line;
  }
  EXPECT_EQ(gateway, c.gateway) << fake.output();
  EXPECT_EQ(voice, c.voice) << fake.output();
  EXPECT_EQ(end["fake"], "end");
  // The end line counts voice heartbeats exactly when the case expects voice lines.
  EXPECT_EQ(end.contains("voiceHeartbeats"), !c.voice.empty()) << end;
  if (!c.warning.empty()) {
    const std::string log = read_all(dir / "D" / "logs" / "gt7.log");
    EXPECT_NE(log.find(c.warning), std::string::npos) << log;
  }
}

// The lines below are compared as text. A dumped nlohmann object has its keys in alphabetical
// order, so the constants must be written in that order too. The fake prints "ok" in place of the
// token.
const char* kIdentifyLine =
    R"({"gateway":{"identify":{"intents":129,"large_threshold":50,"presence":false,"shard":[0,1],"token":"ok"}}})";
const char* kJoinLine =
    R"({"gateway":{"op4":{"channel_id":"200","guild_id":"100","self_deaf":false,"self_mute":false}}})";
// Leaving is the same operation as joining, with null as the channel.
const char* kLeaveLine =
    R"({"gateway":{"op4":{"channel_id":null,"guild_id":"100","self_deaf":false,"self_mute":false}}})";
const char* kCloseLine = R"({"gateway":{"close":{"code":1000,"reason":"closing connection"}}})";
// The server id is the guild's id from the join, and the user id is the one the bot has in the
// scenario.
const char* kVoiceIdentifyLine =
    R"({"voice":{"identify":{"server_id":"100","session_id":"ok","token":"ok","user_id":"99"}}})";
const char* kInRadio =
    R"({"botName":"Pit Radio","channel":"Pit › Radio","error":null,"servers":1,"state":"inVoice"})";
// After a failed voice connection the bot stays connected to its server and goes back to waiting,
// with "voice" as the error; the state is not "error".
const char* kWaitingWithVoice =
    R"({"botName":"Pit Radio","channel":null,"error":"voice","servers":1,"state":"waiting"})";
// Stopping also clears the bot's name, so this equals the status before any start.
const char* kOff = R"({"botName":null,"channel":null,"error":null,"servers":0,"state":"off"})";

// In the first case the owner moves from channel 200 to 201 during the four seconds of sleep, so
// the second status names "Radio 2". The gateway sees a second op4 for the move, while the voice
// list still holds one identify and one connected line. In the second case the bot's name is
// already known when the gateway turns the token away, and no op4 or voice line follows.
TEST(DevtoolsDiscordFake, FollowsTheOwnerThroughTheFakesGateway) {
  const ScenarioCase cases[] = {
      {"follow.json",
       "{\"start\":true}\n{\"waitState\":\"inVoice\",\"timeoutMs\":5000}\n{\"sleepMs\":4000}\n"
       "{\"status\":true}\n{\"stop\":true}\n{\"sleepMs\":500}\n{\"status\":true}\n",
       {R"({"botName":"Pit Radio","channel":"Pit › Radio","error":null,"servers":1,"state":"inVoice"})",
        R"({"botName":"Pit Radio","channel":"Pit › Radio 2","error":null,"servers":1,"state":"inVoice"})",
        R"({"botName":null,"channel":null,"error":null,"servers":0,"state":"off"})"},
       {R"({"gateway":{"identify":{"intents":129,"large_threshold":50,"presence":false,"shard":[0,1],"token":"ok"}}})",
        R"({"gateway":{"op4":{"channel_id":"200","guild_id":"100","self_deaf":false,"self_mute":false}}})",
        R"({"gateway":{"op4":{"channel_id":"201","guild_id":"100","self_deaf":false,"self_mute":false}}})",
        R"({"gateway":{"op4":{"channel_id":null,"guild_id":"100","self_deaf":false,"self_mute":false}}})",
        R"({"gateway":{"close":{"code":1000,"reason":"closing connection"}}})"},
       {R"({"voice":{"identify":{"server_id":"100","session_id":"ok","token":"ok","user_id":"99"}}})",
        R"({"voice":{"connected":{"discovery":74,"mode":"aead_aes256_gcm_rtpsize"}}})"},
       ""},
      {"auth-4004.json",
       "{\"start\":true}\n{\"waitState\":\"error\",\"timeoutMs\":5000}\n",
       {R"({"botName":"Pit Radio","channel":null,"error":"invalidToken","servers":0,"state":"error"})"},
       {R"({"gateway":{"identify":{"intents":129,"large_threshold":50,"presence":false,"shard":[0,1],"token":"ok"}}})"},
       {},
       ""},
  };
  for (const auto& c : cases) check_scenario(c);
}

// The outside check of the bot's own voice connection: the mode where the server offers no
// AES, a connection refused until the retries are spent, and the bot removed from the call
// (4014) until the owner's next voice state there.
TEST(DevtoolsDiscordVoiceConnection, TheVoiceScenariosThroughTheFake) {
  // The sleeps are fitted to the scenarios. In the refusing case 11 s outlast the retries, so the
  // status is read after the last attempt; the gateway sees one join for all six. In the dropped
  // case the call ends at about 3 s, the status at 4 s shows the bot waiting, and the owner's
  // voice state at about 8 s falls into the 10 s wait that follows. The bot leaves and joins again
  // in between, which gives the second pair of op4 lines.
  const ScenarioCase cases[] = {
      {"xchacha.json",
       "{\"start\":true}\n{\"waitState\":\"inVoice\",\"timeoutMs\":5000}\n{\"stop\":true}\n"
       "{\"sleepMs\":500}\n{\"status\":true}\n",
       {kInRadio, kOff},
       {kIdentifyLine, kJoinLine, kLeaveLine, kCloseLine},
       {kVoiceIdentifyLine,
        R"({"voice":{"connected":{"discovery":74,"mode":"aead_xchacha20_poly1305_rtpsize"}}})"},
       ""},
      // Six attempts, each closed after its Identify, 0.25 s to 4 s apart (under 9 s in all).
      {"voice-refuses.json",
       "{\"start\":true}\n{\"sleepMs\":11000}\n{\"status\":true}\n{\"stop\":true}\n"
       "{\"sleepMs\":500}\n",
       {kWaitingWithVoice},
       {kIdentifyLine, kJoinLine, kLeaveLine, kCloseLine},
       {kVoiceIdentifyLine, R"({"voice":{"close":{"code":4015}}})", kVoiceIdentifyLine,
        R"({"voice":{"close":{"code":4015}}})", kVoiceIdentifyLine,
        R"({"voice":{"close":{"code":4015}}})", kVoiceIdentifyLine,
        R"({"voice":{"close":{"code":4015}}})", kVoiceIdentifyLine,
        R"({"voice":{"close":{"code":4015}}})", kVoiceIdentifyLine,
        R"({"voice":{"close":{"code":4015}}})"},
       "discord: cannot join the voice channel: failed to join voice channel: establishing "
       "connection failed"},
      // The close comes 3 s into the call, the owner's next voice state 5 s after it.
      {"voice-drop-4014.json",
       "{\"start\":true}\n{\"waitState\":\"inVoice\",\"timeoutMs\":5000}\n"
       "{\"sleepMs\":4000}\n{\"status\":true}\n"
       "{\"waitState\":\"inVoice\",\"timeoutMs\":10000}\n{\"stop\":true}\n"
       "{\"sleepMs\":500}\n",
       {kInRadio, kWaitingWithVoice, kInRadio},
       {kIdentifyLine, kJoinLine, kLeaveLine, kJoinLine, kLeaveLine, kCloseLine},
       {kVoiceIdentifyLine,
        R"({"voice":{"connected":{"discovery":74,"mode":"aead_aes256_gcm_rtpsize"}}})",
        R"({"voice":{"close":{"code":4014}}})", kVoiceIdentifyLine,
        R"({"voice":{"connected":{"discovery":74,"mode":"aead_aes256_gcm_rtpsize"}}})"},
       "discord: cannot join the voice channel: failed to join voice channel: establishing "
       "connection failed"},
  };
  for (const auto& c : cases) check_scenario(c);
}

TEST(DevtoolsDiscordFake, RejectedTokenAndTheRulesOfTheEndpoints) {
  varnell_test::TempDir dir;
  varnell_test::write_file(dir / "T", std::string(59, 'q'));
  FakeProcess fake(
      dir.path(),
      R"({"rest":{"/api/v10/applications/@me":{"status":401,"body":{"message":"401: Unauthorized","code":0}}}})");
  const std::string endpoints = (dir / "R" / "endpoints.json").string();
  varnell_test::write_file(dir / "C", "{\"check\":true}\n");
  const auto rejected =
      run_devtools({"discord", "--endpoints", endpoints, "--token-file", (dir / "T").string(),
                    "--data-dir", (dir / "D").string(), "--script", (dir / "C").string()});
  ASSERT_EQ(rejected.exit_code, 0) << rejected.err;
  // A token refused by the server with 401 gets the same answer as one that is too short to be
  // sent.
  EXPECT_EQ(json_lines(rejected.out)[0].dump(), R"({"check":{"error":"invalidToken"}})");

  // Runs that must end before anything is sent. The first two have just one address outside
  // loopback, once the REST one and once the gateway, so each is checked on its own. The third
  // gives no endpoints at all, and the tap does not replace them, because the script asks for a
  // check.
  const struct {
    std::string endpoints;
    std::vector<std::string> extra;
    const char* err;
  } refused[] = {
      {R"({"rest":"https://discord.com/api/v10","gateway":"wss://127.0.0.1:1/","web":"discord.com"})",
       {},
       "error: endpoints must be on loopback\n"},
      {R"({"rest":"https://127.0.0.1:1/api/v10","gateway":"wss://gateway.discord.gg/","web":"x"})",
       {},
       "error: endpoints must be on loopback\n"},
      {"", {"--tap"}, "error: --endpoints is needed\n"},  // a check never goes to Discord
  };
  for (const auto& c : refused) {
    std::vector<std::string> args{"discord"};
    // An empty text leaves the option out, instead of passing an empty file.
    if (!c.endpoints.empty()) {
      varnell_test::write_file(dir / "E", c.endpoints);
      args.insert(args.end(), {"--endpoints", (dir / "E").string()});
    }
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    args.insert(args.end(), {"--token-file", (dir / "T").string(), "--data-dir",
                             (dir / "D").string(), "--script", (dir / "C").string()});
    const auto run = run_devtools(args);
    EXPECT_EQ(run.exit_code, 1) << c.endpoints;
    EXPECT_EQ(run.err, c.err) << c.endpoints;
    // The refusal comes before the first script step, so no output line is printed.
    EXPECT_EQ(run.out, "");
  }
  varnell_test::write_file(dir / "C2", "{\"start\":true}\n");
  // Starting the bot without the tap needs the endpoints just as a check does.
  const auto no_endpoints = run_devtools(
      {"discord", "--data-dir", (dir / "D").string(), "--script", (dir / "C2").string()});
  EXPECT_EQ(no_endpoints.err, "error: --endpoints is needed\n");
  EXPECT_EQ(fake.stop(), 0);
}

// XDG_CONFIG_HOME for the tools this process runs, restored at the end of the scope.
class ConfigHome {
 public:
  // The variable belongs to the whole test process and is inherited by the tools started while the
  // object lives. Two objects may follow each other or be nested, but must end in reverse order,
  // since each one restores the value it found.
  explicit ConfigHome(const std::filesystem::path& folder) {
    // The old value is copied into a string at once, because the pointer from getenv may no longer
    // be valid after setenv.
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old;
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  }
  // A variable that was not set before is removed again. Setting it to an empty text would leave a
  // different environment for the tests that follow.
  ~ConfigHome() {
    if (saved_) {
      ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
  }

 private:
  // Empty when the variable was not set, which is different from being set to an empty text.
  std::optional<std::string> saved_;
};

// Uses lstat, so a symbolic link would show its own mode and not that of its target. The mask
// drops the file type and keeps the permission bits with setuid, setgid and sticky. If the call
// fails, the expectation reports it and the result is 0.
mode_t mode_of(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Every file below `folder` whose bytes hold `needle`.
std::vector<std::string> files_holding(const std::filesystem::path& folder,
                                       const std::string& needle) {
  std::vector<std::string> found;
  // The folder must exist, since the iterator throws on a missing one. Folders and special files
  // are skipped, and the content is searched as raw bytes.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && read_all(entry.path()).find(needle) != std::string::npos)
      found.push_back(entry.path().string());
  return found;
}

// The shell's start-up from outside: a plain token in "discord.json" is sealed at once under
// the configuration folder's key, the real bot looks its application up at the fake, and
// nothing of the data directory (nor its export) holds the token or the key.
TEST(DevtoolsShellDiscord, StartsTheBotFromTheSettingsFileAndSealsItsToken) {
  varnell_test::TempDir dir;
  const std::string token = "Qx" + std::string(57, 'q');
  varnell_test::write_file(dir / "T", token);
  FakeProcess fake(dir.path(), kScenario);
  const std::string endpoints = (dir / "R" / "endpoints.json").string();
  ASSERT_TRUE(std::filesystem::exists(endpoints));
  const auto data = dir / "D";
  // The shell finds the directory with the settings already in it, the token still in plain text.
  std::filesystem::create_directories(data);
  varnell_test::write_file(data / "discord.json",
                           "{\"token\":\"" + token +
                               "\",\"enabled\":true,\"volume\":0.35,\"appId\":1234,"
                               "\"botName\":\"Pit Radio\"}");
  {
    // The first folder, "C", is where the key is created. The block ends before the export, which
    // therefore runs with the usual configuration folder.
    ConfigHome home(dir / "C");
    const auto run = run_devtools({"shell", "--data-dir", data.string(), "--discord-endpoints",
                                   endpoints, "--max-ms", "1500"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out.find(token), std::string::npos);
  }
  const std::string lookup =
      "{\"rest\":{\"authorization\":\"ok\",\"method\":\"GET\",\"path\":\"/api/v10/"
      "applications/@me\"}}\n";
  // Compares the beginning only, as the bot may have sent further requests before the shell ended.
  EXPECT_TRUE(fake.output().starts_with(lookup)) << fake.output();

  // The file is compared from both ends: the marker of a sealed token at the front and the other
  // settings, unchanged, at the back. The sealed text between them is not compared.
  const std::string file = read_all(data / "discord.json");
  const std::string head = "{\n  \"token\": \"sealed:v1:";
  ASSERT_TRUE(file.starts_with(head)) << file;
  const std::string tail =
      "\",\n  \"enabled\": true,\n  \"volume\": 0.35,\n  \"appId\": 1234,\n  \"botName\": \"Pit "
      "Radio\"\n}";
  EXPECT_TRUE(file.ends_with(tail)) << file;
  // This covers every file below the data directory, the log included, and not just the settings.
  EXPECT_EQ(files_holding(data, token), std::vector<std::string>{});
  const auto config = dir / "C" / "com.varnell.app";
  // The settings and the key can be read and written by their owner alone, and the folder of the
  // key can be entered by the owner alone.
  EXPECT_EQ(mode_of(data / "discord.json"), 0600);
  EXPECT_EQ(mode_of(config / "secret.key"), 0600);
  EXPECT_EQ(mode_of(config), 0700);
  const std::string key = read_all(config / "secret.key");
  // The key is 32 raw bytes, not a text form of them, so the searches below look for those exact
  // bytes.
  ASSERT_EQ(key.size(), 32U);

  // The export carries neither the file nor the token nor the key (deflated entries: see the
  // exporter's own test for the inflated bytes).
  const auto archive = dir / "O.gt7backup";
  // The archive is written next to the data directory, so the later search of that directory does
  // not include it.
  const auto exported =
      run_devtools({"backup", "export", archive.string(), "--data-dir", data.string()});
  ASSERT_EQ(exported.exit_code, 0) << exported.err;
  const std::string bytes = read_all(archive);
  EXPECT_EQ(bytes.find("discord"), std::string::npos);
  EXPECT_EQ(bytes.find(token), std::string::npos);
  EXPECT_EQ(bytes.find(key), std::string::npos);

  // Under another configuration folder the seal cannot be opened: one warning, no lookup.
  const std::size_t seen = json_lines(fake.output()).size();
  {
    // With "E" as the configuration folder the shell does not find the key that sealed the token.
    ConfigHome home(dir / "E");
    const auto run = run_devtools({"shell", "--data-dir", data.string(), "--discord-endpoints",
                                   endpoints, "--max-ms", "800"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
  }
  const std::string log = read_all(data / "logs" / "gt7.log");
  EXPECT_NE(log.find("discord: the stored bot token cannot be unsealed; set it up again"),
            std::string::npos)
      << log;
  // The fake is still running and its output only grows, so an equal number of lines means that no
  // request arrived.
  EXPECT_EQ(json_lines(fake.output()).size(), seen) << "nothing sent to Discord";
  // Failing to open the seal must not erase the token: with the first folder back in place, the
  // same file can be used again.
  EXPECT_EQ(read_all(data / "discord.json"), file) << "the file is kept as it was";

  // A reset of the user's data forgets the bot and removes its file; the key stays.
  varnell_test::write_file(dir / "S",
                           "{\"window\":\"main\",\"subscribe\":true}\n"
                           "{\"window\":\"main\",\"request\":\"reset_app_data\",\"params\":{}}\n");
  {
    // Back to the folder with the right key, so the reset meets a bot that is set up and not one
    // whose seal cannot be opened.
    ConfigHome home(dir / "C");
    const auto run =
        run_devtools({"shell", "--data-dir", data.string(), "--discord-endpoints", endpoints,
                      "--script", (dir / "S").string(), "--max-ms", "1500"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // Without this flag the loop would pass unnoticed if the request got no answer line at all.
    bool answered = false;
    for (const auto& line : json_lines(run.out))
      if (line.value("request", "") == "reset_app_data") {
        EXPECT_EQ(line["answer"], nullptr) << line;
        answered = true;
      }
    EXPECT_TRUE(answered) << run.out;
  }
  // The reset deletes the settings file, while the key in the configuration folder keeps its
  // bytes.
  EXPECT_FALSE(std::filesystem::exists(data / "discord.json"));
  EXPECT_EQ(read_all(config / "secret.key"), key);
  EXPECT_EQ(fake.stop(), 0);
  EXPECT_EQ(fake.output().find(token), std::string::npos);
}

// The program's start-up (as the shell runs it) plugs the bot's own voice connection in: the
// bot started from the settings joins the owner's channel through the fake voice server.
TEST(DevtoolsShellDiscord, TheStartUpPlugsTheVoiceConnectionIn) {
  varnell_test::TempDir dir;
  const std::string token = "Qx" + std::string(57, 'q');
  varnell_test::write_file(dir / "T", token);
  FakeProcess fake(dir.path(), read_all(varnell_test::source_dir() / "tests" / "discord" /
                                        "scenarios" / "follow.json"));
  const auto data = dir / "D";
  std::filesystem::create_directories(data);
  // The smallest settings that start a bot: no application id and no name, and a volume written as
  // a whole number.
  varnell_test::write_file(data / "discord.json",
                           "{\"token\":\"" + token + "\",\"enabled\":true,\"volume\":1}");
  {
    ConfigHome home(dir / "C");
    // No script is given: the saved settings alone must lead the bot into the channel within the
    // two seconds the shell runs.
    const auto run = run_devtools({"shell", "--data-dir", data.string(), "--discord-endpoints",
                                   (dir / "R" / "endpoints.json").string(), "--max-ms", "2000"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
  }
  // The voice lines are collected after the fake has ended, when its output is complete.
  EXPECT_EQ(fake.stop(), 0);
  std::vector<std::string> voice;
  for (const auto& line : json_lines(fake.output()))
    if (line.contains("voice")) voice.push_back(line.dump());
  EXPECT_EQ(voice,
            (std::vector<std::string>{
                kVoiceIdentifyLine,
                R"({"voice":{"connected":{"discovery":74,"mode":"aead_aes256_gcm_rtpsize"}}})"}))
      << fake.output();
}

// The seven methods from a window of the shell, its bot against the fake: the issue's script,
// each step well after the one before (requests run at once, and a save waits on its check).
TEST(DevtoolsShellDiscord, TheMethodsFromAWindowAndTheirAnswers) {
  varnell_test::TempDir dir;
  const std::string token = "Qx" + std::string(57, 'q');
  varnell_test::write_file(dir / "T", token);
  // The bot's own user in full: its start-up ends waiting, so the forget stops it to "off".
  FakeProcess fake(
      dir.path(),
      R"({"rest":{"/api/v10/applications/@me":{"status":200,"body":{"id":"1234","name":"Pit Radio","owner":{"id":"7"}}},"/api/v10/users/@me":{"status":200,"body":{"id":"99","username":"pitbot","discriminator":"0","mfa_enabled":false}}}})");
  const std::string endpoints = (dir / "R" / "endpoints.json").string();
  ASSERT_TRUE(std::filesystem::exists(endpoints));
  const auto data = dir / "D";
  // Nine requests in order. The null entry marks the save, whose text needs the token and is put
  // together in the loop. "portal" and "Portal" differ in case only, and the invite is asked for
  // after the forget, when there is no application left to invite.
  const char* steps[] = {
      R"("request":"discord_status","params":{})",
      nullptr,  // the save, with the token padded
      R"("request":"discord_volume","params":{"volume":0.7})",
      R"("request":"discord_open","params":{"page":"portal"})",
      R"("request":"discord_open","params":{"page":"Portal"})",
      R"("request":"discord_stop","params":{})",
      R"("request":"discord_forget","params":{})",
      R"("request":"discord_open","params":{"page":"invite"})",
      R"("request":"discord_status","params":{})",
  };
  std::string script = "{\"window\":\"main\",\"subscribe\":true}\n";
  int at = 100;
  // The requests start at 100 ms and follow each other every 300 ms, but the save gets 3000 ms for
  // its check. So the save runs at 400, the volume at 3400 and the last status at 5200 ms; `at`
  // ends at 5500 and the shell stops at 6000 ms.
  for (const char* step : steps) {
    // The save carries two spaces before the token and a line break after it, which have to be
    // trimmed before the token is sent.
    const std::string request =
        step ? std::string(step)
             : "\"request\":\"discord_save\",\"params\":{\"token\":\"  " + token + "\\n\"}";
    script += "{\"window\":\"main\",\"at_ms\":" + std::to_string(at) + "," + request + "}\n";
    at += step ? 300 : 3000;
  }
  varnell_test::write_file(dir / "S", script);
  ConfigHome home(dir / "C");
  const auto run =
      run_devtools({"shell", "--data-dir", data.string(), "--discord-endpoints", endpoints,
                    "--script", (dir / "S").string(), "--max-ms", std::to_string(at + 500)});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Keyed by script line, because the answers of requests that run at once may be printed in
  // another order.
  std::map<int, json> answers;
  std::vector<std::string> opened;
  for (const auto& line : json_lines(run.out)) {
    if (line.contains("opened")) opened.push_back(line["opened"]);
    if (line.contains("request")) answers[line["step"].get<int>()] = line;
  }
  // Asserted before the lookups, as operator[] would add an empty entry for a missing answer.
  ASSERT_EQ(answers.size(), 9U) << run.out;
  const auto answer = [&](int step) { return answers[step + 1]; };  // script line of step N
  EXPECT_EQ(answer(1)["answer"].dump(),
            R"({"bot":{"botName":null,"channel":null,"error":null,"servers":0,"state":"off"},)"
            R"("botName":null,"configured":false,"enabled":false,"inviteUrl":null,"volume":1.0})");
  const json saved = answer(2)["answer"];
  EXPECT_EQ(saved["botName"], "Pit Radio") << answer(2);
  EXPECT_EQ(saved["configured"], true);
  EXPECT_EQ(saved["enabled"], true);
  // The link is built from the application id that the check received, 1234.
  EXPECT_EQ(saved["inviteUrl"],
            "https://discord.com/oauth2/authorize?client_id=1234&scope=bot&permissions=3146752");
  // The volume is held as a 32-bit float, and 0.7 widened to a double prints as 0.699999988079071.
  // The settings file below still shows 0.7.
  EXPECT_EQ(answer(3)["answer"]["volume"].dump(), "0.699999988079071");
  EXPECT_EQ(answer(4)["answer"], nullptr);
  EXPECT_EQ(answer(5)["error"], "unknown page");
  EXPECT_EQ(answer(6)["error"], "unknown method discord_stop");
  EXPECT_EQ(answer(8)["error"], "no bot yet");
  const json last = answer(9)["answer"];
  EXPECT_EQ(last["configured"], false);
  EXPECT_EQ(last["enabled"], false);
  EXPECT_EQ(last["volume"].dump(), "0.699999988079071");
  EXPECT_EQ(last["bot"]["state"], "off");
  // One page was opened: the refused "Portal" and the invite without a bot left no line.
  EXPECT_EQ(opened, std::vector<std::string>{"https://discord.com/developers/applications"});
  EXPECT_EQ(run.out.find(token), std::string::npos);
  EXPECT_EQ(files_holding(data, token), std::vector<std::string>{});
  // Forgetting the bot empties its token, id and name and turns it off, but keeps the file and the
  // volume. A reset of the user's data removes the file instead.
  EXPECT_EQ(read_all(data / "discord.json"),
            "{\n  \"token\": \"\",\n  \"enabled\": false,\n  \"volume\": 0.7,\n  \"appId\": 0,\n"
            "  \"botName\": \"\"\n}");
  EXPECT_EQ(fake.stop(), 0);
  EXPECT_TRUE(fake.output().starts_with(
      "{\"rest\":{\"authorization\":\"ok\",\"method\":\"GET\",\"path\":\"/api/v10/"
      "applications/@me\"}}\n"))
      << "the check, with the trimmed token";
}

// `varnell-devtools request` runs a Discord row over the data directory's state, its bot's
// Discord the fake.
TEST(DevtoolsRequestDiscord, RowsOverTheDataDirectorysState) {
  varnell_test::TempDir dir;
  const std::string token = "Qx" + std::string(57, 'q');
  varnell_test::write_file(dir / "T", token);
  FakeProcess fake(dir.path(), kScenario);
  const std::string endpoints = (dir / "R" / "endpoints.json").string();
  const auto data = dir / "D";
  // Stays in place for the whole test. Each request is a separate run, so whatever one leaves for
  // the next has to pass through the data directory and the key in this folder.
  ConfigHome home(dir / "C");
  const auto request = [&](const std::string& method, const std::string& params) {
    return run_devtools(
        {"request", method, params, "--data-dir", data.string(), "--discord-endpoints", endpoints});
  };
  // The data directory has not been created yet; the answer then consists of the defaults, the
  // same ones a window receives.
  const auto status = request("discord_status", "{}");
  ASSERT_EQ(status.exit_code, 0) << status.err;
  EXPECT_EQ(status.out,
            R"({"bot":{"botName":null,"channel":null,"error":null,"servers":0,"state":"off"},)"
            R"("botName":null,"configured":false,"enabled":false,"inviteUrl":null,"volume":1.0})"
            "\n");
  const auto saved = request("discord_save", "{\"token\":\"" + token + "\"}");
  ASSERT_EQ(saved.exit_code, 0) << saved.err;
  EXPECT_NE(saved.out.find(R"("configured":true)"), std::string::npos) << saved.out;
  const auto portal = request("discord_open", R"({"page":"invite"})");
  // The link to open is printed first, then the answer of the method itself, which is null.
  EXPECT_EQ(portal.out,
            "{\"opened\":\"https://discord.com/oauth2/authorize?client_id=1234&scope=bot&"
            "permissions=3146752\"}\nnull\n")
      << "the saved application, read back from the file";
  const auto stop = request("discord_stop", "{}");
  EXPECT_EQ(stop.exit_code, 1);
  EXPECT_EQ(stop.err, "error: unknown method discord_stop\n");
  // Both streams of each run are searched, so an error text that repeats the request's parameters
  // would be noticed too.
  for (const auto& run : {status, saved, portal, stop}) {
    EXPECT_EQ(run.out.find(token), std::string::npos);
    EXPECT_EQ(run.err.find(token), std::string::npos);
  }
  EXPECT_EQ(files_holding(data, token), std::vector<std::string>{});
  EXPECT_EQ(fake.stop(), 0);
}

}  // namespace devtools_discord_test
