#include "app/overlay/game_overlay.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace overlay = varnell_app::overlay;
using overlay::ShortcutState;

const overlay::Shortcut kToggle{overlay::kControl | overlay::kShift, 0xffc6 /* F9 */, 1};
const overlay::Shortcut kEdit{overlay::kControl | overlay::kShift, 0xffc7 /* F10 */, 2};

struct Press {
  overlay::Shortcut shortcut;
  ShortcutState state;
};

struct Case {
  const char* name;
  std::optional<overlay::Shortcut> toggle, edit;
  std::vector<Press> presses;
  bool shown, editing;
};

TEST(OverlayShortcutHandler, PressesToggleAndReleasesAndOtherKeysDoNothing) {
  const overlay::Shortcut other{overlay::kAlt, 0x61, 3};
  const std::vector<Case> cases = {
      {"a release does nothing",
       kToggle,
       kEdit,
       {{kToggle, ShortcutState::Released}},
       false,
       false},
      {"the toggle shows", kToggle, kEdit, {{kToggle, ShortcutState::Pressed}}, true, false},
      {"twice shows and hides",
       kToggle,
       kEdit,
       {{kToggle, ShortcutState::Pressed},
        {kToggle, ShortcutState::Released},
        {kToggle, ShortcutState::Pressed}},
       false,
       false},
      {"edit twice on and off",
       kToggle,
       kEdit,
       {{kEdit, ShortcutState::Pressed}, {kEdit, ShortcutState::Pressed}},
       false,
       false},
      {"edit once on", kToggle, kEdit, {{kEdit, ShortcutState::Pressed}}, false, true},
      {"the same keys toggle visibility only",
       kToggle,
       overlay::Shortcut{kToggle.modifiers, kToggle.key, kToggle.id},
       {{kToggle, ShortcutState::Pressed}},
       true,
       false},
      {"none registered",
       std::nullopt,
       std::nullopt,
       {{kToggle, ShortcutState::Pressed}, {kEdit, ShortcutState::Pressed}},
       false,
       false},
      {"another shortcut", kToggle, kEdit, {{other, ShortcutState::Pressed}}, false, false},
  };
  for (const Case& c : cases) {
    overlay::GameOverlayState state;
    state.toggle = c.toggle;
    state.edit = c.edit;
    for (const Press& p : c.presses) overlay::overlay_shortcut_handler(state, p.shortcut, p.state);
    EXPECT_EQ(state.shown, c.shown) << c.name;
    EXPECT_EQ(state.editing, c.editing) << c.name;
  }
}

TEST(OverlayShortcutHandler, APoisonedLockIgnoresThePress) {
  overlay::GameOverlayState state;
  state.toggle = kToggle;
  state.poisoned = true;
  overlay::overlay_shortcut_handler(state, kToggle, ShortcutState::Pressed);
  EXPECT_FALSE(state.shown);
}

}  // namespace
