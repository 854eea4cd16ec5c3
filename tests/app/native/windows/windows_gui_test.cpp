/*
 * Opens application windows on a virtual display and drives them through the pane and full screen
 * requests, then checks size, position and saved state. The test thread is also the GUI thread:
 * requests run on a helper thread through off_gui() while the event loop turns, and settle() runs
 * the loop until the window manager has carried a change out. Each test gets its own application
 * and directory, but the display and saved_geometry() are shared by the whole process, so SetUp()
 * clears the latter. The last test needs no window and checks the parser of the state file.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "app/desktop/desktop.h"
#include "app/desktop/desktop_seam.h"
#include "app/desktop/scheme.h"
#include "app/desktop/window_state.h"
#include "app/native/windows/fullscreen.h"
#include "app/native/windows/pane_windows.h"
#include "json/json.h"
#include "support/page_eval.h"
#include "support/paths.h"
#include "support/x_display.h"

// The window methods on real windows: Xvfb with one 1920×1080 screen and openbox, which
// carries out full screen, maximise and decorations.
namespace {

namespace desktop = varnell_app::desktop;
namespace windows = varnell_app::native::windows;
namespace json = varnell_core::json;
using namespace std::chrono_literals;
using Kind = varnell_core::bridge::BridgeOutcome::Kind;

varnell_test::XDisplay& managed_display() {
  // A function static: the display starts at the first call and serves the later tests too, so a
  // failed start shows up in each SetUp() through error().
  static varnell_test::XDisplay display(true);
  return display;
}

// The page records what its first script saw.
varnell_core::Result<std::pair<std::string, std::string>> test_asset(std::string_view uri) {
  const auto path = desktop::scheme_asset_path(uri);
  // Any other path fails, so a window that asks for the wrong page does not draw this one. In the
  // page, an unset __VARNELL_WINDOW__ is recorded as null.
  if (path && *path == "/index.html")
    return std::pair<std::string, std::string>(
        "<!doctype html><html><head><script>window.seen = window.__VARNELL_WINDOW__ ?? null;"
        "</script></head><body style=\"margin:0;background:#2a6\"><p>pane</p></body></html>",
        "text/html");
  return varnell_core::fail(std::string(desktop::kNoSuchAsset));
}

class WindowsGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(managed_display().error().empty()) << managed_display().error();
    // These slots outlive a test. A geometry left here by an earlier borderless test would be
    // taken for this window's own.
    windows::saved_geometry().value.reset();
    windows::saved_geometry().covered.reset();
    windows::saved_geometry().returning.reset();
    open_app();
  }
  void TearDown() override {
    seam_.reset();
    app_.reset();
  }

  // Builds the application over dir_, which lasts for the whole test. Calling it again after the
  // old application is gone therefore acts as a restart that finds the state file of the first
  // run.
  void open_app() {
    desktop::ApplicationOptions options;
    options.web_data_dir = dir_ / "webview";
    options.assets = test_asset;
    auto app = desktop::Application::create(std::move(options));
    ASSERT_TRUE(app) << app.error();
    app_ = std::move(app).value();
    // The application and the test share this store, so a test can call save() itself and then
    // read the file.
    store_ = std::make_shared<desktop::WindowStateStore>(dir_.path());
    app_->set_window_state(store_);
    seam_ = std::make_unique<desktop::DesktopWindowsSeam>(*app_);
    seam_->bridge = false;
    monitors_ = std::make_unique<desktop::DesktopMonitorSource>(*app_);
  }

  // Opens the main window at 1440×900, applies the saved state if there is one, and waits for the
  // first drawing. The ASSERT macros need a void function, so a failure is reported with EXPECT
  // and returned as null, which the caller must check.
  desktop::WebWindow* open_main() {
    desktop::WindowOptions o;
    o.label = "main";
    o.title = "Varnell";
    o.width = 1440;
    o.height = 900;
    o.min_width = 960;
    o.min_height = 600;
    auto window = app_->open_window(o);
    EXPECT_TRUE(window) << window.error();
    if (!window) return nullptr;
    // Comes after opening, so a saved geometry replaces the size given in the options.
    app_->restore_window_state("main");
    wait_painted(**window);
    return *window;
  }

  void wait_painted(desktop::WebWindow& window) {
    bool painted = false;
    window.on_first_paint([&painted] { painted = true; });
    EXPECT_TRUE(app_->run_until([&] { return painted; }, 30s)) << "the page never drew";
  }

  // `job` on a thread of its own (the seam waits for the GUI thread) while the loop runs.
  template <class F>
  auto off_gui(F job) -> decltype(job()) {
    // Waiting on the future directly would block the loop that the job depends on, so the loop
    // polls it with a zero wait instead. The job may capture locals by reference, because get()
    // does not return before the job has ended.
    auto done = std::async(std::launch::async, std::move(job));
    EXPECT_TRUE(
        app_->run_until([&] { return done.wait_for(0s) == std::future_status::ready; }, 20s));
    return done.get();
  }

  // Runs the loop until `done` holds (the window manager answers in its own time).
  bool settle(const std::function<bool()>& done) { return app_->run_until(done, 10s); }

  // Folds the outcome into one string to compare: "error: " and the message, or the JSON text of
  // the value. A switch that succeeds gives "null", and is_fullscreen gives "true" or "false".
  std::string request(const char* method, const char* params) {
    auto outcome = off_gui([&] {
      return windows::main_fullscreen_request(method, json::parse(params).value(),
                                              {seam_.get(), monitors_.get()});
    });
    if (outcome.kind == Kind::Error) return "error: " + outcome.error;
    return json::dump(outcome.value);
  }

  // The answer is JSON text, so a string comes back with its quotes.
  std::string eval(desktop::WebWindow& window, const std::string& expression) {
    return varnell_test::evaluate_in_page(*app_, window, expression);
  }

  varnell_test::TempDir dir_;
  std::unique_ptr<desktop::Application> app_;
  std::shared_ptr<desktop::WindowStateStore> store_;
  std::unique_ptr<desktop::DesktopWindowsSeam> seam_;
  std::unique_ptr<desktop::DesktopMonitorSource> monitors_;
};

TEST_F(WindowsGuiTest, APaneOpensOnceWithItsPageAndItsSize) {
  ASSERT_NE(open_main(), nullptr);
  // The title is two control characters; the pane must open all the same, and its label comes from
  // the page name.
  auto opened =
      off_gui([&] { return windows::open_pane_window(seam_.get(), "tools", "\x01\x02"); });
  ASSERT_EQ(opened.kind, Kind::Value) << opened.error;
  EXPECT_EQ(json::dump(opened.value), R"({"label":"pane-tools"})");
  // The loop runs until the application lists the pane, so the pointer taken next is not null.
  ASSERT_TRUE(settle([&] { return app_->window("pane-tools") != nullptr; }));
  desktop::WebWindow& pane = *app_->window("pane-tools");
  wait_painted(pane);
  // The page copied this value in its first script, so it proves the window's name was set before
  // any script of the page ran.
  EXPECT_EQ(eval(pane, "window.seen"), R"("tools")");
  EXPECT_EQ(pane.inner_size(), std::make_pair(1280, 800));

  // Again with another title: the same label, still one pane.
  auto again = off_gui([&] { return windows::open_pane_window(seam_.get(), "tools", "Other"); });
  EXPECT_EQ(json::dump(again.value), R"({"label":"pane-tools"})");
  EXPECT_EQ(windows::pane_pages(seam_.get()), std::vector<std::string>{"tools"});
  // The main window and the one pane; a second pane for the same page would make three.
  EXPECT_EQ(app_->labels().size(), 2u);

  // The picture of the pane's page.
  const auto file = dir_ / "pane.png";
  // Empty until the callback runs, then either the picture's size or an error.
  std::optional<varnell_core::Result<std::pair<int, int>>> shot;
  pane.screenshot(file, [&shot](varnell_core::Result<std::pair<int, int>> s) { shot = s; });
  ASSERT_TRUE(settle([&] { return shot.has_value(); }));
  ASSERT_TRUE(*shot) << shot->error();
  EXPECT_EQ(**shot, std::make_pair(1280, 800));
  // Set the variable to a file path to keep a copy of the picture for viewing.
  if (const char* keep = std::getenv("VARNELL_KEEP_SCREENSHOT"))
    std::filesystem::copy_file(file, keep, std::filesystem::copy_options::overwrite_existing);

  // Exclusive full screen for the pane, through the window manager.
  ASSERT_EQ(off_gui([&] {
              return windows::pane_fullscreen_request(
                  "set_fullscreen", json::parse(R"({"fullscreen":true,"borderless":true})").value(),
                  seam_.get(), "pane-tools");
            }).kind,
            Kind::Value);
  EXPECT_TRUE(settle([&] { return pane.inner_size() == std::make_pair(1920, 1080); }));
  // The parameters asked for borderless, yet the pane is in the window manager's own full screen.
  EXPECT_TRUE(pane.is_fullscreen());
}

TEST_F(WindowsGuiTest, BorderlessCoversTheScreenAndOffRestoresTheWindow) {
  desktop::WebWindow* main = open_main();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(settle([&] { return main->inner_size() == std::make_pair(1440, 900); }))
      << main->inner_size().first << "x" << main->inner_size().second << " at "
      << main->outer_position().first << "," << main->outer_position().second
      << (main->is_maximised() ? " maximised" : "") << (main->is_fullscreen() ? " fullscreen" : "");
  const std::string monitors = request("list_monitors", "{}");
  // Compares the start and the end of the text and leaves the keys between them open: it begins
  // with monitor 0, 1080 high, and ends with a primary monitor 1920 wide.
  EXPECT_EQ(monitors.find(R"([{"height":1080,"index":0,)"), 0u) << monitors;
  EXPECT_NE(monitors.find(R"("primary":true,"width":1920}])"), std::string::npos) << monitors;
  EXPECT_EQ(request("is_fullscreen", "{}"), "false");

  EXPECT_EQ(request("set_fullscreen", R"({"fullscreen":true,"borderless":true,"monitor":0})"),
            "null");
  EXPECT_TRUE(settle([&] { return main->inner_size() == std::make_pair(1920, 1080); }));
  EXPECT_EQ(main->outer_position(), std::make_pair(0, 0));
  EXPECT_EQ(request("is_fullscreen", "{}"), "true");

  EXPECT_EQ(request("set_fullscreen", R"({"fullscreen":false})"), "null");
  EXPECT_TRUE(settle([&] { return main->inner_size() == std::make_pair(1440, 900); }));
  EXPECT_EQ(request("is_fullscreen", "{}"), "false");

  // Switches in quick succession: the last one holds.
  request("set_fullscreen", R"({"fullscreen":true,"borderless":true})");
  // No settle() between these requests, so each can meet a window still on its way to the size
  // before. The third must not save the covering 1920×1080 as the normal geometry, or the switch
  // off below would not come back to 1440×900.
  request("set_fullscreen", R"({"fullscreen":false})");
  request("set_fullscreen", R"({"fullscreen":true,"borderless":true})");
  EXPECT_TRUE(settle([&] { return main->inner_size() == std::make_pair(1920, 1080); }));
  request("set_fullscreen", R"({"fullscreen":false})");
  EXPECT_TRUE(settle([&] { return main->inner_size() == std::make_pair(1440, 900); }))
      << main->inner_size().first << "x" << main->inner_size().second << " at "
      << main->outer_position().first << "," << main->outer_position().second;

  // Maximised before: maximised after.
  main->maximise();
  ASSERT_TRUE(settle([&] { return main->is_maximised(); }));
  request("set_fullscreen", R"({"fullscreen":true,"borderless":true})");
  // Covering the screen borderless takes the maximised state away, so it has to be remembered and
  // set again by the switch off.
  EXPECT_TRUE(settle([&] { return !main->is_maximised(); }));
  request("set_fullscreen", R"({"fullscreen":false})");
  EXPECT_TRUE(settle([&] { return main->is_maximised(); }));

  // Exclusive full screen. (Unmaximised, the window keeps the maximised size the borderless
  // switch saved: it is sized back first.)
  main->unmaximise();
  ASSERT_TRUE(settle([&] { return !main->is_maximised(); }));
  main->resize_to(1440, 900);
  ASSERT_TRUE(settle([&] { return main->inner_size() == std::make_pair(1440, 900); }));
  // Without "borderless" the request takes the exclusive path; is_fullscreen must answer "true"
  // for this mode as well.
  request("set_fullscreen", R"({"fullscreen":true})");
  EXPECT_TRUE(settle([&] { return main->inner_size() == std::make_pair(1920, 1080); }));
  EXPECT_EQ(request("is_fullscreen", "{}"), "true");
  request("set_fullscreen", R"({"fullscreen":false})");
  EXPECT_TRUE(settle([&] { return main->inner_size() == std::make_pair(1440, 900); }))
      << main->inner_size().first << "x" << main->inner_size().second;
  EXPECT_EQ(request("is_fullscreen", "{}"), "false");
}

TEST_F(WindowsGuiTest, ARestartRestoresTheNormalGeometry) {
  desktop::WebWindow* main = open_main();
  ASSERT_NE(main, nullptr);
  main->move_to(120, 80);
  // Differs from the 1440×900 that open_main() asks for and stays above its minimum of 960×600, so
  // finding this size after the restart can only come from the saved state.
  main->resize_to(1200, 700);
  ASSERT_TRUE(settle([&] { return main->inner_size() == std::make_pair(1200, 700); }));
  // Closed borderless: the close sequence leaves borderless mode before the state is saved.
  request("set_fullscreen", R"({"fullscreen":true,"borderless":true})");
  // Waits until the window really covers the screen; saving earlier could record 1200×700 without
  // leave_borderless() having done anything.
  ASSERT_TRUE(settle([&] { return main->inner_size() == std::make_pair(1920, 1080); }));
  off_gui([&] {
    windows::leave_borderless(seam_.get());
    return 0;
  });
  // No settle() after leaving: the state must hold 1200×700 even if the window manager has not yet
  // answered.
  ASSERT_TRUE(store_->save());
  const auto saved =
      desktop::parse_window_state(varnell_test::read_file(dir_ / "window-state.json"));
  ASSERT_TRUE(saved.contains("main"));
  EXPECT_EQ(saved.at("main").width, 1200);
  EXPECT_EQ(saved.at("main").height, 700);
  EXPECT_FALSE(saved.at("main").maximised);

  seam_.reset();
  app_.reset();
  open_app();
  main = open_main();
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(settle([&] { return main->inner_size() == std::make_pair(1200, 700); }));
  EXPECT_FALSE(main->is_fullscreen());
  // open_app() does not clear saved_geometry() as SetUp() does, so this also covers what
  // leave_borderless() left there.
  EXPECT_EQ(request("is_fullscreen", "{}"), "false");
}

}  // namespace

namespace {

TEST(WindowStateFile, ReadsOnlyWholeEntries) {
  // Two of the five entries survive. A width of 0, an x of 1.5 and a value that is no object each
  // drop their own entry and leave the others alone. A negative x is valid, and a "maximised" that
  // is no boolean reads as false without costing the entry.
  const auto read = varnell_app::desktop::parse_window_state(
      R"({"main":{"x":-10,"y":20,"width":1440,"height":900,"maximised":true},)"
      R"("pane-tools":{"x":1,"y":2,"width":0,"height":800},)"
      R"("pane-editor":{"x":1.5,"y":2,"width":10,"height":10},)"
      R"("pane-sessions":{"x":1,"y":2,"width":10,"height":10,"maximised":"yes"},"odd":7})");
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read.at("main"), (varnell_app::desktop::SavedWindow{-10, 20, 1440, 900, true}));
  EXPECT_FALSE(read.at("pane-sessions").maximised);
  // Writing and reading again must give the same entries.
  EXPECT_EQ(
      varnell_app::desktop::parse_window_state(varnell_app::desktop::write_window_state(read)),
      read);
  // A text that is broken, empty or of the wrong shape gives no entries instead of an error.
  for (const char* bad : {"", "[]", "{", "null", "{\"main\":[]}"})
    EXPECT_TRUE(varnell_app::desktop::parse_window_state(bad).empty()) << bad;
  EXPECT_TRUE(varnell_app::desktop::parse_window_state(
                  std::string(varnell_app::desktop::kMaxWindowStateBytes + 1, ' ') + "{}")
                  .empty());
}

}  // namespace
