/*
 * Drives the four overlay rows against a GameOverlay over fake windows and compares both the
 * answers and the events broadcast to a subscriber. OverlayRig builds the shell and installs the
 * overlay while the shell's parts are being put together; its call parses the params, runs the row
 * and turns the outcome into text. The table of cases shares one rig, so the state left by one
 * case is the starting point of the next and their order matters.
 */
#include "app/native/dispatch/overlay_requests.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/lib/runtime/runtime.h"
#include "app/overlay/game_overlay.h"
#include "json/json.h"
#include "support/fake_windows.h"
#include "support/native_rows.h"
#include "support/shell_fixture.h"

namespace {

namespace dispatch = varnell_app::native::dispatch;
namespace overlay = varnell_app::overlay;
namespace runtime = varnell_app::lib::runtime;
namespace state = varnell_app::lib::state;
namespace json = varnell_core::json;
using Kind = varnell_core::bridge::BridgeOutcome::Kind;

// Accepts whatever it is given, so a name in the failed list comes from the shortcut's text and
// not from a refused registration.
class Accepting final : public overlay::ShortcutSeam {
 public:
  bool register_shortcut(const overlay::Shortcut&) override { return true; }
  void unregister_shortcut(const overlay::Shortcut&) override {}
};

// A shell whose game overlay works over fake windows and sends its events through the shell's
// own broadcast, as the setup hook wires it.
struct OverlayRig {
  std::shared_ptr<varnell_test::FakeWindows> windows =
      std::make_shared<varnell_test::FakeWindows>();
  std::unique_ptr<varnell_test::ShellFixture> f;
  std::unique_ptr<runtime::Runtime> rt = runtime::Runtime::start({1, 1}).value();

  explicit OverlayRig(bool with_overlay = true) {
    f = std::make_unique<varnell_test::ShellFixture>(
        "/tmp/varnell-shell-test", nullptr, nullptr, [&](state::ShellParts& parts) {
          // Leaves parts.game_overlay unset, which is what makes the rows answer as not handled.
          if (!with_overlay) return;
          // Copied out so that the broadcast lambda keeps its own handle and does not refer to
          // parts, a parameter of this callback.
          auto subscribers = parts.subscribers;
          parts.game_overlay = std::make_shared<overlay::GameOverlay>(
              overlay::OverlaySeams{windows, nullptr, std::make_shared<Accepting>(), nullptr,
                                    [subscribers](const std::string& text) {
                                      state::shell_broadcast(*subscribers, text);
                                    }});
        });
  }

  // The answer's JSON text, or "error: …", or "not handled".
  std::string call(const std::string& method, std::string_view params) {
    // The value() calls expect valid JSON; lenient reading concerns the shape of the params, not
    // their syntax.
    const auto outcome = varnell_test::call_sync_row(dispatch::overlay_requests(), *rt, *f->shell,
                                                     method, json::parse(params).value());
    if (outcome.kind == Kind::NotHandled) return "not handled";
    if (outcome.kind == Kind::Error) return "error: " + outcome.error;
    return json::dump(outcome.value);
  }
};

struct Case {
  std::string_view method, params, answer, why;
};

TEST(OverlayRequests, AnswerTheStateAfterTheChangeReadingParamsLeniently) {
  const Case cases[] = {
      {"overlay_state", "{}", R"({"editing":false,"shown":false})", "the start"},
      {"overlay_edit", R"({"editing":true})", R"({"editing":true,"shown":true})", "edit shows"},
      {"overlay_show", R"({"shown":true})", R"({"editing":true,"shown":true})",
       "showing keeps edit mode"},
      {"overlay_edit", "[]", R"({"editing":false,"shown":true})", "params not an object: false"},
      {"overlay_show", R"({"shown":"yes"})", R"({"editing":false,"shown":false})",
       "a text is not a boolean: hides"},
      {"overlay_show", R"({"shown":true})", R"({"editing":false,"shown":true})", ""},
      {"overlay_show", "{}", R"({"editing":false,"shown":false})", "no parameter hides"},
      {"overlay_shortcuts", R"({"toggle":"Ctrl+Shift+O","edit":"Ctrl+Shift+E"})",
       R"({"failed":[]})", "the defaults"},
      {"overlay_shortcuts", R"({"toggle":"Ctrl+Shift+","edit":7})", R"({"failed":["toggle"]})",
       "a number reads as no text"},
      {"overlay_state", "null", R"({"editing":false,"shown":false})", ""},
  };
  OverlayRig rig;
  // Subscribed before the first case, so that every event the cases cause is counted.
  auto main = rig.f->subscribe("main");
  std::size_t changes = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(rig.call(std::string(c.method), c.params), c.answer) << c.method << " " << c.why;
    // Counts calls, not differences: the cases hold two edits and four shows, so six events are
    // expected, even though showing an overlay that is already shown for editing alters nothing.
    if (c.method == "overlay_show" || c.method == "overlay_edit") ++changes;
  }
  EXPECT_EQ(main->count_starting(R"({"t":"overlay","d":)"), changes)
      << "one event a change, and none for the state or the shortcuts";
  // The two are the edit that switches both flags on and the show right after it, which sends the
  // same state again.
  EXPECT_EQ(main->count_starting(R"({"t":"overlay","d":{"editing":true,"shown":true}})"), 2u);
}

TEST(OverlayRequests, AreNotHandledWithoutAGameOverlay) {
  OverlayRig rig(false);
  // Even overlay_state, which only reads, has no default answer here.
  for (const char* method : {"overlay_show", "overlay_edit", "overlay_state", "overlay_shortcuts"})
    EXPECT_EQ(rig.call(method, "{}"), "not handled") << method;
}

}  // namespace
