// The Settings page's backup and overlay sections and Max's answer player in the real window:
// a backup exported to the drive's dialog answer and reviewed then cancelled, the overlay
// server switched on and off, the switch's error toast when no overlay port can be had (in a
// private network namespace whose ports are all held), and Max answering a heard question
// with bip, clips and bip fetched by the page. VARNELL_PROGRAM_SHOTS names a folder that keeps
// the screenshots the cases take.
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "program_fixture.h"
#include "support/paths.h"
#include "support/run_command.h"
#include "support/x_display.h"

namespace {

namespace fs = std::filesystem;
namespace json = varnell_core::json;
using varnell_program_test::last_value;
using varnell_program_test::program;
using varnell_program_test::ProgramTest;

std::string tool() { return (varnell_test::binary_dir() / "tools" / "varnell-devtools").string(); }

// A data folder with a stored two-lap demo session and the settings `json` (the first run
// done, plus whatever `extra` adds at the top level).
void prepare_data(const fs::path& data, const std::string& extra) {
  const auto demo = varnell_test::run_command({tool(), "engine", "--frame-every", "0", "--demo",
                                               "gt7", "--laps", "2", "--data-dir", data.string()});
  ASSERT_EQ(demo.exit_code, 0) << demo.out << demo.err;
  json::Value params = json::Value::object();
  params["json"] = R"({"wizardDone":true,"termsAccepted":2,"tourDone":1)" + extra + "}";
  const auto saved = varnell_test::run_command(
      {tool(), "request", "save_app_settings", params.dump(), "--data-dir", data.string()});
  ASSERT_EQ(saved.exit_code, 0) << saved.out << saved.err;
}

// The page helpers of the js steps: `wait` polls for what `find` finds (20 s at most),
// `click` presses what a selector finds once it is there, `open` opens a Settings section,
// `toast` finds a toast holding a text, `ask` is a request of the page's own bridge and `until`
// holds the page still until `ms` after the drive began (for the screenshot steps).
std::string page_helpers(std::int64_t began_ms) {
  return "const wait = async (find) => { for (let i = 0; i < 400; ++i) { const got = find(); if "
         "(got) return got; await new Promise((r) => setTimeout(r, 50)); } return null; }; "
         "const click = async (s) => { const b = await wait(() => document.querySelector(s)); "
         "b?.click(); return b !== null; }; const open = async (id) => { const head = await "
         "wait(() => document.querySelector(`[data-section=\\\"${id}\\\"] h4 button`)); if "
         "(head?.getAttribute('aria-expanded') === 'false') head.click(); }; const toast = "
         "(part) => [...document.querySelectorAll('.toast > span')].map((n) => n.textContent "
         "?? '').find((text) => text.includes(part)); const ask = (method, params = {}) => "
         "window.__VARNELL_IPC__.invoke('request', {method, params}); const until = (ms) => new "
         "Promise((r) => setTimeout(r, Math.max(0, " +
         std::to_string(began_ms) + " + ms - Date.now()))); ";
}

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// "Export backup" with the drive's dialog answer, "Choose backup" on the same file with its
// review and Cancel, then the overlay switch on (the real server on a loopback port) and off;
// the backup the page wrote is read back by the tool.
TEST_F(ProgramTest, TheSettingsPageExportsReviewsAndCancelsABackupAndSwitchesTheOverlay) {
  const fs::path data = dir_ / "data";
  ASSERT_NO_FATAL_FAILURE(prepare_data(data, ""));
  const fs::path backup = dir_ / "saved.gt7backup";
  const fs::path review_shot = dir_ / "backup-review.png";
  const fs::path overlay_shot = dir_ / "overlay-on.png";
  const fs::path script = dir_ / "drive.jsonl";
  std::ofstream(script)
      << json::Value{{"dialog", backup.string()}}.dump() << "\n"
      << json::Value{{"dialog", backup.string()}}.dump() << "\n"
      << R"({"window":"main","js":"(async () => { )" << page_helpers(now_ms())
      << R"js(const out = {}; await click('[data-tour=\"nav-settings\"]'); await open('backup'); await click('[data-section=\"backup\"] [data-action=\"export\"]'); out.exported = (await wait(() => { const text = document.querySelector('.backup-message')?.textContent ?? ''; return text !== '' && !text.includes('…') ? text : null; })); await click('[data-section=\"backup\"] [data-action=\"choose\"]'); const preview = await wait(() => document.querySelector('[data-preview]')); out.review = preview?.textContent ?? null; out.replaceSettingsDisabled = document.querySelector('[data-setting=\"replaceSettings\"] input')?.disabled ?? null; preview?.scrollIntoView(); await until(16000); await click('[data-preview] [data-action=\"cancel\"]'); out.previewClosed = (await wait(() => document.querySelector('[data-preview]') === null)) === true; out.afterCancel = document.querySelector('.backup-message')?.textContent ?? null; await open('overlay'); await click('[data-setting=\"overlayEnabled\"] input'); out.obs = (await wait(() => document.querySelector('[data-address=\"obs\"] code')))?.textContent ?? toast('overlay'); out.runningPort = (await ask('overlay_status')).port; document.querySelector('[data-section=\"overlay\"]')?.scrollIntoView(); await until(22000); await click('[data-setting=\"overlayEnabled\"] input'); out.stopped = (await wait(() => document.querySelector('[data-address=\"obs\"]') === null)) === true; out.stoppedPort = (await ask('overlay_status')).port; return out; })()"}
{"window":"main","at_ms":15000,"screenshot":")js"
      << review_shot.string() << R"js("}
{"window":"main","at_ms":21000,"screenshot":")js"
      << overlay_shot.string() << R"js("}
{"quit":true}
)js";
  const auto run = varnell_test::run_command(
      {program(), "--data-dir", data.string(), "--drive", script.string()});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  const auto seen = last_value(run.out);
  ASSERT_TRUE(seen && seen->is_object()) << run.out;
  const json::Value& v = *seen;
  EXPECT_EQ(v.at("exported"), "Backup saved.") << run.out;
  ASSERT_TRUE(v.at("review").is_string()) << run.out;
  const std::string review = v.at("review").get<std::string>();
  EXPECT_NE(review.find("Review backup"), std::string::npos) << review;
  EXPECT_NE(review.find("1 sessions · 2 laps · 0 references"), std::string::npos) << review;
  // The stored settings went into the backup: their replacement may be chosen.
  EXPECT_EQ(v.at("replaceSettingsDisabled"), false) << run.out;
  EXPECT_TRUE(v.at("previewClosed").get<bool>()) << run.out;
  // Cancel's discard was answered: no "Could not discard" message.
  EXPECT_TRUE(v.at("afterCancel").is_null()) << run.out;
  ASSERT_TRUE(v.at("runningPort").is_number_integer()) << run.out;
  const int port = v.at("runningPort").get<int>();
  EXPECT_EQ(v.at("obs"), "http://127.0.0.1:" + std::to_string(port) + "/?overlay=1") << run.out;
  EXPECT_TRUE(v.at("stopped").get<bool>()) << run.out;
  EXPECT_TRUE(v.at("stoppedPort").is_null()) << run.out;
  EXPECT_TRUE(fs::is_regular_file(review_shot)) << run.out;
  EXPECT_TRUE(fs::is_regular_file(overlay_shot)) << run.out;
  if (const char* keep = std::getenv("VARNELL_PROGRAM_SHOTS")) {
    fs::copy_file(review_shot, fs::path(keep) / "backup-review.png",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(overlay_shot, fs::path(keep) / "overlay-on.png",
                  fs::copy_options::overwrite_existing);
  }

  const auto opened = varnell_test::run_command({tool(), "backup", "open", backup.string()});
  ASSERT_EQ(opened.exit_code, 0) << opened.out << opened.err;
  const auto manifest = json::parse(opened.out);
  ASSERT_TRUE(manifest) << opened.out;
  EXPECT_EQ(manifest->at("manifest").at("counts").at("sessions").get<int>(), 1) << opened.out;
  EXPECT_EQ(manifest->at("manifest").at("counts").at("settings").get<bool>(), true) << opened.out;
}

// The overlay's ports, the default one and the nine after it, held on 127.0.0.1 by this process
// and handed on to the program it becomes, so the program's server finds none free.
[[noreturn]] void hold_overlay_ports_and_run(const char* data, const char* drive) {
  for (std::uint16_t port = 37850; port < 37860; ++port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 1) != 0)
      std::_Exit(3);
  }
  const std::string path = program();
  std::vector<std::string> args = {path, "--data-dir", data, "--drive", drive};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ::execv(path.c_str(), argv.data());
  std::_Exit(4);
}

// Run again by itself inside `unshare -rn`: there the overlay's ports are held before the
// program starts, and the switch shows the failure toast with the stored settings unchanged.
TEST(ProgramWithoutAnOverlayPort, TheOverlaySwitchShowsThatTheOverlayCouldNotStart) {
  if (const char* data = std::getenv("VARNELL_PROGRAM_NETNS_DATA"))
    hold_overlay_ports_and_run(data, std::getenv("VARNELL_PROGRAM_NETNS_DRIVE"));
  if (std::system("unshare -rn true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no private network namespace here";
  ASSERT_TRUE(varnell_test::shared_x_display().error().empty())
      << varnell_test::shared_x_display().error();
  varnell_test::TempDir temp;
  const fs::path data = temp.path() / "data";
  ASSERT_NO_FATAL_FAILURE(prepare_data(data, ""));
  const fs::path script = temp.path() / "drive.jsonl";
  std::ofstream(script)
      << R"({"window":"main","js":"(async () => { )" << page_helpers(now_ms())
      << R"js(await click('[data-tour=\"nav-settings\"]'); await open('overlay'); await click('[data-setting=\"overlayEnabled\"] input'); const shown = await wait(() => toast('overlay')); const stored = JSON.parse(await ask('load_app_settings')); return { toast: shown ?? null, running: document.querySelector('[data-address=\"obs\"]') !== null, switchOn: document.querySelector('[data-setting=\"overlayEnabled\"] input')?.checked ?? null, storedEnabled: stored?.overlay?.enabled ?? null }; })()"}
{"quit":true}
)js";
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const auto run =
      varnell_test::run_command({"/usr/bin/env", "unshare", "-rn", "/usr/bin/env",
                                 "VARNELL_PROGRAM_NETNS_DATA=" + data.string(),
                                 "VARNELL_PROGRAM_NETNS_DRIVE=" + script.string(), self,
                                 "--gtest_filter=ProgramWithoutAnOverlayPort."
                                 "TheOverlaySwitchShowsThatTheOverlayCouldNotStart"});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  const auto seen = last_value(run.out);
  ASSERT_TRUE(seen && seen->is_object()) << run.out;
  EXPECT_EQ(seen->at("toast"), "The overlay could not be started") << run.out;
  EXPECT_EQ(seen->at("running"), false) << run.out;
  EXPECT_EQ(seen->at("switchOn"), false) << run.out;
  EXPECT_TRUE(seen->at("storedEnabled") == false || seen->at("storedEnabled").is_null()) << run.out;
}

// Max on, the voice in the app, in English, with a speech model in place: after the engine
// hears "Max, how much fuel do I have", the page asks for bip-in, Max's clips and bip-out. The
// web view keeps no resource timing for the program's own scheme: the page's fetch is watched.
TEST_F(ProgramTest, MaxAnswersAHeardQuestionWithBipClipsAndBip) {
#ifndef VARNELL_VOICE_CLIPS_BUILT
  GTEST_SKIP()
      << "this build speaks no clips (VARNELL_VOICE_CLIPS=OFF), so Max has nothing to play";
#endif
  const fs::path data = dir_ / "data";
  ASSERT_NO_FATAL_FAILURE(prepare_data(
      data,
      R"(,"voice":{"output":"app","volume":0.9,"lang":"en","max":{"enabled":true,"comments":true}})"));
  fs::create_directories(data / "models");
  std::ofstream(data / "models" / "ggml-base-q5_1.bin") << "a model file for the ready state";
  const fs::path shot = dir_ / "max-block.png";
  const fs::path script = dir_ / "drive.jsonl";
  std::ofstream(script)
      << R"({"window":"main","js":"(async () => { )" << page_helpers(now_ms())
      << R"js(await wait(() => document.documentElement.dataset.ready === '1'); await new Promise((r) => setTimeout(r, 1500)); const fetched = []; const pageFetch = window.fetch; window.fetch = (address, options) => pageFetch(address, options).then((answer) => { fetched.push({ path: String(address), status: answer.status }); return answer; }); await ask('engine_command', { cmd: { type: 'maxHeard', text: 'Max, how much fuel do I have', comments: true } }); await wait(() => fetched.some((f) => f.path.endsWith('/bip_out.mp3'))); window.fetch = pageFetch; await click('[data-tour=\"nav-settings\"]'); await open('engineer'); document.querySelector('.max-block')?.scrollIntoView(); const line = await wait(() => document.querySelector('.max-block [data-max-line]')); await until(14000); return { fetched, maxLine: line?.getAttribute('data-max-line') ?? null }; })()"}
{"window":"main","at_ms":13000,"screenshot":")js"
      << shot.string() << R"js("}
{"quit":true}
)js";
  const auto run = varnell_test::run_command(
      {program(), "--data-dir", data.string(), "--demo", "gt7", "--drive", script.string()});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  const auto seen = last_value(run.out);
  ASSERT_TRUE(seen && seen->is_object()) << run.out;
  // The clips in the order the page asked for them, each served by the program's assets.
  const auto& fetched = seen->at("fetched");
  ASSERT_TRUE(fetched.is_array() && fetched.size() >= 3) << run.out;
  std::vector<std::string> paths;
  for (const auto& entry : fetched) {
    paths.push_back(entry.at("path").get<std::string>());
    EXPECT_EQ(entry.at("status").get<int>(), 200) << paths.back();
  }
  EXPECT_EQ(paths.front(), "/voice/radio/bip_in.mp3") << run.out;
  EXPECT_EQ(paths.back(), "/voice/radio/bip_out.mp3") << run.out;
  for (std::size_t at = 1; at + 1 < paths.size(); ++at)
    EXPECT_EQ(paths[at].rfind("/voice/en/max/", 0), 0u) << run.out;
  EXPECT_TRUE(seen->at("maxLine").is_string()) << run.out;
  EXPECT_TRUE(fs::is_regular_file(shot)) << run.out;
  if (const char* keep = std::getenv("VARNELL_PROGRAM_SHOTS"))
    fs::copy_file(shot, fs::path(keep) / "max-block.png", fs::copy_options::overwrite_existing);
}

}  // namespace
