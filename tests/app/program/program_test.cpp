// The desktop program as a whole, on a private X display: the screenshot exit path, a
// scripted drive of the real main window over the demo, the window on a small screen, the
// page's return after its web process is killed, the editor (with its Screen panel's export
// and import), the inspector, the Tracks page's boards card, the sessions page, its report and
// the lap study in the real window, the first run with the log export and the data reset, the
// Discord status from the main window, and the start without a display.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "json/json.h"
#include "program_fixture.h"
#include "support/loopback_http_server.h"
#include "support/paths.h"
#include "support/processes.h"
#include "support/run_command.h"
#include "support/x_display.h"

namespace {

namespace fs = std::filesystem;
namespace json = varnell_core::json;
using varnell_program_test::program;
using varnell_program_test::ProgramTest;

TEST_F(ProgramTest, AScreenshotOfTheMainViewThenTheExitPath) {
  const fs::path data = dir_ / "data";
  const fs::path png = dir_ / "shot.png";
  const auto run =
      varnell_test::run_command({program(), "--data-dir", data.string(), "--demo", "gt7",
                                 "--screenshot", png.string(), "--after", "500"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto lines = lines_of(run.out);
  ASSERT_EQ(lines.size(), 1u) << run.out;
  EXPECT_EQ(lines[0].at("screenshot").get<std::string>(), png.string());
  EXPECT_EQ(lines[0].at("width").get<int>(), 1440);
  EXPECT_EQ(lines[0].at("height").get<int>(), 900);
  EXPECT_TRUE(lines[0].at("firstPaintMs").is_number_integer());
  std::ifstream file(png, std::ios::binary);
  std::string magic(8, '\0');
  file.read(magic.data(), 8);
  EXPECT_EQ(magic, "\x89PNG\r\n\x1a\n");
  EXPECT_TRUE(fs::is_regular_file(data / "logs" / "gt7.log"));
}

TEST_F(ProgramTest, ADriveOfTheMainWindowOverTheDemo) {
  varnell_test::HttpResponse reached;
  reached.body = "reached";
  varnell_test::LoopbackHttpServer server(reached);
  const fs::path script = dir_ / "drive.jsonl";
  std::ofstream(script) << R"js({"window":"main","subscribe":true,"ack":"each"}
{"window":"main","request":"app_info","params":{}}
{"window":"main","request":"no_such","params":{}}
{"window":"main","request":"keep_awake","params":{}}
{"window":"main","request":"ensure_microphone","params":{}}
{"window":"main","js":"fetch('/index.html').then((r) => r.headers.get('content-security-policy'))"}
{"window":"main","js":"fetch(')js"
                        << server.url("x") << R"js(').then(() => 'reached', () => 'refused')"}
{"window":"main","js":"new Promise((done) => { const i = new Image(); i.onload = () => done(i.width); i.onerror = () => done(-1); i.src = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAEUlEQVR4nGP4z8DwH4QZYAwAR8oH+WdZbrcAAAAASUVORK5CYII='; })"}
{"at_ms":3000,"quit":true}
)js";
  const auto run = varnell_test::run_command({program(), "--data-dir", (dir_ / "data").string(),
                                              "--demo", "gt7", "--drive", script.string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::map<std::string, json::Value> answers;
  std::vector<std::string> values;
  std::optional<json::Value> end;
  for (auto& line : lines_of(run.out)) {
    if (line.contains("request")) answers[line.at("request").get<std::string>()] = line;
    if (line.contains("value")) values.push_back(json::dump(line.at("value")));
    if (line.contains("drive")) end = line;
  }
  // Each request's line must hold its answer (or, for no_such, its error) before it is read;
  // the steps were started before the page had loaded, so each waited for the page.
  for (const char* request : {"app_info", "keep_awake", "ensure_microphone"})
    ASSERT_TRUE(answers[request].contains("answer")) << request << " in " << run.out;
  ASSERT_TRUE(answers["no_such"].contains("error")) << run.out;
  EXPECT_EQ(answers["app_info"].at("answer").at("appVersion").get<std::string>(), "0.7.0")
      << run.out;
  EXPECT_TRUE(answers["app_info"].at("ms").is_number());
  EXPECT_EQ(answers["no_such"].at("error").get<std::string>(), "unknown request: no_such");
  EXPECT_TRUE(answers["keep_awake"].at("answer").is_null()) << run.out;
  EXPECT_EQ(json::dump(answers["ensure_microphone"].at("answer")), R"({"granted":true})");
  // The two fetches and the data image answer in any order.
  ASSERT_EQ(values.size(), 3u) << run.out;
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values[0], R"("default-src 'self'; script-src 'self'; img-src 'self' data: blob:; )"
                       R"(style-src 'self' 'unsafe-inline'; font-src 'self' data:; connect-src )"
                       R"('self'; object-src 'none'; base-uri 'none'; frame-src 'none'; )"
                       R"(form-action 'none'")");
  EXPECT_EQ(values[1], R"("refused")");
  EXPECT_EQ(values[2], "2");  // the data image's width
  EXPECT_EQ(server.gets(), 0);
  ASSERT_TRUE(end) << run.out;
  const double fps = end->at("windows").at("main").at("framesPerSecond").get<double>();
  EXPECT_GE(fps, 30.0) << run.out;  // the demo's 60 Hz; a loaded test machine draws fewer
  EXPECT_LE(fps, 65.0) << run.out;
  const std::string threads = json::dump(end->at("threads"));
  for (const char* name : {"varnell-engine", "varnell-frames", "varnell-work"})
    EXPECT_NE(threads.find(name), std::string::npos) << name << " in " << threads;
}

// The fault: a web process that died left the window dead, and the drive still ended with 0.
TEST_F(ProgramTest, AKilledWebProcessReloadsThePageWithANoticeAndTheDriveSaysSo) {
  const fs::path script = dir_ / "drive.jsonl";
  std::ofstream(script)
      << R"js({"at_ms":14000,"window":"main","js":"document.querySelector('[data-view-reloaded]')?.textContent ?? null"}
{"window":"main","js":"(document.getElementById('app')?.childElementCount ?? 0) > 0"}
)js";
  varnell_test::CommandOutput run;
  std::thread program_run([&] {
    run = varnell_test::run_command({program(), "--data-dir", (dir_ / "data").string(), "--demo",
                                     "gt7", "--drive", script.string()});
  });
  // The page has loaded and drawn a while before its process is killed.
  pid_t web = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (web <= 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const pid_t varnell = varnell_test::child_named(::getpid(), "varnell");
    if (varnell > 0) web = varnell_test::child_named(varnell, "WebKitWebProces");
  }
  if (web > 0) {
    std::this_thread::sleep_for(std::chrono::seconds(4));
    ::kill(web, SIGKILL);
  }
  program_run.join();
  ASSERT_GT(web, 0) << "no web process seen";
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  std::vector<json::Value> values;
  std::optional<json::Value> ended, end;
  for (auto& line : lines_of(run.out)) {
    if (line.contains("webProcess")) ended = line;
    if (line.contains("value")) values.push_back(line.at("value"));
    if (line.contains("drive")) end = line;
  }
  ASSERT_TRUE(ended) << run.out;
  EXPECT_EQ(ended->at("webProcess").get<std::string>(), "crashed");
  EXPECT_TRUE(ended->at("reloaded").get<bool>());
  ASSERT_EQ(values.size(), 2u) << run.out;
  EXPECT_EQ(values[0].get<std::string>(), "The view stopped unexpectedly and was reloaded.");
  EXPECT_TRUE(values[1].get<bool>()) << "the reloaded page draws again";
  ASSERT_TRUE(end) << run.out;
  EXPECT_EQ(end->at("webProcessEnds").get<int>(), 1);
  const std::string log = varnell_test::read_file(dir_ / "data" / "logs" / "gt7.log");
  EXPECT_NE(log.find("web view main: its web process crashed; reloading"), std::string::npos)
      << log;
}

// The fault: the window opened at 1440 × 900 whatever the screen, its bottom and right edges
// off a 1280 × 720 one.
TEST(ProgramOnASmallScreen, TheMainWindowFitsInsideTheScreen) {
  varnell_test::XDisplay small(false, "1280x720x24");
  ASSERT_TRUE(small.error().empty()) << small.error();
  varnell_test::TempDir temp;
  const fs::path script = temp.path() / "drive.jsonl";
  std::ofstream(script)
      << R"js({"window":"main","js":"({x: window.screenX, y: window.screenY, w: window.outerWidth, h: window.outerHeight, sw: screen.width, sh: screen.height})"}
{"window":"main","screenshot":")js"
      << (temp.path() / "shot.png").string() << R"js("}
)js";
  const auto run =
      varnell_test::run_command({program(), "--data-dir", (temp.path() / "data").string(), "--demo",
                                 "gt7", "--drive", script.string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::optional<json::Value> geometry, shot;
  std::size_t at = 0;
  while (at < run.out.size()) {
    const auto end = std::min(run.out.find('\n', at), run.out.size());
    if (auto line = json::parse(run.out.substr(at, end - at))) {
      if (line->contains("value")) geometry = line->at("value");
      if (line->contains("screenshot")) shot = *line;
    }
    at = end + 1;
  }
  ASSERT_TRUE(geometry && shot) << run.out;
  const auto& g = *geometry;
  EXPECT_EQ(g.at("sw").get<int>(), 1280);
  EXPECT_EQ(g.at("sh").get<int>(), 720);
  EXPECT_GE(g.at("x").get<int>(), 0) << run.out;
  EXPECT_GE(g.at("y").get<int>(), 0) << run.out;
  EXPECT_LE(g.at("x").get<int>() + g.at("w").get<int>(), 1280) << run.out;
  EXPECT_LE(g.at("y").get<int>() + g.at("h").get<int>(), 720) << run.out;
  EXPECT_LE(shot->at("width").get<int>(), 1280) << run.out;
  EXPECT_LE(shot->at("height").get<int>(), 720) << run.out;
}

// The editor in the real window: screen 0 of the gt7 default, every widget selected and
// duplicated by the keyboard, the automatic save read back by the tool, and the stream bar
// offering the settings while the overlay server has no port.
TEST_F(ProgramTest, TheEditorDuplicatesEveryWidgetAndTheBackEndHoldsThem) {
  const fs::path data = dir_ / "data";
  const std::string tool = (varnell_test::binary_dir() / "tools" / "varnell-devtools").string();
  const auto settings = varnell_test::run_command(
      {tool, "request", "save_app_settings",
       R"({"json":"{\"wizardDone\":true,\"termsAccepted\":2,\"tourDone\":1}"})", "--data-dir",
       data.string()});
  ASSERT_EQ(settings.exit_code, 0) << settings.out << settings.err;
  const fs::path script = dir_ / "drive.jsonl";
  // One step, so the keys follow the clicks in order. The keys wait until the page has settled
  // on the stored document; the wait after the duplicate outlasts the automatic save's delay.
  std::ofstream(script)
      << R"js({"window":"main","js":"(async () => { const wait = async (find) => { for (let i = 0; i < 300; ++i) { const got = find(); if (got) return got; await new Promise((r) => setTimeout(r, 50)); } return null; }; const frames = () => document.querySelectorAll('.ed-stage .w-frame[data-node]').length; (await wait(() => document.querySelector('[data-tour=\"nav-editor\"]')))?.click(); await wait(() => frames() > 0); await new Promise((r) => setTimeout(r, 2000)); const before = frames(); for (const key of ['a', 'd']) window.dispatchEvent(new KeyboardEvent('keydown', { key, ctrlKey: true, bubbles: true, cancelable: true })); await wait(() => frames() !== before); await new Promise((r) => setTimeout(r, 2500)); const after = frames(); document.querySelector('[data-screen-tab=\"5\"]')?.click(); const settings = await wait(() => document.querySelector('[data-bar=\"stream\"] [data-action=\"open-settings\"]')); return { before, after, stream: settings ? settings.innerText : null }; })()"}
{"quit":true}
)js";
  const auto run = varnell_test::run_command(
      {program(), "--data-dir", data.string(), "--drive", script.string()});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  std::optional<json::Value> seen;
  for (auto& line : lines_of(run.out))
    if (line.contains("value")) seen = line.at("value");
  ASSERT_TRUE(seen && seen->is_object()) << run.out;
  EXPECT_EQ(seen->at("before").get<int>(), 18) << run.out;
  EXPECT_EQ(seen->at("after").get<int>(), 36) << run.out;
  EXPECT_EQ(seen->at("stream").get<std::string>(), "Open Settings") << run.out;
  const auto loaded = varnell_test::run_command(
      {tool, "request", "load_document", R"({"game":"gt7"})", "--data-dir", data.string()});
  ASSERT_EQ(loaded.exit_code, 0) << loaded.out << loaded.err;
  auto answer = json::parse(loaded.out);
  ASSERT_TRUE(answer) << loaded.out;
  // The answer is the stored document's text.
  auto doc = answer->is_string() ? json::parse(answer->get<std::string>()) : answer;
  ASSERT_TRUE(doc && doc->contains("screens")) << loaded.out;
  EXPECT_EQ(doc->at("screens").at(0).at("nodes").size(), 36u);
}

// The editor's Screen panel in the real window: "Export screen" of screen 1 writes the file the
// drive's first dialog answer names, and "Import screen" of it on screen 2 (the second answer)
// gives screen 2 screen 1's widgets, which the automatic save hands to the back end.
TEST_F(ProgramTest, TheScreenPanelExportsAScreenFileAndImportsItOnAnotherScreen) {
  const fs::path data = dir_ / "data";
  const std::string tool = (varnell_test::binary_dir() / "tools" / "varnell-devtools").string();
  const auto settings = varnell_test::run_command(
      {tool, "request", "save_app_settings",
       R"({"json":"{\"wizardDone\":true,\"termsAccepted\":2,\"tourDone\":1}"})", "--data-dir",
       data.string()});
  ASSERT_EQ(settings.exit_code, 0) << settings.out << settings.err;
  const fs::path file = dir_ / "out.gt7screen.json";
  const fs::path script = dir_ / "drive.jsonl";
  // The export waits for its file before the import asks for it; the last wait outlasts the
  // automatic save's delay.
  std::ofstream(script)
      << "{\"dialog\":" << json::dump(json::Value(file.string())) << "}\n"
      << "{\"dialog\":" << json::dump(json::Value(file.string())) << "}\n"
      << R"js({"window":"main","js":"(async () => { const wait = async (find) => { for (let i = 0; i < 300; ++i) { const got = find(); if (got) return got; await new Promise((r) => setTimeout(r, 50)); } return null; }; const frames = () => document.querySelectorAll('.ed-stage .w-frame[data-node]').length; (await wait(() => document.querySelector('[data-tour=\"nav-editor\"]')))?.click(); await wait(() => frames() > 0); await new Promise((r) => setTimeout(r, 1500)); const first = frames(); document.querySelectorAll('.ed-tabs [role=\"tab\"]')[2]?.click(); (await wait(() => document.querySelector('[data-action=\"export-screen\"]')))?.click(); await new Promise((r) => setTimeout(r, 1500)); document.querySelector('[data-screen-tab=\"1\"]')?.click(); await wait(() => document.querySelector('[data-screen-tab=\"1\"][aria-selected=\"true\"]')); const before = frames(); (await wait(() => document.querySelector('[data-action=\"import-screen\"]')))?.click(); await wait(() => frames() === first); await new Promise((r) => setTimeout(r, 2500)); const toast = document.querySelector('.toast > span'); return { first, before, after: frames(), toast: toast ? toast.textContent : null }; })()"}
{"quit":true}
)js";
  const auto run = varnell_test::run_command(
      {program(), "--data-dir", data.string(), "--drive", script.string()});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  std::optional<json::Value> seen;
  for (auto& line : lines_of(run.out))
    if (line.contains("value")) seen = line.at("value");
  ASSERT_TRUE(seen && seen->is_object()) << run.out;
  EXPECT_EQ(seen->at("after").get<int>(), seen->at("first").get<int>()) << run.out;
  EXPECT_EQ(seen->at("toast").get<std::string>(), "Dashboard imported") << run.out;

  std::ifstream in(file);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto exported = json::parse(written);
  ASSERT_TRUE(exported && exported->is_object()) << written.substr(0, 200);
  EXPECT_EQ(exported->at("kind").get<std::string>(), "orvane7-screen");

  const auto loaded = varnell_test::run_command(
      {tool, "request", "load_document", R"({"game":"gt7"})", "--data-dir", data.string()});
  ASSERT_EQ(loaded.exit_code, 0) << loaded.out << loaded.err;
  auto answer = json::parse(loaded.out);
  ASSERT_TRUE(answer) << loaded.out;
  auto doc = answer->is_string() ? json::parse(answer->get<std::string>()) : answer;
  ASSERT_TRUE(doc && doc->contains("screens")) << loaded.out;
  const auto types = [&](std::size_t at) {
    std::vector<std::string> out;
    const auto& nodes = doc->at("screens").at(at).at("nodes");
    for (std::size_t index = 0; index < nodes.size(); ++index)
      out.push_back(nodes.at(index).at("type").get<std::string>());
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_FALSE(types(0).empty());
  EXPECT_EQ(types(1), types(0));
  EXPECT_NE(doc->at("screens").at(1).at("id"), doc->at("screens").at(0).at("id"));
}

// The inspector in the real window over the demo: a technical user opens it from the
// navigation, and the engine.rpm row shows a value that moves and "✓" for it.
TEST_F(ProgramTest, TheInspectorShowsTheDemoEngineRpmMovingAndAvailable) {
  const fs::path data = dir_ / "data";
  const std::string tool = (varnell_test::binary_dir() / "tools" / "varnell-devtools").string();
  const auto settings = varnell_test::run_command(
      {tool, "request", "save_app_settings",
       R"({"json":"{\"wizardDone\":true,\"termsAccepted\":2,\"tourDone\":1,\"technical\":true}"})",
       "--data-dir", data.string()});
  ASSERT_EQ(settings.exit_code, 0) << settings.out << settings.err;
  const fs::path script = dir_ / "drive.jsonl";
  // Reads of the row 500 ms apart; the demo's engine can hold one value for a moment (a shift,
  // the limiter), so several are taken and any two in a row that differ show it moving.
  std::ofstream(script)
      << R"js({"window":"main","js":"(async () => { const wait = async (find) => { for (let i = 0; i < 300; ++i) { const got = find(); if (got) return got; await new Promise((r) => setTimeout(r, 50)); } return null; }; const sleep = (ms) => new Promise((r) => setTimeout(r, ms)); (await wait(() => document.querySelector('[data-tour=\"nav-inspector\"]')))?.click(); const row = await wait(() => document.querySelector('[data-page=\"inspector\"] tr[data-channel=\"engine.rpm\"]')); if (!row) return null; const cell = (name) => row.querySelector(`[data-cell=\"${name}\"]`)?.textContent ?? ''; await wait(() => cell('value') !== ''); const reads = []; for (let i = 0; i < 6; ++i) { if (i > 0) await sleep(500); reads.push(cell('value')); } return { rows: document.querySelectorAll('[data-page=\"inspector\"] [data-card=\"channels\"] tbody tr').length, reads, available: cell('available') }; })()"}
{"quit":true}
)js";
  const auto run = varnell_test::run_command(
      {program(), "--data-dir", data.string(), "--demo", "gt7", "--drive", script.string()});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  std::optional<json::Value> seen;
  for (auto& line : lines_of(run.out))
    if (line.contains("value")) seen = line.at("value");
  ASSERT_TRUE(seen && seen->is_object()) << run.out;
  EXPECT_EQ(seen->at("rows").get<int>(), 185) << run.out;  // every channel GT7 fills
  EXPECT_EQ(seen->at("available").get<std::string>(), "✓") << run.out;
  std::vector<double> reads;
  for (const auto& read : seen->at("reads")) {
    const std::string text = read.get<std::string>();
    char* end = nullptr;
    reads.push_back(std::strtod(text.c_str(), &end));
    EXPECT_TRUE(!text.empty() && *end == '\0') << "not a number: " << text << " in " << run.out;
  }
  ASSERT_EQ(reads.size(), 6u) << run.out;
  EXPECT_TRUE(std::adjacent_find(reads.begin(), reads.end(), std::not_equal_to<>()) != reads.end())
      << run.out;
}

// The Tools page in the real window over the GT7 demo: its setup calculator's first row is the
// GT7 front natural frequency (2.62 Hz for the default sports car at 52 % front), and a
// screenshot of the window is taken on it. Drive steps start without waiting for the one before:
// the screenshot waits 9 s, well past the page's drawing (a shot at once shows the splash).
TEST_F(ProgramTest, TheToolsPageSuggestsAGt7Setup) {
  const fs::path data = dir_ / "data";
  const std::string tool = (varnell_test::binary_dir() / "tools" / "varnell-devtools").string();
  const auto settings = varnell_test::run_command(
      {tool, "request", "save_app_settings",
       R"({"json":"{\"wizardDone\":true,\"termsAccepted\":2,\"tourDone\":1,\"game\":\"gt7\"}"})",
       "--data-dir", data.string()});
  ASSERT_EQ(settings.exit_code, 0) << settings.out << settings.err;
  const fs::path script = dir_ / "drive.jsonl";
  const fs::path png = dir_ / "tools.png";
  std::ofstream(script)
      << R"js({"window":"main","js":"(async () => { const wait = async (find) => { for (let i = 0; i < 300; ++i) { const got = find(); if (got) return got; await new Promise((r) => setTimeout(r, 50)); } return null; }; (await wait(() => document.querySelector('[data-tour=\"nav-tools\"]')))?.click(); const row = await wait(() => document.querySelector('[data-page=\"tools\"] tr[data-setup-key=\"gt7.springFront\"]')); return row ? document.querySelector('[data-page=\"tools\"]').innerText : null; })()"}
{"at_ms":9000,"window":"main","screenshot":")js"
      << png.string() << R"js("}
{"quit":true}
)js";
  const auto run = varnell_test::run_command(
      {program(), "--data-dir", data.string(), "--demo", "gt7", "--drive", script.string()});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  std::string text;
  bool shot = false;
  for (auto& line : lines_of(run.out)) {
    if (line.contains("value") && line.at("value").is_string())
      text = line.at("value").get<std::string>();
    if (line.contains("screenshot")) shot = true;
  }
  EXPECT_NE(text.find("Front natural frequency"), std::string::npos) << run.out;
  EXPECT_NE(text.find("2.62 Hz"), std::string::npos) << run.out;
  EXPECT_TRUE(shot) << run.out;
  EXPECT_TRUE(fs::is_regular_file(png)) << run.out;
}

// The Tracks page in the real window over the GT7 demo: the braking boards card opens (its open
// state is the page's own) to its steps, the choices, a status line and the mark button, and a
// screenshot of the window is taken with the card in view.
TEST_F(ProgramTest, TheTracksPageOpensTheBrakingBoardsCardWithItsStatusLine) {
  const fs::path data = dir_ / "data";
  const std::string tool = (varnell_test::binary_dir() / "tools" / "varnell-devtools").string();
  const auto settings = varnell_test::run_command(
      {tool, "request", "save_app_settings",
       R"({"json":"{\"wizardDone\":true,\"termsAccepted\":2,\"tourDone\":1,\"game\":\"gt7\"}"})",
       "--data-dir", data.string()});
  ASSERT_EQ(settings.exit_code, 0) << settings.out << settings.err;
  const fs::path script = dir_ / "drive.jsonl";
  const fs::path png = dir_ / "tracks.png";
  std::ofstream(script)
      << R"js({"window":"main","js":"(async () => { const wait = async (find) => { for (let i = 0; i < 400; ++i) { const got = find(); if (got) return got; await new Promise((r) => setTimeout(r, 50)); } return null; }; (await wait(() => document.querySelector('[data-tour=\"nav-tracks\"]')))?.click(); const card = await wait(() => document.querySelector('[data-section=\"boards\"]')); if (!card) return null; if (card.dataset.open !== '1') card.querySelector('[data-action=\"toggle-boards\"]').click(); const status = await wait(() => card.querySelector('.boards-status')); card.scrollIntoView(); return status ? { text: card.innerText, status: status.dataset.status } : null; })()"}
{"at_ms":12000,"window":"main","screenshot":")js"
      << png.string() << R"js("}
{"quit":true}
)js";
  const auto run = varnell_test::run_command(
      {program(), "--data-dir", data.string(), "--demo", "gt7", "--drive", script.string()});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  std::string text;
  std::string status;
  bool shot = false;
  for (auto& line : lines_of(run.out)) {
    if (line.contains("value") && line.at("value").is_object()) {
      text = line.at("value").at("text").get<std::string>();
      status = line.at("value").at("status").get<std::string>();
    }
    if (line.contains("screenshot")) shot = true;
  }
  EXPECT_NE(text.find("Mark braking boards"), std::string::npos) << run.out;
  EXPECT_NE(text.find("Mark the 100 board here"), std::string::npos) << run.out;
  EXPECT_EQ(status.rfind("boards.mark.", 0), 0u) << run.out;
  EXPECT_TRUE(shot) << run.out;
  EXPECT_TRUE(fs::is_regular_file(png)) << run.out;
}

// The sessions page in the real window on two stored demo sessions: the real back end lists
// both, the first opens to its three laps, and "This lap as CSV" writes the lap where the
// drive's dialog answer says.
TEST_F(ProgramTest, TheSessionsPageExportsAStoredLapAsCsv) {
  const fs::path data = dir_ / "data";
  const std::string tool = (varnell_test::binary_dir() / "tools" / "varnell-devtools").string();
  for (int session = 0; session < 2; ++session) {
    const auto demo =
        varnell_test::run_command({tool, "engine", "--frame-every", "0", "--demo", "gt7", "--laps",
                                   "3", "--data-dir", data.string()});
    ASSERT_EQ(demo.exit_code, 0) << demo.out << demo.err;
  }
  const auto settings = varnell_test::run_command(
      {tool, "request", "save_app_settings",
       R"({"json":"{\"wizardDone\":true,\"termsAccepted\":2,\"tourDone\":1}"})", "--data-dir",
       data.string()});
  ASSERT_EQ(settings.exit_code, 0) << settings.out << settings.err;
  const fs::path csv = dir_ / "lap.csv";
  const fs::path script = dir_ / "drive.jsonl";
  std::ofstream(script)
      << json::Value{{"dialog", csv.string()}}.dump() << "\n"
      << R"js({"window":"main","js":"(async () => { const wait = async (find) => { for (let i = 0; i < 300; ++i) { const got = find(); if (got) return got; await new Promise((r) => setTimeout(r, 50)); } return null; }; (await wait(() => document.querySelector('[data-tour=\"nav-sessions\"]')))?.click(); await wait(() => document.querySelector('[data-page=\"sessions\"] tr[data-session]')); const rows = document.querySelectorAll('[data-page=\"sessions\"] tr[data-session]').length; document.querySelector('tr[data-session] [data-action=\"expand\"]')?.click(); await wait(() => document.querySelector('.sessions-expanded tr[data-lap]')); const laps = document.querySelectorAll('.sessions-expanded tr[data-lap]').length; document.querySelector('.sessions-expanded tr[data-lap] [data-action=\"lap-csv\"]')?.click(); const saved = await wait(() => [...document.querySelectorAll('.toast, [role=\"status\"], [role=\"alert\"]')].map((node) => node.textContent ?? '').find((text) => text.includes('Saved: ') || text.includes('Could not export'))); return { rows, laps, saved }; })()"}
{"quit":true}
)js";
  const auto run = varnell_test::run_command(
      {program(), "--data-dir", data.string(), "--drive", script.string()});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  std::optional<json::Value> seen;
  for (auto& line : lines_of(run.out))
    if (line.contains("value")) seen = line.at("value");
  ASSERT_TRUE(seen && seen->is_object()) << run.out;
  EXPECT_EQ(seen->at("rows").get<int>(), 2) << run.out;
  EXPECT_EQ(seen->at("laps").get<int>(), 3) << run.out;
  ASSERT_TRUE(seen->at("saved").is_string()) << run.out;
  EXPECT_NE(seen->at("saved").get<std::string>().find("Saved: "), std::string::npos) << run.out;
  std::ifstream file(csv);
  std::string first;
  std::getline(file, first);
  EXPECT_EQ(first.rfind("# Varnell lap export", 0), 0u) << csv << ": " << first;
}

// The session analysis block in the real window on a stored demo session: the expanded row
// shows the real report's "Best lap" tile, and "Export report" writes the text export where the
// drive's dialog answer says, its first line the report's title.
TEST_F(ProgramTest, TheSessionsPageExportsASessionReport) {
  const fs::path data = dir_ / "data";
  const std::string tool = (varnell_test::binary_dir() / "tools" / "varnell-devtools").string();
  const auto demo = varnell_test::run_command({tool, "engine", "--frame-every", "0", "--demo",
                                               "gt7", "--laps", "5", "--data-dir", data.string()});
  ASSERT_EQ(demo.exit_code, 0) << demo.out << demo.err;
  const auto settings = varnell_test::run_command(
      {tool, "request", "save_app_settings",
       R"({"json":"{\"wizardDone\":true,\"termsAccepted\":2,\"tourDone\":1}"})", "--data-dir",
       data.string()});
  ASSERT_EQ(settings.exit_code, 0) << settings.out << settings.err;
  const fs::path report = dir_ / "report.txt";
  const fs::path script = dir_ / "drive.jsonl";
  std::ofstream(script)
      << json::Value{{"dialog", report.string()}}.dump() << "\n"
      << R"js({"window":"main","js":"(async () => { const wait = async (find) => { for (let i = 0; i < 300; ++i) { const got = find(); if (got) return got; await new Promise((r) => setTimeout(r, 50)); } return null; }; (await wait(() => document.querySelector('[data-tour=\"nav-sessions\"]')))?.click(); (await wait(() => document.querySelector('tr[data-session] [data-action=\"expand\"]')))?.click(); const tile = await wait(() => document.querySelector('[data-block=\"session-analysis\"] [data-tile=\"best\"]')); const best = tile ? tile.innerText : null; document.querySelector('[data-action=\"export-report\"]')?.click(); const saved = await wait(() => [...document.querySelectorAll('.toast, [role=\"status\"]')].map((node) => node.textContent ?? '').find((text) => text.includes('Report saved.'))); return { best, saved: saved ?? null }; })()"}
{"quit":true}
)js";
  const auto run = varnell_test::run_command(
      {program(), "--data-dir", data.string(), "--drive", script.string()});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  std::optional<json::Value> seen;
  for (auto& line : lines_of(run.out))
    if (line.contains("value")) seen = line.at("value");
  ASSERT_TRUE(seen && seen->is_object()) << run.out;
  ASSERT_TRUE(seen->at("best").is_string()) << run.out;
  EXPECT_EQ(seen->at("best").get<std::string>().rfind("Best lap", 0), 0u) << run.out;
  EXPECT_NE(seen->at("best").get<std::string>().find("0:5"), std::string::npos) << run.out;
  EXPECT_TRUE(seen->at("saved").is_string()) << run.out;
  std::ifstream file(report);
  std::string first;
  std::getline(file, first);
  EXPECT_EQ(first.rfind("Session report", 0), 0u) << report << ": " << first;
}

// "See on the track" on a stored demo lap in the real window: the study view draws its map and
// chart canvases from the back end's real lap_trace and track_map answers.
TEST_F(ProgramTest, SeeOnTheTrackDrawsTheMapAndChartOfAStoredLap) {
  const fs::path data = dir_ / "data";
  const std::string tool = (varnell_test::binary_dir() / "tools" / "varnell-devtools").string();
  const auto demo = varnell_test::run_command({tool, "engine", "--frame-every", "0", "--demo",
                                               "gt7", "--laps", "3", "--data-dir", data.string()});
  ASSERT_EQ(demo.exit_code, 0) << demo.out << demo.err;
  const auto settings = varnell_test::run_command(
      {tool, "request", "save_app_settings",
       R"({"json":"{\"wizardDone\":true,\"termsAccepted\":2,\"tourDone\":1}"})", "--data-dir",
       data.string()});
  ASSERT_EQ(settings.exit_code, 0) << settings.out << settings.err;
  const fs::path script = dir_ / "drive.jsonl";
  std::ofstream(script)
      << R"js({"window":"main","js":"(async () => { const wait = async (find) => { for (let i = 0; i < 300; ++i) { const got = find(); if (got) return got; await new Promise((r) => setTimeout(r, 50)); } return null; }; const drawn = (canvas) => { if (!canvas) return false; const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data; for (let i = 3; i < data.length; i += 4) if (data[i] > 0) return true; return false; }; (await wait(() => document.querySelector('[data-tour=\"nav-sessions\"]')))?.click(); (await wait(() => document.querySelector('tr[data-session] [data-action=\"expand\"]')))?.click(); (await wait(() => document.querySelector('.sessions-expanded tr[data-lap] [data-action=\"see-lap\"]')))?.click(); const map = await wait(() => document.querySelector('[data-study=\"view\"] canvas[data-study=\"map\"]')); await new Promise((r) => setTimeout(r, 500)); const chart = document.querySelector('canvas[data-study=\"chart\"]'); return { map: drawn(map), chart: drawn(chart), corners: document.querySelectorAll('[data-study=\"corners\"] [data-corner]').length, noTrace: document.querySelector('[data-study=\"no-trace\"]') !== null }; })()"}
{"quit":true}
)js";
  const auto run = varnell_test::run_command(
      {program(), "--data-dir", data.string(), "--drive", script.string()});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  std::optional<json::Value> seen;
  for (auto& line : lines_of(run.out))
    if (line.contains("value")) seen = line.at("value");
  ASSERT_TRUE(seen && seen->is_object()) << run.out;
  EXPECT_FALSE(seen->at("noTrace").get<bool>()) << run.out;
  EXPECT_TRUE(seen->at("map").get<bool>()) << run.out;
  EXPECT_TRUE(seen->at("chart").get<bool>()) << run.out;
  EXPECT_GT(seen->at("corners").get<int>(), 0) << run.out;
}

// A first start in the real window on a data directory that holds two demo laps but no
// settings: welcome, terms, wizard and tour walked by the page's own buttons and keys, the
// stored first-run values read back, the log exported to the drive's dialog answer, and the
// data reset after its confirmation, which leaves no session.
TEST_F(ProgramTest, AFirstRunThenTheLogExportAndTheDataReset) {
  const fs::path data = dir_ / "data";
  const fs::path log = dir_ / "exported-log.txt";
  const std::string tool = (varnell_test::binary_dir() / "tools" / "varnell-devtools").string();
  const auto demo = varnell_test::run_command({tool, "engine", "--frame-every", "0", "--demo",
                                               "gt7", "--laps", "2", "--data-dir", data.string()});
  ASSERT_EQ(demo.exit_code, 0) << demo.out << demo.err;
  const auto sessions = [&] {
    return varnell_test::run_command(
        {tool, "request", "list_sessions", "{}", "--data-dir", data.string()});
  };
  const auto before = sessions();
  ASSERT_EQ(before.exit_code, 0) << before.err;
  ASSERT_NE(before.out, "[]\n") << before.out;
  // The helpers: `wait` polls for what `find` finds, `click` presses a button when it appears.
  // Each run is one step, so its clicks follow each other in order.
  const std::string helpers =
      "const wait = async (find) => { for (let i = 0; i < 400; ++i) { const got = find(); if "
      "(got) return got; await new Promise((r) => setTimeout(r, 50)); } return null; }; const "
      "click = async (s) => { const b = await wait(() => document.querySelector(s)); b?.click(); "
      "return b !== null; }; const dialog = () => "
      "document.querySelector('[data-dialog]')?.getAttribute('data-dialog'); ";
  const auto drive = [&](const std::string& steps) {
    const fs::path script = dir_ / "drive.jsonl";
    std::ofstream(script) << steps;
    return varnell_test::run_command(
        {program(), "--data-dir", data.string(), "--drive", script.string()});
  };
  const auto value_of = [&](const std::string& out) {
    std::optional<json::Value> value;
    for (auto& line : lines_of(out))
      if (line.contains("value")) value = line.at("value");
    return value;
  };
  const auto first = drive(
      R"({"window":"main","js":"(async () => { )" + helpers +
      R"js(const seen = []; const at = async (name) => { if (await wait(() => dialog() === name)) seen.push(name); }; await at('welcome'); await click('[data-action=\"connect-game\"]'); await at('terms'); await click('[data-field=\"agree\"]'); await click('[data-action=\"accept\"]'); await at('wizard'); await click('[data-dialog=\"wizard\"] [data-action=\"skip\"]'); if (await wait(() => document.querySelector('.tour'))) seen.push('tour'); for (let i = 0; i < 12; ++i) { window.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true, cancelable: true })); await new Promise((r) => setTimeout(r, 100)); } await wait(() => !document.querySelector('.tour')); await new Promise((r) => setTimeout(r, 1500)); return seen; })()"}
{"quit":true}
)js");
  ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
  const auto seen = value_of(first.out);
  ASSERT_TRUE(seen) << first.out;
  EXPECT_EQ(json::dump(*seen), R"(["welcome","terms","wizard","tour"])") << first.out;
  const auto stored = varnell_test::run_command(
      {tool, "request", "load_app_settings", "{}", "--data-dir", data.string()});
  ASSERT_EQ(stored.exit_code, 0) << stored.err;
  const auto text = json::parse(stored.out);
  ASSERT_TRUE(text && text->is_string()) << stored.out;
  const auto settings = json::parse(text->get<std::string>());
  ASSERT_TRUE(settings) << stored.out;
  EXPECT_TRUE(settings->at("wizardDone").get<bool>());
  EXPECT_EQ(settings->at("termsAccepted").get<int>(), 2);
  EXPECT_EQ(settings->at("tourDone").get<int>(), 1);

  const auto second = drive(
      R"({"dialog":")" + log.string() +
      R"("}
{"window":"main","js":"(async () => { )" +
      helpers +
      R"js(await click('[data-tour=\"nav-settings\"]'); await wait(() => document.querySelector('.settings-page')); await click('[data-section=\"advanced\"] h4 button'); await click('[data-action=\"export-log\"]'); await new Promise((r) => setTimeout(r, 1500)); await click('[data-action=\"reset-data\"]'); const asked = (await wait(() => document.querySelector('.reset-confirm p')))?.textContent; await click('[data-action=\"reset-confirm\"]'); return asked; })()"}
{"at_ms":3000,"quit":true}
)js");
  ASSERT_EQ(second.exit_code, 0) << second.out << second.err;
  const auto asked = value_of(second.out);
  ASSERT_TRUE(asked && asked->is_string()) << second.out;
  EXPECT_EQ(asked->get<std::string>(),
            "This deletes layouts, sessions, recordings and learned tracks. Continue?");
  ASSERT_TRUE(fs::is_regular_file(log)) << second.out;
  EXPECT_GT(fs::file_size(log), 0u);
  const auto after = sessions();
  ASSERT_EQ(after.exit_code, 0) << after.err;
  EXPECT_EQ(after.out, "[]\n");
}

// The Discord rows reach the program's own Discord state from the main window.
TEST_F(ProgramTest, TheMainWindowAsksForTheDiscordStatus) {
  const fs::path data = dir_ / "data";
  const fs::path script = dir_ / "drive.jsonl";
  std::ofstream(script) << R"({"window":"main","request":"discord_status","params":{}}
{"window":"main","request":"discord_stop","params":{}}
{"quit":true}
)";
  const auto run = varnell_test::run_command(
      {program(), "--data-dir", data.string(), "--drive", script.string()});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  std::map<std::string, json::Value> by_method;
  for (auto& line : lines_of(run.out))
    if (line.contains("request")) by_method[line.at("request").get<std::string>()] = line;
  ASSERT_EQ(by_method.size(), 2u) << run.out;
  // Through the page, whose numbers have no kind: 1.0 comes back as 1, equal by value.
  EXPECT_EQ(by_method["discord_status"].at("answer"),
            json::parse(R"({"bot":{"botName":null,"channel":null,"error":null,"servers":0,)"
                        R"("state":"off"},"botName":null,"configured":false,"enabled":false,)"
                        R"("inviteUrl":null,"volume":1.0})")
                .value())
      << run.out;
  EXPECT_EQ(by_method["discord_stop"].at("error").get<std::string>(),
            "unknown method discord_stop");
  EXPECT_FALSE(fs::exists(data / "discord.json")) << "reading saves nothing";
}

TEST_F(ProgramTest, WithoutADisplayStartUpEnds) {
  const auto run =
      varnell_test::run_command({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                 program(), "--data-dir", (dir_ / "d").string()});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "error while building Varnell: cannot open display\n");
}

TEST_F(ProgramTest, ARelativeDataDirectoryIsRefused) {
  const auto run = varnell_test::run_command({program(), "--data-dir", "relative"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "error while building Varnell: data directory must be an absolute path\n");
}

}  // namespace
