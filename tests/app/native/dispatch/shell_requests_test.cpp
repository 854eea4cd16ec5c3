/*
 * Runs the shell's native rows the way a window would call them and checks answers, window
 * changes, log lines and commands to the engine. Rig builds a shell over fake windows, monitors
 * and a fake recogniser, and keeps shared handles to them, so a test can set up the world before a
 * call and look at it afterwards. Its call finds the family that holds the method, runs the row as
 * a coroutine on the runtime and waits for the outcome, which line turns into one comparable text.
 * Window state carries over between calls on the same rig, so the order of steps within a test
 * matters.
 */
#include "app/native/dispatch/shell_requests.h"

#include <gtest/gtest.h>

#include <future>

#include "../../ears/fake_recognizer.h"
#include "app/device/device.h"
#include "app/ears/ears.h"
#include "app/lib/requests/native_row.h"
#include "app/native/dispatch/request_table.h"
#include "app/native/windows/pane_windows.h"
#include "codec/base64.h"
#include "discord/bot/discord_bot.h"
#include "engine/command/command.h"
#include "json/json.h"
#include "log/log.h"
#include "support/fake_windows.h"
#include "support/native_rows.h"
#include "support/paths.h"
#include "support/shell_fixture.h"
#include "varnell_version.h"

namespace {

namespace json = varnell_core::json;
namespace dispatch = varnell_app::native::dispatch;
namespace runtime = varnell_app::lib::runtime;
namespace state = varnell_app::lib::state;
using Kind = varnell_core::bridge::BridgeOutcome::Kind;

// The outcome as one line: the answer's JSON, "error: TEXT" or "not handled".
std::string line(const varnell_core::bridge::BridgeOutcome& outcome) {
  if (outcome.kind == Kind::Value) return json::dump(outcome.value);
  if (outcome.kind == Kind::Error) return "error: " + outcome.error;
  return "not handled";
}

// The rows of the shell's family that holds `method` (none: not handled).
std::span<const varnell_app::lib::requests::NativeRow> family_rows(const std::string& method) {
  // Returns the whole family, not the single row, because call_native_row is given the name as
  // well. Names are compared exactly, so "discord_" matches no row and yields an empty span,
  // although the request table would find a row for it.
  for (const auto& family : dispatch::shell_families())
    for (const auto& row : family.rows)
      if (row.name == method) return family.rows;
  return {};
}

// Members are destroyed in reverse order: the runtime goes first, then the shell, and the folder
// they were set up with goes last. Keep that order when adding a member.
struct Rig {
  varnell_test::TempDir dir;
  std::shared_ptr<varnell_test::FakeWindows> windows =
      std::make_shared<varnell_test::FakeWindows>();
  std::shared_ptr<varnell_test::FakeMonitors> monitors =
      std::make_shared<varnell_test::FakeMonitors>();
  std::shared_ptr<varnell_test::HeardLog> heard = std::make_shared<varnell_test::HeardLog>();
  std::unique_ptr<varnell_test::ShellFixture> f;
  std::unique_ptr<runtime::Runtime> rt = runtime::Runtime::start({2, 2}).value();

  explicit Rig(state::LinkHosts hosts = {}) {
    // Written before Ears is built on the folder; with it max_status answers "ready" and nothing
    // is left to fetch.
    varnell_test::write_file(dir / "models" / "ggml-base-q5_1.bin", "model");
    auto ears = std::make_shared<varnell_app::ears::Ears>(
        dir / "models", varnell_app::ears::SpeechModelSource{},
        std::make_unique<varnell_test::FakeRecognizer>(heard));
    f = std::make_unique<varnell_test::ShellFixture>(
        dir.path(), nullptr, std::make_shared<const varnell_app::device::Device>(),
        [&](state::ShellParts& parts) {
          parts.windows = windows;
          parts.monitors = monitors;
          parts.ears = ears;
          parts.link_hosts = hosts;
        });
    // Fills the fake after the shell is built, which works because the shell holds the same shared
    // object. The tests count on 1920x1080 at x 0 and 2560x1440 at x 1920.
    varnell_test::two_monitors(*monitors);
  }

  // The label names the window the call comes from. It need not exist: rows that use the calling
  // window then answer an error, while others ignore it.
  varnell_core::bridge::BridgeOutcome call(std::string method, std::string_view params,
                                           std::string label = "main") {
    std::promise<varnell_core::bridge::BridgeOutcome> done;
    auto answer = done.get_future();
    // The lambda captures nothing and takes the texts and params by value, so they live in the
    // coroutine's own frame across the co_await. A capture would stay in the lambda object instead
    // and could be gone when the coroutine resumes.
    auto task = [](runtime::Runtime& rt, state::Shell& shell, std::string m, json::Value p,
                   std::string l,
                   std::promise<varnell_core::bridge::BridgeOutcome>& out) -> runtime::Task<void> {
      out.set_value(co_await varnell_test::call_native_row(family_rows(m), rt, shell, m, p, l));
    };
    runtime::spawn(*rt, task(*rt, *f->shell, std::move(method), json::parse(params).value(),
                             std::move(label), done));
    // Blocks the test's thread until the coroutine sets the promise, so what the row did before
    // answering can be checked right after call.
    return answer.get();
  }
};

TEST(ShellRequests, DeploymentInfoAnswersTheBuildsValuesWithSortedKeys) {
  struct Case {
    const char* why;
    state::LinkHosts hosts;
    const char* params;  // ignored by the row
    std::string answer;
  };
  const Case cases[] = {
      {"a build that sets nothing: every value empty, the version still given",
       {},
       "{}",
       R"({"gt7Dataset":"","makerHost":"","onlineEndpoint":"","version":")" VARNELL_VERSION
       R"(","worldDataset":""})"},
      {"a full build; params that are not an object change nothing",
       {"maker.example", "https://raw.example/ds/gt7/", "https://raw.example/ds/world/",
        "https://maker.example/api/online"},
       "[1,2]",
       R"({"gt7Dataset":"https://raw.example/ds/gt7/","makerHost":"maker.example",)"
       R"("onlineEndpoint":"https://maker.example/api/online","version":")" VARNELL_VERSION
       R"(","worldDataset":"https://raw.example/ds/world/"})"},
  };
  for (const Case& c : cases) {
    // The hosts are fixed when the shell is built, so each case needs a rig of its own.
    Rig rig(c.hosts);
    EXPECT_EQ(line(rig.call("deployment_info", c.params)), c.answer) << c.why;
    // No pane is open in this rig, so this also shows that the answer does not depend on the
    // calling window.
    EXPECT_EQ(line(rig.call("deployment_info", c.params, "pane-tools")), c.answer)
        << c.why << " (from a pane)";
  }
}

TEST(ShellRequests, NamesAreMatchedByteForByte) {
  Rig r;
  const struct {
    const char* method;
    const char* answer;
  } cases[] = {
      // The catch-all "discord_…" is the table's, not a row of the family.
      {"discord_", "not handled"},
      {"discord", "not handled"},
      {"discord_status",
       R"({"bot":{"botName":null,"channel":null,"error":null,"servers":0,"state":"off"},)"
       R"("botName":null,"configured":false,"enabled":false,"inviteUrl":null,"volume":1.0})"},
      {"Notify", "not handled"},
      {"Keep_awake", "not handled"},
      {"list_sessions", "not handled"},
      {"keep_awake", "null"},
      {"set_immersive", "null"},
      {"ensure_microphone", R"({"granted":true})"},
      {"ensure_local_network", R"({"granted":true})"},
      {"overlay_stop", "null"},
      {"overlay_status", R"({"lanIp":null,"port":null})"},
      {"list_windows", "[]"},
      {"max_status", R"({"error":null,"got":0,"model":"ready","total":0})"},
  };
  for (const auto& c : cases) EXPECT_EQ(line(r.call(c.method, "{}")), c.answer) << c.method;
  // The overlay server really listens now, on loopback from 37850 (a port taken by another
  // program moves it up to nine ports on).
  const std::string started = line(r.call("overlay_start", "{}"));
  // The prefix leaves the port's last digit open, so 37850 to 37859 all match.
  EXPECT_TRUE(started.starts_with(R"({"lanIp":null,"port":3785)")) << started;
  // Compared with the start's own answer, because the port really taken is not known beforehand.
  EXPECT_EQ(line(r.call("overlay_status", "{}")), started);
  EXPECT_EQ(line(r.call("overlay_stop", "{}")), "null");
  EXPECT_EQ(line(r.call("overlay_status", "{}")), R"({"lanIp":null,"port":null})");
  // No params at all reads like empty ones.
  EXPECT_EQ(line(r.call("keep_awake", "null")), "null");
  EXPECT_EQ(line(r.call("set_immersive", "[1]")), "null");
}

TEST(ShellRequests, OverlayStartKeepsOnlyAPortFrom1024To65535) {
  // Port 0 in the table means that no port was kept. A number counts by its value, not its
  // spelling: 4000.0 is whole and kept, 1.5 is not, and the text "2000" is no number.
  const struct {
    const char* params;
    std::uint16_t port;
    bool key;
  } cases[] = {
      {R"({"port":1023})", 0, false},      {R"({"port":65536})", 0, false},
      {R"({"port":-1})", 0, false},        {R"({"port":1.5})", 0, false},
      {R"({"port":"2000"})", 0, false},    {R"({"port":1024})", 1024, false},
      {R"({"port":65535})", 65535, false}, {R"({"port":4000.0})", 4000, false},
      {R"({"lanKey":""})", 0, false},      {R"({"lanKey":"abcdefabcdefabcd"})", 0, true},
      {R"({"lanKey":7})", 0, false},
  };
  for (const auto& c : cases) {
    // Reads the params without starting a server, so no case has to bind its port.
    const auto start = dispatch::read_overlay_start(json::parse(c.params).value());
    EXPECT_EQ(start.port, c.port) << c.params;
    EXPECT_EQ(start.key.has_value(), c.key) << c.params;
  }
  // Local only: no address, whatever the network.
  EXPECT_EQ(json::dump(dispatch::overlay_address_answer(37850, false)),
            R"({"lanIp":null,"port":37850})");
  // Without a port there is no address either, even when the network is allowed.
  EXPECT_TRUE(dispatch::overlay_address_answer(std::nullopt, true).at("lanIp").is_null());
}

TEST(ShellRequests, ListWindowsAnswersThePanesPages) {
  Rig r;
  EXPECT_EQ(line(r.call("list_windows", "{}")), "[]");
  EXPECT_EQ(line(r.call("open_window", R"({"page":"tools"})")), R"({"label":"pane-tools"})");
  // Put straight into the fake without the pane- prefix, so it must stay out of the list. The list
  // gives page names, so pane-tools appears as tools.
  r.windows->windows["overlay"] = {};
  EXPECT_EQ(line(r.call("list_windows", "{}")), R"(["tools"])");
}

TEST(ShellRequests, OpenWindowCleansTheTitleAndOpensOnePanePerLabel) {
  Rig r;
  // Pages match exactly: another case, an empty text or a pane's label instead of its page is
  // refused before a window is made.
  for (const char* page : {"online", "Tools", "", "pane-tools"})
    EXPECT_EQ(line(r.call("open_window", json::dump(json::Value::object({{"page", page}})))),
              "error: unknown page")
        << page;
  EXPECT_EQ(r.windows->creates, 0);

  const std::string seventy(70, 'a');
  EXPECT_EQ(line(r.call("open_window", R"({"page":"sessions","title":")" + seventy + "\"}")),
            R"({"label":"pane-sessions"})");
  // The title is cut from 70 characters to 60.
  EXPECT_EQ(r.windows->window("pane-sessions").made.title, std::string(60, 'a'));
  r.call("open_window", R"({"page":"tools","title":"\u0001\u0002\u007f\u0085"})");
  const auto tools = r.windows->window("pane-tools");
  // U+0001, U+0002, U+007F and U+0085 are all control characters, so nothing is left of the title
  // and the default takes its place.
  EXPECT_EQ(tools.made.title, "Varnell");
  // The script gets the page name, not the window's label.
  EXPECT_EQ(tools.made.init_script, R"(window.__VARNELL_WINDOW__ = "tools";)");
  EXPECT_EQ(tools.size.width, 1280);
  EXPECT_EQ(tools.made.min_width, 420);
  EXPECT_EQ(tools.made.min_height, 320);
  // Controls are dropped before the cut: 60 kept characters, multi-byte ones counted once.
  r.call("open_window",
         R"({"page":"editor","title":"\u0001)" + std::string(59, 'b') + R"(\u00e9\u00e9"})");
  // After the control is dropped, 59 letters and the first é make 60 characters in 61 bytes; the
  // second é is cut. A cut by bytes would have split the é.
  EXPECT_EQ(r.windows->window("pane-editor").made.title, std::string(59, 'b') + "\xc3\xa9");

  // Again, with another title: the same label, brought forward, nothing made.
  const int creates = r.windows->creates;
  EXPECT_EQ(line(r.call("open_window", R"({"page":"tools","title":"Other"})")),
            R"({"label":"pane-tools"})");
  EXPECT_EQ(r.windows->creates, creates);
  EXPECT_EQ(r.windows->window("pane-tools").made.title, "Varnell");
  EXPECT_EQ(r.windows->window("pane-tools").focused, 1);
  // The list holds pane-tools once although it was opened twice, so bringing a pane forward does
  // not restore its geometry again.
  EXPECT_EQ(r.windows->restored,
            (std::vector<std::string>{"pane-sessions", "pane-tools", "pane-editor"}));

  r.windows->ended = true;  // the GUI loop is gone
  EXPECT_EQ(line(r.call("open_window", R"({"page":"tracks"})")), "error: the event loop has ended");
}

// The lines logged under the native methods' target while it lives.
class NativeLog {
 public:
  // The sink is installed while previous_ is initialised. previous_ is declared last, so the mutex
  // and the lines already exist when the first record arrives.
  NativeLog()
      : previous_(varnell_core::log::set_sink([this](const varnell_core::log::Record& record) {
          std::lock_guard lock(mutex_);
          if (record.target == "varnell_app_lib::native") lines_.push_back(record.message);
        })) {}
  // The sink holds this, so the old one is put back before the members are destroyed.
  ~NativeLog() { varnell_core::log::set_sink(previous_); }
  std::vector<std::string> lines() {
    // Returns a copy made under the lock, since records may arrive from the runtime's threads.
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
  varnell_core::log::Sink previous_;
};

TEST(ShellRequests, APaneThatCannotBeMadeIsLogged) {
  Rig r;
  NativeLog log;
  // Two quick opens: both answer the label, the second build finds the window made.
  varnell_app::native::windows::build_pane_window(*r.windows, "pane-tools", "T", "");
  // Calls the builder directly and so passes by the check in open_window that would only have
  // brought the pane forward. The failure shows up in the log alone.
  varnell_app::native::windows::build_pane_window(*r.windows, "pane-tools", "T", "");
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "pit wall: pane-tools opened",
                             "pit wall: pane-tools could not open: a window labelled pane-tools "
                             "already exists"}));
}

TEST(ShellRequests, ListMonitorsNamesTheUnnamedAndMarksThePrimary) {
  Rig r;
  EXPECT_EQ(line(r.call("list_monitors", "{}", "pane-tools")),
            R"([{"height":1080,"index":0,"name":"Display 1","primary":true,"width":1920},)"
            R"({"height":1440,"index":1,"name":"Display 2","primary":false,"width":2560}])");
  // With no primary known, no monitor is marked. An unnamed monitor is called by its index plus
  // one, so index 0 stays "Display 1" while the named one keeps its name.
  r.monitors->primary_index.reset();
  r.monitors->monitors[1].name = "DP-2";
  EXPECT_EQ(line(r.call("list_monitors", "{}")),
            R"([{"height":1080,"index":0,"name":"Display 1","primary":false,"width":1920},)"
            R"({"height":1440,"index":1,"name":"DP-2","primary":false,"width":2560}])");
  r.windows->close("main");
  EXPECT_EQ(line(r.call("list_monitors", "{}")), "error: no window");
  EXPECT_EQ(line(r.call("is_fullscreen", "{}")), "error: no window");
}

TEST(ShellRequests, BorderlessCoversTheMonitorAndOffRestoresTheWindow) {
  Rig r;
  // Maximised beforehand, so that the return has to bring back this flag as well as position and
  // size.
  r.windows->windows["main"].maximised = true;
  EXPECT_EQ(line(r.call("set_fullscreen", R"({"fullscreen":true,"borderless":true,"monitor":1})")),
            "null");
  auto main = r.windows->window("main");
  EXPECT_FALSE(main.decorated);
  EXPECT_FALSE(main.maximised);
  EXPECT_FALSE(main.fullscreen);
  // 1920 is the left edge of monitor 1, and the size below is that monitor's full size.
  EXPECT_EQ(main.position.x, 1920);
  EXPECT_EQ(main.size.width, 2560);
  EXPECT_EQ(main.size.height, 1440);
  // Borderless counts as full screen although the window's own fullscreen flag is off.
  EXPECT_EQ(line(r.call("is_fullscreen", "{}")), "true");

  // Monitor 0 next, then off: the geometry from before the first switch comes back.
  r.call("set_fullscreen", R"({"fullscreen":true,"borderless":true,"monitor":0})");
  main = r.windows->window("main");
  EXPECT_EQ(main.position.x, 0);
  EXPECT_EQ(main.size.width, 1920);
  EXPECT_EQ(line(r.call("set_fullscreen", R"({"fullscreen":false})")), "null");
  main = r.windows->window("main");
  EXPECT_TRUE(main.decorated);
  EXPECT_TRUE(main.maximised);
  // 100, 50 and 1440x900 are the fake window's values from the start. Had the move from monitor 1
  // to monitor 0 saved the geometry anew, the window would come back at x 1920.
  EXPECT_EQ(main.position.x, 100);
  EXPECT_EQ(main.position.y, 50);
  EXPECT_EQ(main.size.width, 1440);
  EXPECT_EQ(main.size.height, 900);
  EXPECT_EQ(line(r.call("is_fullscreen", "{}")), "false");
}

// Regression: a switch back in that came before the window manager had carried out the return
// saved the monitor-sized geometry the window still read as, so the next return kept it.
TEST(ShellRequests, SwitchingBackInBeforeTheReturnLandedKeepsTheNormalGeometry) {
  Rig r;
  r.call("set_fullscreen", R"({"fullscreen":true,"borderless":true,"monitor":0})");
  // From here the fake reports the old geometry until settle_geometry is called, like a window
  // manager that answers late.
  r.windows->geometry_lags = true;
  r.call("set_fullscreen", R"({"fullscreen":false})");
  // The position of the return often lands first.
  r.windows->windows["main"].position = {100, 50};
  r.call("set_fullscreen", R"({"fullscreen":true,"borderless":true,"monitor":0})");
  r.windows->settle_geometry();
  EXPECT_EQ(r.windows->window("main").size.width, 1920);
  r.call("set_fullscreen", R"({"fullscreen":false})");
  r.windows->settle_geometry();
  const auto main = r.windows->window("main");
  EXPECT_EQ(main.position.x, 100);
  EXPECT_EQ(main.position.y, 50);
  EXPECT_EQ(main.size.width, 1440);
  EXPECT_EQ(main.size.height, 900);

  // Once the return has landed, the window's own geometry is what the next switch keeps.
  r.windows->geometry_lags = false;
  // A size changed by hand after the return must replace the saved one: the width comes back as
  // 1200, not 1440.
  r.windows->set_size("main", {1200, 700});
  r.call("set_fullscreen", R"({"fullscreen":true,"borderless":true,"monitor":0})");
  r.call("set_fullscreen", R"({"fullscreen":false})");
  EXPECT_EQ(r.windows->window("main").size.width, 1200);
}

TEST(ShellRequests, AMonitorOutOfRangeIsTheWindowsOwn) {
  Rig r;
  // Makes monitor 1 the window's own, so the fallback shows as x 1920 and cannot be mistaken for a
  // default of monitor 0.
  r.monitors->current_index = 1;
  for (const char* monitor : {"7", "-1", "\"0\"", "null"}) {
    r.call("set_fullscreen",
           std::string(R"({"fullscreen":true,"borderless":true,"monitor":)") + monitor + "}");
    EXPECT_EQ(r.windows->window("main").position.x, 1920) << monitor;
    // Leaves full screen each time, so that every value starts from the normal window.
    r.call("set_fullscreen", R"({"fullscreen":false})");
  }
  // Exclusive full screen: moved 40 pixels into the monitor first.
  r.call("set_fullscreen", R"({"fullscreen":true,"monitor":0})");
  auto main = r.windows->window("main");
  EXPECT_TRUE(main.fullscreen);
  EXPECT_EQ(main.position.x, 40);
  EXPECT_EQ(main.position.y, 40);
  EXPECT_EQ(line(r.call("is_fullscreen", "{}")), "true");
  r.call("set_fullscreen", R"({"fullscreen":false})");
  EXPECT_FALSE(r.windows->window("main").fullscreen);
  // No monitor known at all: still exclusive full screen.
  r.monitors->monitors.clear();
  r.call("set_fullscreen", R"({"fullscreen":true,"borderless":true})");
  EXPECT_TRUE(r.windows->window("main").fullscreen);
  // Borderless takes its geometry from a monitor; with none it falls back to exclusive mode and
  // the frame is left on.
  EXPECT_TRUE(r.windows->window("main").decorated);
  r.call("set_fullscreen", R"({"fullscreen":false})");
}

TEST(ShellRequests, APaneGetsExclusiveFullScreenOnly) {
  Rig r;
  r.call("open_window", R"({"page":"tools"})");
  EXPECT_EQ(line(r.call("set_fullscreen", R"({"fullscreen":true,"borderless":true,"monitor":1})",
                        "pane-tools")),
            "null");
  auto pane = r.windows->window("pane-tools");
  EXPECT_TRUE(pane.fullscreen);
  // The frame stays, which shows that the borderless wish was dropped and not carried out
  // alongside.
  EXPECT_TRUE(pane.decorated);
  EXPECT_EQ(line(r.call("is_fullscreen", "{}", "pane-tools")), "true");
  EXPECT_EQ(line(r.call("is_fullscreen", "{}")), "false");  // main is not
  // The main window is still open, so the errors that follow concern the calling pane only.
  r.windows->close("pane-tools");
  EXPECT_EQ(line(r.call("set_fullscreen", R"({"fullscreen":true})", "pane-tools")),
            "error: no window");
  EXPECT_EQ(line(r.call("is_fullscreen", "{}", "pane-tools")), "error: no window");
}

std::string pcm_of(const std::vector<std::uint8_t>& bytes) {
  return R"({"pcm":")" + varnell_core::codec::base64_encode(bytes) + "\"}";
}

TEST(ShellRequests, MaxAudioRecognisesAndTellsTheEngine) {
  Rig r;
  NativeLog log;
  r.call("max_config", R"({"comments":true,"lang":"en"})");
  // The outer spaces must be gone in both the answer and the command.
  r.heard->answer = " box ";
  // -32768, 32767 and an odd last byte.
  EXPECT_EQ(line(r.call("max_audio", pcm_of({0x00, 0x80, 0xff, 0x7f, 0x12}))), R"({"text":"box"})");
  // Taking the commands also empties the list, as the later check for an empty one relies on.
  const auto sent = r.f->sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(varnell_core::engine::command::command_json(sent[0]),
            R"({"type":"maxHeard","text":"box","comments":true})");
  {
    // The recogniser runs on another thread than the test, so what it recorded is read under its
    // mutex.
    std::lock_guard lock(r.heard->mutex);
    ASSERT_FALSE(r.heard->samples.empty());
    const auto& samples = r.heard->samples.back();
    // Samples are 16-bit little-endian and divided by 32768: bytes 00 80 are -32768 and give -1.0,
    // bytes ff 7f are 32767 and give just under 1.0.
    EXPECT_EQ(samples[0], -1.0F);
    EXPECT_EQ(samples[1], 32767.0F / 32768.0F);
    EXPECT_EQ(r.heard->languages.back(), "en");
  }

  // Nothing heard: an empty text and nothing sent; no `pcm`: no samples at all.
  r.heard->answer = "  ";
  EXPECT_EQ(line(r.call("max_audio", "{}")), R"({"text":""})");
  EXPECT_EQ(line(r.call("max_audio", R"({"pcm":5})")), R"({"text":""})");
  EXPECT_TRUE(r.f->sent().empty());
  // Bad padding: the decoder's text, nothing recognised.
  const std::size_t recognitions = [&] {
    std::lock_guard lock(r.heard->mutex);
    return r.heard->samples.size();
  }();
  EXPECT_EQ(line(r.call("max_audio", R"({"pcm":"AAA"})")).rfind("error: ", 0), 0u);
  {
    std::lock_guard lock(r.heard->mutex);
    // An unchanged count shows that decoding fails before the recogniser is reached.
    EXPECT_EQ(r.heard->samples.size(), recognitions);
  }
  // Only the first call left a line: empty texts and the failed decoding log nothing under this
  // target.
  EXPECT_EQ(log.lines(), std::vector<std::string>{"max heard: box"});
}

}  // namespace
