/*
 * Runs GameOverlay against fake windows, monitors, shortcuts and timers, so that time, refusals
 * and work for the GUI thread move when the test says so. A change comes in through a setter, a
 * shortcut press or the edit timer; it updates the state, is applied to the overlay window and is
 * announced as one event text. The tests compare all three. Entering edit mode also starts a timer
 * tied to edit_generation, which lets an old timer see that it no longer counts.
 */
#include "app/overlay/game_overlay.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "json/json.h"
#include "log/log.h"
#include "support/fake_windows.h"

namespace {

namespace overlay = varnell_app::overlay;
namespace state = varnell_app::lib::state;
using namespace std::chrono_literals;
using overlay::ShortcutState;

// Events are compared as whole texts, so the order of the keys is part of what is checked.
constexpr std::string_view kShownEditing = R"({"t":"overlay","d":{"editing":true,"shown":true}})";
constexpr std::string_view kShown = R"({"t":"overlay","d":{"editing":false,"shown":true}})";
constexpr std::string_view kHidden = R"({"t":"overlay","d":{"editing":false,"shown":false}})";

// Registrations as a display grants them: refused for the combinations another program holds.
class FakeShortcuts final : public overlay::ShortcutSeam {
 public:
  bool register_shortcut(const overlay::Shortcut& s) override {
    // Logged before the refusal, so calls holds refused attempts too. The texts here and in taken
    // are those of shortcut_text: "Ctrl+Shift+O" becomes "Control+Shift+O".
    calls.push_back("register " + overlay::shortcut_text(s));
    if (taken.contains(overlay::shortcut_text(s))) return false;
    registered.insert(overlay::shortcut_text(s));
    return true;
  }
  void unregister_shortcut(const overlay::Shortcut& s) override {
    calls.push_back("unregister " + overlay::shortcut_text(s));
    registered.erase(overlay::shortcut_text(s));
  }
  std::set<std::string> taken;
  std::set<std::string> registered;
  std::vector<std::string> calls;
};

// Timers that fire only when the test moves time on.
class ManualTimers final : public overlay::TimerSeam {
 public:
  // Files the job under its absolute due time. Nothing here cancels a timer, so one left from an
  // earlier edit session still fires and must find out for itself that it is stale.
  void start(std::chrono::milliseconds after, std::function<void()> fired) override {
    due.emplace(now + after, std::move(fired));
  }
  // Steps from one due timer to the next instead of jumping. During a job, now is that job's own
  // due time, so a timer it starts counts from there and can still fire within the same call. A
  // timer due exactly at the end fires as well.
  void advance(std::chrono::milliseconds by) {
    const auto until = now + by;
    while (!due.empty() && due.begin()->first <= until) {
      now = due.begin()->first;
      // The job is moved out and its entry erased before it runs, because it may add timers to the
      // same map.
      auto job = std::move(due.begin()->second);
      due.erase(due.begin());
      job();
    }
    now = until;
  }
  std::chrono::milliseconds now{0};
  std::multimap<std::chrono::milliseconds, std::function<void()>> due;
};

class GameOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    varnell_test::two_monitors(*monitors);
    // Puts the main window on the second monitor, so a window placed on the primary by mistake is
    // noticed.
    monitors->current_index = 1;
    make_overlay();
  }
  // Starts over with a fresh overlay state on the same windows, timers and events. The overlay
  // takes the shortcuts fake set at this moment, so a test that replaces the fake does so before
  // calling this.
  void make_overlay() {
    game = std::make_shared<overlay::GameOverlay>(
        overlay::OverlaySeams{windows, monitors, shortcuts, timers,
                              [this](const std::string& text) { events.push_back(text); }});
  }
  bool made() { return windows->exists(overlay::kOverlayLabel); }
  // Returns a copy: call it again after a change to see the new state.
  varnell_test::FakeWindow window() { return windows->window(std::string(overlay::kOverlayLabel)); }
  // Goes up by one on each entry into edit mode, not on a repeated request while editing.
  std::uint64_t generation() { return game->state().edit_generation; }

  std::shared_ptr<varnell_test::FakeWindows> windows =
      std::make_shared<varnell_test::FakeWindows>();
  std::shared_ptr<varnell_test::FakeMonitors> monitors =
      std::make_shared<varnell_test::FakeMonitors>();
  std::shared_ptr<FakeShortcuts> shortcuts = std::make_shared<FakeShortcuts>();
  std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
  std::vector<std::string> events;
  std::shared_ptr<overlay::GameOverlay> game;
};

TEST_F(GameOverlayTest, EditingFromTheStartShowsBuildsTheWindowAndStartsOneTimer) {
  // The overlay was hidden, so this one call both shows it and starts editing, and sends a single
  // event for the two.
  game->set_overlay_editing(true);
  EXPECT_EQ(generation(), 1u);
  EXPECT_EQ(game->overlay_state(), (overlay::OverlayFlags{true, true}));
  ASSERT_TRUE(made());
  EXPECT_EQ(timers->due.size(), 1u);
  const varnell_test::FakeWindow w = window();
  EXPECT_TRUE(w.visible);
  EXPECT_FALSE(w.passthrough) << "edit mode takes the mouse";
  EXPECT_TRUE(w.keep_above);
  EXPECT_GE(w.focused, 1);
  EXPECT_EQ(events, std::vector<std::string>{std::string(kShownEditing)});
}

TEST_F(GameOverlayTest, TheWindowIsMadeWithTheOverlaysSettingsOnTheMainWindowsMonitor) {
  game->set_overlay_shown(true);
  ASSERT_TRUE(made());
  // Bound to a member of the returned copy, which C++ keeps alive as long as the reference; the
  // values stay those of this moment.
  const state::NewWindow& m = window().made;
  EXPECT_EQ(m.title, "Varnell overlay");
  EXPECT_EQ(m.init_script, "window.__VARNELL_OVERLAY__ = { screen: 5, native: true };");
  EXPECT_TRUE(m.transparent);
  EXPECT_FALSE(m.decorated);
  EXPECT_FALSE(m.resizable);
  EXPECT_TRUE(m.keep_above);
  EXPECT_TRUE(m.skip_taskbar);
  EXPECT_FALSE(m.focus_on_map);
  EXPECT_FALSE(m.visible) << "shown by the state, not by its making";
  ASSERT_TRUE(m.area_position && m.area_size);
  EXPECT_EQ(m.area_position->x, 1920);  // the second monitor, where "main" is
  EXPECT_EQ(m.area_size->width, 2560);
  EXPECT_EQ(m.area_size->height, 1440);
  EXPECT_TRUE(window().visible);
  EXPECT_TRUE(window().passthrough);
  EXPECT_EQ(window().focused, 0) << "shown without taking the focus";
  EXPECT_EQ(windows->creates, 1);
  game->set_overlay_shown(false);
  game->set_overlay_shown(true);
  EXPECT_EQ(windows->creates, 1) << "made once, then only shown and hidden";
}

TEST_F(GameOverlayTest, WithoutTheMainWindowThePrimaryAndWithoutEitherTheFallbackSize) {
  // current_index still names the second monitor, but with no main window to ask about the overlay
  // goes to the primary, at x 0 instead of 1920.
  windows->close("main");
  game->set_overlay_shown(true);
  ASSERT_TRUE(made());
  ASSERT_TRUE(window().made.area_position);
  EXPECT_EQ(window().made.area_position->x, 0);  // the primary
  EXPECT_EQ(window().made.area_size->width, 1920);

  windows->close(std::string(overlay::kOverlayLabel));
  monitors->primary_index.reset();
  // The state already says shown, so nothing changes in it; the missing window alone must cause a
  // new build. With no primary either, the area stays unset and the plain size of 1920×1080 is
  // used.
  game->set_overlay_shown(true);
  ASSERT_TRUE(made()) << "a change that finds the window gone builds it again";
  const state::NewWindow& m = window().made;
  EXPECT_FALSE(m.area_position);
  EXPECT_FALSE(m.area_size);
  EXPECT_EQ(m.width, 1920);
  EXPECT_EQ(m.height, 1080);
}

// Regression: a window built by a task handed over from a request worker was click-through
// when first shown although the state said editing, so edit mode from the settings page
// could not be used with the mouse until the next change.
TEST_F(GameOverlayTest, AWindowBuiltLaterInEditModeTakesTheMouseAtOnce) {
  // Posted work now waits for run_posted(), as it does when a request worker hands it to the GUI
  // thread.
  windows->defer_posts = true;
  game->set_overlay_editing(true);
  EXPECT_FALSE(made()) << "the build waits for the GUI thread";
  windows->run_posted();
  ASSERT_TRUE(made());
  // The state was set before there was a window, so the build itself must apply it: visible,
  // taking the mouse and focused.
  EXPECT_TRUE(window().visible);
  EXPECT_FALSE(window().passthrough);
  EXPECT_GE(window().focused, 1);
}

TEST_F(GameOverlayTest, TwoBuildsHandedOverMakeOneWindowWithoutAWarning) {
  varnell_core::log::Capture log;
  windows->defer_posts = true;
  // Both changes come while the window is still missing, so two builds are waiting when
  // run_posted() starts. The second must accept the window made by the first.
  game->set_overlay_shown(true);
  game->set_overlay_editing(true);
  windows->run_posted();
  EXPECT_EQ(windows->creates, 1);
  EXPECT_TRUE(log.messages(overlay::kOverlayLog, varnell_core::log::Level::Warn).empty());
  EXPECT_EQ(log.messages(overlay::kOverlayLog, varnell_core::log::Level::Info),
            std::vector<std::string>{"game overlay: window built"});
}

TEST_F(GameOverlayTest, EditingTwiceStartsOneTimerAndEndsSixHundredSecondsAfterTheFirst) {
  varnell_core::log::Capture log;
  game->set_overlay_editing(true);
  // The clock: entry at 0 s, repeated at 100 s, still editing at 599 s, ended at 600 s. If the
  // repeat restarted the limit, editing would last until 700 s.
  timers->advance(100s);
  game->set_overlay_editing(true);
  EXPECT_EQ(generation(), 1u);
  EXPECT_EQ(timers->due.size(), 1u);
  timers->advance(499s);
  EXPECT_TRUE(game->overlay_state().editing);
  timers->advance(1s);
  EXPECT_EQ(game->overlay_state(), (overlay::OverlayFlags{true, false}))
      << "the limit leaves edit mode and keeps the overlay";
  EXPECT_TRUE(window().passthrough);
  EXPECT_EQ(log.messages(overlay::kOverlayLog, varnell_core::log::Level::Warn),
            std::vector<std::string>{"game overlay: editing ended by the safety limit"});
  EXPECT_EQ(events.back(), kShown);
}

TEST_F(GameOverlayTest, LeavingAndEnteringAgainEndsSixHundredSecondsAfterTheSecondEntry) {
  game->set_overlay_editing(true);
  // The first entry's timer is due at 600 s and the second's at 900 s. At 600 s the first one
  // fires with generation 1 while the state is at 2, so editing goes on; at 900 s the second ends
  // it.
  timers->advance(300s);
  game->set_overlay_editing(false);
  game->set_overlay_editing(true);
  EXPECT_EQ(generation(), 2u);
  timers->advance(300s);
  EXPECT_TRUE(game->overlay_state().editing) << "the first entry's timer does nothing";
  timers->advance(300s);
  EXPECT_FALSE(game->overlay_state().editing);
}

TEST_F(GameOverlayTest, HidingWhileEditingLeavesEditModeForGood) {
  game->set_overlay_editing(true);
  game->set_overlay_shown(false);
  EXPECT_EQ(game->overlay_state(), (overlay::OverlayFlags{false, false}));
  EXPECT_FALSE(window().visible);
  EXPECT_TRUE(window().passthrough);
  // The timer from the first entry is still waiting and fires here. It finds edit mode already
  // left and must neither change the state nor send an event.
  timers->advance(600s);
  // Showing again must not bring back the edit mode that hiding ended, so the generation stays at
  // 1.
  game->set_overlay_shown(true);
  EXPECT_EQ(game->overlay_state(), (overlay::OverlayFlags{true, false}));
  EXPECT_EQ(generation(), 1u);
  EXPECT_EQ(events, (std::vector<std::string>{std::string(kShownEditing), std::string(kHidden),
                                              std::string(kShown)}))
      << "the timer fired without a change, so without an event";
}

TEST_F(GameOverlayTest, EveryChangeSendsOneEventANoOpIncluded) {
  game->set_overlay_shown(false);
  game->set_overlay_editing(false);
  // The state was already hidden and not editing, yet each call announces it.
  EXPECT_EQ(events, (std::vector<std::string>{std::string(kHidden), std::string(kHidden)}));
  EXPECT_FALSE(made()) << "hidden: no window is made";
}

// Regression: the edit limit's sleeping threads outlived the shell at exit; a timer whose
// overlay is gone does nothing.
TEST_F(GameOverlayTest, ATimerFiringAfterTheOverlayIsGoneDoesNothing) {
  game->set_overlay_editing(true);
  // Drops the fixture's hold on the overlay while its timer is still in the fake. The job must not
  // touch an overlay that is gone; the one event is from entering edit mode.
  game.reset();
  timers->advance(600s);
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(GameOverlayTest, AnUnreadableStateChangesNothingButStillAppliesAndAnnounces) {
  game->set_overlay_shown(true);
  // From here the flags read as both false, whatever was set before: the next change starts no
  // timer, hides the window and announces it as hidden.
  game->state().poisoned = true;
  game->set_overlay_editing(true);
  EXPECT_TRUE(timers->due.empty());
  EXPECT_EQ(events.back(), kHidden);
  EXPECT_FALSE(window().visible) << "an unreadable state hides the window";
  // The empty list means that no failure is reported; nothing is recorded in the state either.
  EXPECT_EQ(game->overlay_shortcuts("Ctrl+Shift+O", ""), std::vector<std::string>{});
  EXPECT_FALSE(game->state().toggle_shortcut);
}

// The texts in taken and registered are in the form shortcut_text gives, not as typed. The failed
// list is compared in order.
struct ShortcutsCase {
  std::string toggle, edit;
  std::set<std::string> taken;
  std::vector<std::string> failed;
  std::set<std::string> registered;
  std::string_view why;
};

TEST_F(GameOverlayTest, OverlayShortcutsRegistersWhatParsesAndReportsTheRestInOrder) {
  // A text may have 60 bytes once the blanks around it are cut: "Ctrl+Shift+Alt+Super+" has 21, so
  // with 37 blanks and "F1" it is 60 and accepted, with 38 it is 61 and fails. A blank text means
  // no shortcut and is no failure. One combination for both is registered once, as the toggle, but
  // if refused it counts as a failure of both. Refused registrations are listed before texts that
  // do not parse, so "edit" can come before "toggle".
  const ShortcutsCase cases[] = {
      {"Ctrl+Shift+O",
       "Ctrl+Shift+E",
       {},
       {},
       {"Control+Shift+O", "Control+Shift+E"},
       "the two defaults on a free system"},
      {"Ctrl+Shift+O",
       "ctrl + shift + o",
       {},
       {},
       {"Control+Shift+O"},
       "one text for both: toggle only"},
      {"Ctrl+Shift+O",
       "Ctrl+Shift+O",
       {"Control+Shift+O"},
       {"toggle", "edit"},
       {},
       "one text for both, held by another program"},
      {"Ctrl+Shift+O",
       "Ctrl+Shift+E",
       {"Control+Shift+O", "Control+Shift+E"},
       {"toggle", "edit"},
       {},
       "every registration refused, as without an X11 display"},
      {"", "Ctrl+Shift+E", {}, {}, {"Control+Shift+E"}, "an empty toggle is no failure"},
      {"  ", "", {}, {}, {}, "white space only"},
      {"Ctrl+Shift+Alt+Super+" + std::string(38, ' ') + "F1",
       "Ctrl+Shift+E",
       {},
       {"toggle"},
       {"Control+Shift+E"},
       "61 bytes"},
      {"  Ctrl+Shift+Alt+Super+" + std::string(37, ' ') + "F1  ",
       "Ctrl+Shift+E",
       {},
       {},
       {"Control+Alt+Shift+Super+F1", "Control+Shift+E"},
       "60 bytes within blanks"},
      {"Ctrl+Shift+", "Ctrl+Shift+E", {}, {"toggle"}, {"Control+Shift+E"}, "a trailing plus"},
      {"Ctrl+Shift+O",
       "Ctrl+",
       {"Control+Shift+O"},
       {"toggle", "edit"},
       {},
       "a refused toggle, then an edit that does not parse"},
      {"Ctrl+Hyper",
       "Ctrl+Shift+E",
       {"Control+Shift+E"},
       {"edit", "toggle"},
       {},
       "registration failures come before texts that do not parse"},
  };
  for (const ShortcutsCase& c : cases) {
    // A fresh fake and a fresh overlay for each case, so no combination from the case before is
    // left to be released.
    shortcuts = std::make_shared<FakeShortcuts>();
    shortcuts->taken = c.taken;
    make_overlay();
    EXPECT_EQ(game->overlay_shortcuts(c.toggle, c.edit), c.failed) << c.why;
    EXPECT_EQ(shortcuts->registered, c.registered) << c.why;
    // Adds two booleans to count the recorded shortcuts, from 0 to 2; the count must match what
    // the fake granted.
    EXPECT_EQ(game->state().toggle_shortcut.has_value() + game->state().edit_shortcut.has_value(),
              static_cast<int>(c.registered.size()))
        << c.why << ": the state records what is registered";
  }
}

TEST_F(GameOverlayTest, OverlayShortcutsReleasesThePreviousCombinationsToggleFirst) {
  game->overlay_shortcuts("Ctrl+Shift+O", "Ctrl+Shift+E");
  // Drops the log of the first registration, so the comparison below sees the second call alone.
  shortcuts->calls.clear();
  EXPECT_EQ(game->overlay_shortcuts("Alt+F1", ""), std::vector<std::string>{});
  // Both old combinations are released before the new one is registered, so a combination moved
  // from one role to the other would be free again. The edit shortcut is released although its new
  // text is empty.
  EXPECT_EQ(shortcuts->calls,
            (std::vector<std::string>{"unregister Control+Shift+O", "unregister Control+Shift+E",
                                      "register Alt+F1"}));
  EXPECT_EQ(shortcuts->registered, std::set<std::string>{"Alt+F1"});
  EXPECT_FALSE(game->state().edit_shortcut);
}

// One key event for the handler. A held key appears as several Pressed entries without a Released
// between them.
struct Press {
  std::string combination;
  ShortcutState state;
};

// The after flags are the state once all presses are handled, starting from an overlay that is
// hidden and not editing.
struct HandlerCase {
  std::string toggle, edit;
  std::vector<Press> presses;
  overlay::OverlayFlags after;
  std::string_view why;
};

TEST_F(GameOverlayTest, ShortcutPressesToggleTheOverlayAndItsEditMode) {
  const auto P = ShortcutState::Pressed;
  const auto R = ShortcutState::Released;
  // A press acts only if the combination was released since its last press: pressed, released,
  // pressed goes from shown to hidden, while three presses in a row count as one. Leaving edit
  // mode keeps the overlay shown. With one combination for both, the press works as the toggle and
  // does not start editing.
  const HandlerCase cases[] = {
      {"Ctrl+Shift+O", "Ctrl+Shift+E", {{"Ctrl+Shift+O", P}}, {true, false}, "toggle shows"},
      {"Ctrl+Shift+O",
       "Ctrl+Shift+E",
       {{"Ctrl+Shift+O", P}, {"Ctrl+Shift+O", R}, {"Ctrl+Shift+O", P}},
       {false, false},
       "twice hides"},
      {"Ctrl+Shift+O",
       "Ctrl+Shift+E",
       {{"Ctrl+Shift+O", P}, {"Ctrl+Shift+O", P}, {"Ctrl+Shift+O", P}, {"Ctrl+Shift+O", R}},
       {true, false},
       "a held combination's repeated presses act once"},
      {"Ctrl+Shift+O", "Ctrl+Shift+E", {{"Ctrl+Shift+E", P}}, {true, true}, "edit shows too"},
      {"Ctrl+Shift+O",
       "Ctrl+Shift+E",
       {{"Ctrl+Shift+E", P}, {"Ctrl+Shift+E", R}, {"Ctrl+Shift+E", P}},
       {true, false},
       "edit on and off keeps it shown"},
      {"Ctrl+Shift+O", "Ctrl+Shift+E", {{"Ctrl+Shift+O", R}}, {false, false}, "a release"},
      {"Ctrl+Shift+O",
       "Ctrl+Shift+O",
       {{"Ctrl+Shift+O", P}},
       {true, false},
       "one combination for both shows and hides"},
      {"Ctrl+Shift+O", "Ctrl+Shift+E", {{"Alt+O", P}}, {false, false}, "another combination"},
      {"", "", {{"Ctrl+Shift+O", P}}, {false, false}, "none registered"},
  };
  for (const HandlerCase& c : cases) {
    // The flags and the registered combinations live in the overlay, so each case needs a new one.
    // The shortcuts fake is kept: its taken set is empty, so it grants a combination again even if
    // an earlier case registered it.
    make_overlay();
    game->overlay_shortcuts(c.toggle, c.edit);
    // The parsed combination is dereferenced without a check, so each text in the presses must be
    // one that parses.
    for (const Press& p : c.presses)
      game->overlay_shortcut_handler(*overlay::parse_overlay_shortcut(p.combination), p.state);
    EXPECT_EQ(game->overlay_state(), c.after) << c.why;
  }
}

TEST_F(GameOverlayTest, AnUnreadableStateIgnoresThePress) {
  game->overlay_shortcuts("Ctrl+Shift+O", "");
  game->state().poisoned = true;
  game->overlay_shortcut_handler(*overlay::parse_overlay_shortcut("Ctrl+Shift+O"),
                                 ShortcutState::Pressed);
  // Unlike set_overlay_editing() on an unreadable state, which still announces, a press is dropped
  // without an event.
  EXPECT_TRUE(events.empty());
}

TEST_F(GameOverlayTest, TheStateValueHasSortedKeys) {
  // The same key order as in the "d" part of the events, so both describe the state alike.
  EXPECT_EQ(varnell_core::json::dump(game->overlay_state_json()),
            R"({"editing":false,"shown":false})");
}

}  // namespace
