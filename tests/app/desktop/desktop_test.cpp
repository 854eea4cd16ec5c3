/*
 * Drives the desktop application on an X display with a few pages held in memory, checking the
 * message bridge, event channels, page headers, refused navigation, stored page data, posted jobs
 * and global shortcuts. The fixture opens the application on a temporary data folder with the
 * release policy; open_main then opens a window and waits for its first drawing, and eval runs
 * script inside it. A page's invoke call arrives in on_message, whose reply settles the promise in
 * the page. Tests run the application's loop through run_until, either with a condition to wait
 * for or with one that is never true, which only lets time pass. The test of scheme addresses
 * needs no display.
 */
#include "app/desktop/desktop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "app/config/app_config.h"
#include "app/desktop/global_shortcuts.h"
#include "app/desktop/scheme.h"
#include "json/json.h"
#include "support/loopback_http_server.h"
#include "support/page_eval.h"
#include "support/paths.h"
#include "support/x_display.h"

// Last: the X headers define macros (Status, None) that other headers use as names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace {

namespace desktop = varnell_app::desktop;
namespace json = varnell_core::json;
using namespace std::chrono_literals;

// A 2×2 PNG.
constexpr std::string_view kPixels =
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAEUlEQVR4nGP4z8DwH4QZYAwA"
    "R8oH+WdZbrcAAAAASUVORK5CYII=";

// The pages the tests load, in place of the embedded table.
const std::map<std::string, std::pair<std::string, std::string>, std::less<>>& test_assets() {
  // Each value is the file's bytes followed by its MIME type, the pair that test_asset hands on.
  static const std::map<std::string, std::pair<std::string, std::string>, std::less<>> table = {
      {"/index.html",
       {"<!doctype html><html><head><script src=\"/page.js\"></script></head>"
        "<body><p>test page</p></body></html>",
        "text/html"}},
      {"/page.js", {"window.pageLoaded = true;", "text/javascript"}},
      {"/style.css", {"p { color: red; }", "text/css"}},
      {"/font.woff2", {"wOF2", "font/woff2"}},
  };
  return table;
}

// An address that is not of the scheme and a path missing from the table end in the same error,
// because a refused address is treated as a search that found nothing.
varnell_core::Result<std::pair<std::string, std::string>> test_asset(std::string_view uri) {
  const auto path = desktop::scheme_asset_path(uri);
  const auto& table = test_assets();
  const auto it = path ? table.find(*path) : table.end();
  if (it == table.end()) return varnell_core::fail(std::string(desktop::kNoSuchAsset));
  return it->second;
}

// Gives an empty text if the configuration does not load. The policy test compares the result with
// the written-out text, so that case shows up there.
std::string release_policy() {
  auto config = varnell_app::config::load_app_config();
  return config ? varnell_app::config::csp_header(*config, varnell_app::config::CspMode::Release)
                : std::string();
}

class DesktopTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test's body from running, so no test goes on without a display
  // or an application.
  void SetUp() override {
    ASSERT_TRUE(varnell_test::shared_x_display().error().empty())
        << varnell_test::shared_x_display().error();
    open_app();
  }

  // Ends the application while the fixture is still whole, because the bridge handler holds `this`
  // and writes to channel_.
  void TearDown() override { app_.reset(); }

  // Kept apart from SetUp so that a test can open the application a second time on the same data
  // folder.
  void open_app() {
    desktop::ApplicationOptions options;
    options.web_data_dir = web_dir_.path();
    options.csp = release_policy();
    options.assets = test_asset;
    auto app = desktop::Application::create(std::move(options));
    ASSERT_TRUE(app) << app.error();
    app_ = std::move(app).value();
    app_->set_bridge_handler(
        [this](desktop::WebWindow& window, std::string text, desktop::BridgeReply reply) {
          on_message(window, text, reply);
        });
  }

  // The test's shell: `request` echoes its params for "echo", refuses "fail" with its
  // params' `text`, and refuses anything else as unknown; `subscribe` keeps the window's
  // channel.
  void on_message(desktop::WebWindow& window, const std::string& text,
                  const desktop::BridgeReply& reply) {
    // The message is an object with the command in `cmd` and its arguments in `args`.
    auto message = json::parse(text);
    ASSERT_TRUE(message && message->is_object()) << text;
    const std::string cmd = message->at("cmd").get<std::string>();
    const json::Value& args = message->at("args");
    if (cmd == "subscribe") {
      // The page's Channel object travels as an object with a number under `__channel`; the window
      // turns that number into the sending end.
      channel_ = window.channel(args.at("onEvent").at("__channel").get<std::int64_t>());
      return reply(std::string("null"));
    }
    const std::string method = args.at("method").get<std::string>();
    if (method == "echo") return reply(json::dump(args.at("params")));
    if (method == "fail")
      return reply(varnell_core::fail(args.at("params").at("text").get<std::string>()));
    // Answered from another thread, as the request workers do.
    std::thread([reply, method] {
      reply(varnell_core::fail("unknown request: " + method));
    }).detach();
  }

  // Returns null if the window cannot be opened, so callers check before using it. A page that
  // does not draw within 30 seconds fails the test but still returns the window. The application
  // owns the window; the pointer ends with it.
  desktop::WebWindow* open_main() {
    desktop::WindowOptions window_options;
    window_options.label = "main";
    window_options.title = "Varnell";
    window_options.bridge = true;
    auto window = app_->open_window(window_options);
    EXPECT_TRUE(window) << window.error();
    if (!window) return nullptr;
    bool painted = false;
    (*window)->on_first_paint([&painted] { painted = true; });
    EXPECT_TRUE(app_->run_until([&] { return painted; }, 30s)) << "the page never drew";
    return *window;
  }

  // EXPR's value in the page as JSON text, or "error: …".
  std::string eval(desktop::WebWindow& window, const std::string& expression) {
    return varnell_test::evaluate_in_page(*app_, window, expression);
  }

  // Declared before app_ so that it is destroyed after it, and kept for the whole test so that a
  // second application finds the first one's data.
  varnell_test::TempDir web_dir_;
  std::unique_ptr<desktop::Application> app_;
  // Shared ownership keeps the channel callable after its window is gone, which the event test
  // relies on.
  std::shared_ptr<varnell_app::lib::state::EventChannel> channel_;
};

TEST_F(DesktopTest, RequestsResolveWithTheirValueOrRejectWithTheirCodeAndText) {
  auto* main = open_main();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(eval(*main, "window.pageLoaded === true"), "true");
  // Compared as values: the order of an object's keys handed out of the page is the web
  // engine's (its CPU rendering hands them back in another order).
  const std::string echoed = eval(*main,
                                  "window.__VARNELL_IPC__.invoke('request', {method: 'echo', "
                                  "params: {a: [1, 'two', null], b: 'é'}})");
  const auto got = json::parse(echoed);
  ASSERT_TRUE(got) << echoed;
  EXPECT_TRUE(*got == *json::parse(R"({"a":[1,"two",null],"b":"é"})")) << echoed;
  // The second function given to then() turns the rejection into a plain array, so one text shows
  // both the code and the message.
  EXPECT_EQ(eval(*main,
                 "window.__VARNELL_IPC__.invoke('request', {method: 'no_such', params: {}})"
                 ".then(() => 'resolved', (e) => [e.code, e.message])"),
            R"(["unknownRequest","unknown request: no_such"])");
  // Each refusal with its code; the message is the shell's text byte for byte.
  const struct {
    const char* text;
    const char* code;
  } cases[] = {
      {"notWhileFollowing", "notWhileFollowing"},
      {"app data is being updated", "busy"},
      {"file access denied: choose the file in the dialog", "denied"},
      {"missing or invalid driverId", "badParams"},
      {"session not found", "notFound"},
      {"Automatic updates are unavailable for this build", "unavailable"},
      {"the track list could not be read: \"x\"", "failed"},
  };
  for (const auto& c : cases) {
    json::Value params = json::Value::object();
    // Goes through the JSON writer and not plain joining, because the last text contains quotation
    // marks.
    params["text"] = c.text;
    const std::string answer =
        eval(*main,
             "window.__VARNELL_IPC__.invoke('request', {method: 'fail', "
             "params: " +
                 json::dump(params) + "}).then(() => 'resolved', (e) => [e.code, e.message])");
    json::Value expected = json::Value::array();
    expected.push_back(c.code);
    expected.push_back(c.text);
    EXPECT_EQ(answer, json::dump(expected)) << c.text;
  }
}

TEST_F(DesktopTest, EventsReachTheChannelInOrderAndADestroyedWindowsChannelRefuses) {
  auto* main = open_main();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(eval(*main,
                 "(async () => { window.got = []; const c = new window.__VARNELL_IPC__.Channel();"
                 " c.onmessage = (m) => window.got.push(m.d);"
                 " return await window.__VARNELL_IPC__.invoke('subscribe', {onEvent: c}); })()"),
            "null");
  ASSERT_NE(channel_, nullptr);
  constexpr int kEvents = 300;
  // Sends from another thread, and the join blocks the thread that runs the application's loop. So
  // send must take all 300 events without waiting for the page to receive any.
  std::thread sender([this] {
    for (int i = 0; i < kEvents; ++i)
      EXPECT_TRUE(channel_->send(R"({"t":"n","d":)" + std::to_string(i) + "}"));
  });
  sender.join();
  ASSERT_TRUE(app_->run_until(
      [&] { return eval(*main, "window.got.length") == std::to_string(kEvents); }, 20s));
  // Event i carries the number i, so equality at each position excludes a swap, a loss and a
  // repeat.
  EXPECT_EQ(eval(*main, "window.got.every((v, i) => v === i)"), "true");

  main->destroy();
  // Gives the loop time to finish removing the window before its label and its channel are
  // checked.
  app_->run_until([] { return false; }, 200ms);
  EXPECT_FALSE(app_->exists("main"));
  EXPECT_FALSE(channel_->send(R"({"t":"n","d":0})"));
}

TEST_F(DesktopTest, PagesCarryTheExactPolicyAndTheirMimeTypesAndAnUnknownPathFails) {
  auto* main = open_main();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(release_policy(),
            "default-src 'self'; script-src 'self'; img-src 'self' data: blob:; style-src 'self' "
            "'unsafe-inline'; font-src 'self' data:; connect-src 'self'; object-src 'none'; "
            "base-uri 'none'; frame-src 'none'; form-action 'none'");
  EXPECT_EQ(
      eval(*main, "fetch('/index.html').then((r) => r.headers.get('content-security-policy'))"),
      json::Writer().string(release_policy()).take());
  for (const auto& [path, type] :
       std::map<std::string, std::string>{{"/page.js", "text/javascript"},
                                          {"/style.css", "text/css"},
                                          {"/font.woff2", "font/woff2"}})
    EXPECT_EQ(eval(*main, "fetch('" + path + "').then((r) => r.headers.get('content-type'))"),
              "\"" + type + "\"")
        << path;
  // The promise itself rejects; an answer with an error status would have resolved and given
  // "loaded".
  EXPECT_EQ(eval(*main, "fetch('/no/such.js').then(() => 'loaded', () => 'failed')"),
            R"("failed")");
}

TEST_F(DesktopTest, ADataImageLoadsWhileAFetchToLoopbackAndNavigationAwayAreRefused) {
  varnell_test::HttpResponse reached;
  reached.body = "reached";
  varnell_test::LoopbackHttpServer server(reached);
  auto* main = open_main();
  ASSERT_NE(main, nullptr);
  // The picture is 2 pixels wide, so 2 proves it was decoded; a refused or broken image gives -1.
  EXPECT_EQ(eval(*main,
                 "new Promise((done) => { const i = new Image(); i.onload = () => "
                 "done(i.width); i.onerror = () => done(-1); i.src = '" +
                     std::string(kPixels) + "'; })"),
            "2");
  EXPECT_EQ(
      eval(*main, "fetch('" + server.url("data") + "').then(() => 'reached', () => 'refused')"),
      R"("refused")");
  EXPECT_EQ(eval(*main, "window.open('" + server.url("popup") + "') === null"), "true");
  // The comma expression hands back true at once, so the evaluation has its answer before the
  // navigation is decided. The loop then runs for half a second to let a wrongly allowed one
  // happen.
  eval(*main, "(location.href = '" + server.url("away") + "', true)");
  app_->run_until([] { return false; }, 500ms);
  EXPECT_EQ(eval(*main, "location.href"), R"("varnell://localhost/index.html")");
  // Zero requests shows that the fetch, the popup and the navigation were stopped before anything
  // was sent, not merely that the page could not read an answer.
  EXPECT_EQ(server.gets(), 0);
  EXPECT_EQ(app_->labels(), std::vector<std::string>{"main"});
}

TEST_F(DesktopTest, LocalStorageIsKeptAcrossARestart) {
  auto* main = open_main();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(eval(*main, "(localStorage.setItem('orvane7.settings', 'kept'), true)"), "true");
  app_->run_until([] { return false; }, 1500ms);  // the storage's own write-back
  // The old application has to be gone first: open_app assigns app_ only after creating the new
  // one, so without this both would be open on one data folder. It also ends the old window, so
  // `main` is fetched again below.
  app_.reset();
  open_app();
  main = open_main();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(eval(*main, "localStorage.getItem('orvane7.settings')"), R"("kept")");
}

TEST_F(DesktopTest, PostedJobsRunInOrderAndNotAfterTheLoopHasEnded) {
  std::vector<int> order;
  // Posting succeeds before the loop has ever run; the jobs wait until run_until starts it.
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(app_->post([&order, i] { order.push_back(i); }));
  app_->run_until([&] { return order.size() == 50; }, 5s);
  std::vector<int> expected(50);
  for (int i = 0; i < 50; ++i) expected[i] = i;
  EXPECT_EQ(order, expected);
  app_->run();  // no window was opened: ends at once
  // Refused with an error instead of being queued for a loop that will not run again.
  const auto late = app_->post([] {});
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(), desktop::kLoopEnded);
}

TEST(SchemeAssetPath, NamesTheAssetOfAnAddressOfTheScheme) {
  // The query and the fragment are dropped and escapes are decoded, %5F giving "_". A cut or
  // non-hexadecimal escape gives no path at all, unlike in a page path, where it is kept as it
  // stands. The scheme and the host must both match.
  const std::map<std::string, std::optional<std::string>> cases = {
      {"varnell://localhost/index.html", "/index.html"},
      {"varnell://localhost/index.html?overlay=1#top", "/index.html"},
      {"varnell://localhost/voice/en/volta%5F01.mp3", "/voice/en/volta_01.mp3"},
      {"varnell://localhost/", "/"},
      {"varnell://localhost/bad%4", std::nullopt},
      {"varnell://localhost/bad%zz", std::nullopt},
      {"varnell://elsewhere/index.html", std::nullopt},
      {"https://localhost/index.html", std::nullopt},
  };
  for (const auto& [uri, path] : cases) EXPECT_EQ(desktop::scheme_asset_path(uri), path) << uri;
}

}  // namespace

namespace {

TEST_F(DesktopTest, AGlobalShortcutSeesPressAndReleaseWhateverTheLocks) {
  std::vector<std::pair<std::uint32_t, varnell_app::overlay::ShortcutState>> seen;
  // Declared after `seen`, so it is destroyed first and its callback cannot reach a vector that is
  // gone.
  desktop::GlobalShortcuts shortcuts(
      [&seen](const varnell_app::overlay::Shortcut& s, varnell_app::overlay::ShortcutState state) {
        seen.emplace_back(s.id, state);
      });
  namespace ov = varnell_app::overlay;
  const ov::Shortcut toggle{ov::kControl | ov::kShift, XK_F9, 1};
  ASSERT_TRUE(shortcuts.register_shortcut(toggle));
  Display* x = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  // XTest feeds the key in at the X server as if typed, so it passes through the same key grabs as
  // a real keyboard.
  const auto key = [x](KeySym sym, bool down) {
    XTestFakeKeyEvent(x, XKeysymToKeycode(x, sym), down ? True : False, CurrentTime);
  };
  // Presses the held keys in order, taps the main key and lets go in reverse order, as a hand
  // would. XFlush is needed because Xlib only buffers the requests until then.
  const auto chord = [&](std::vector<KeySym> held, KeySym sym) {
    for (KeySym h : held) key(h, true);
    key(sym, true);
    key(sym, false);
    for (auto it = held.rbegin(); it != held.rend(); ++it) key(*it, false);
    XFlush(x);
  };
  chord({XK_Control_L, XK_Shift_L}, XK_F9);
  // One chord makes two events, a press and a release, both with the shortcut's id 1.
  ASSERT_TRUE(app_->run_until([&] { return seen.size() == 2; }, 5s));
  EXPECT_EQ(seen[0], std::pair(1u, ov::ShortcutState::Pressed));
  EXPECT_EQ(seen[1], std::pair(1u, ov::ShortcutState::Released));
  // With NumLock on the combination still works.
  chord({}, XK_Num_Lock);  // NumLock on
  // X reports NumLock as one more modifier in the key's state, so a grab for Control and Shift
  // alone would miss this chord. The count goes from 2 to 4.
  chord({XK_Control_L, XK_Shift_L}, XK_F9);
  EXPECT_TRUE(app_->run_until([&] { return seen.size() == 4; }, 5s));
  // The lock is a state of the display, which the tests share, so it must not stay on after this
  // one.
  chord({}, XK_Num_Lock);  // and off again
  // Another combination is not taken from the other programs.
  chord({XK_Control_L}, XK_F9);
  // Nothing is expected, so there is no condition to wait for; the pause gives an unwanted event
  // the time to arrive.
  app_->run_until([] { return false; }, 200ms);
  EXPECT_EQ(seen.size(), 4u);
  shortcuts.unregister_shortcut(toggle);
  chord({XK_Control_L, XK_Shift_L}, XK_F9);
  app_->run_until([] { return false; }, 200ms);
  EXPECT_EQ(seen.size(), 4u);
}

}  // namespace
