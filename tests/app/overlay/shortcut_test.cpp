/*
 * Checks the text side of shortcuts without a window or display: tidying one name, parsing a whole
 * combination into modifier bits and a key, printing it back, and comparing identities. Tables
 * hold the inputs with a reason that is printed on failure. Parsing is compared with values built
 * by make_shortcut, and printing is checked by parsing its result again.
 */
#include "app/overlay/shortcut.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

namespace overlay = varnell_app::overlay;
using overlay::kAlt;
using overlay::kControl;
using overlay::kShift;
using overlay::kSuper;

// X keysym numbers. The function keys follow one another, so kF1 + 8 is F9 and kF1 + 23 is F24,
// the last one accepted.
constexpr std::uint32_t kF1 = 0xffbe;
constexpr std::uint32_t kUp = 0xff52;

struct TokenCase {
  std::string_view token, normalized, why;
};

TEST(NormalizeShortcutToken, MapsModifierNamesAndRaisesTheFirstLetterOfKeys) {
  // Only an ASCII first letter is raised and the rest is lowered, so "ArrowUp" loses its inner
  // capital. The parser therefore has to know key names regardless of case.
  const TokenCase cases[] = {
      {"cmd", "Super", "an Apple name"},
      {" Command ", "Super", "trimmed"},
      {"META", "Super", "any case"},
      {"super", "Super", ""},
      {"ctrl", "Control", ""},
      {"CONTROL", "Control", ""},
      {"mod", "Control", "the settings' platform-neutral name"},
      {"Option", "Alt", ""},
      {"alt", "Alt", ""},
      {"sHiFt", "Shift", ""},
      {"o", "O", "a letter"},
      {"f1", "F1", ""},
      {"ArrowUp", "Arrowup", "the rest in lower case"},
      {"space", "Space", ""},
      {"1", "1", "a digit stays"},
      {"", "", "empty stays empty"},
      {"  ", "", "white space only"},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9", "non-ASCII letters stay as they are"},
  };
  for (const TokenCase& c : cases)
    EXPECT_EQ(overlay::normalize_shortcut_token(c.token), c.normalized) << c.token << " " << c.why;
}

// The text is an owning string because some cases are assembled at run time. An empty `parsed`
// means the text must be refused.
struct ParseCase {
  std::string text;
  std::optional<overlay::Shortcut> parsed;
  std::string_view why;
};

TEST(ParseOverlayShortcut, ReadsTheSettingsTextsAndRefusesTheRest) {
  const auto combo = [](std::uint32_t modifiers, std::uint32_t key) {
    return std::optional(overlay::make_shortcut(modifiers, key));
  };
  // The prefix has 11 bytes and the filler 49, so the text just fits the length limit and is
  // refused for its unknown key name instead.
  const std::string sixty = "Ctrl+Shift+" + std::string(49, 'x');  // 60 bytes, not a key
  // Names must come as distinct modifiers followed by exactly one key. Letter keys are held as
  // lower-case character codes, whatever case was typed. The length limit of 60 bytes applies
  // after the outer blanks are cut, while inner blanks count: 21 bytes of modifiers, 38 blanks and
  // "F1" make 61 and fail, but with 37 blanks they make 60 and pass, even with three more blanks
  // at each end.
  const ParseCase cases[] = {
      {"Ctrl+Shift+O", combo(kControl | kShift, 'o'), "the toggle default"},
      {"Ctrl+Shift+E", combo(kControl | kShift, 'e'), "the edit default"},
      {" ctrl + shift + o ", combo(kControl | kShift, 'o'), "blanks around every name"},
      {"CTRL + alt + f1", combo(kControl | kAlt, kF1), "any case"},
      {"ctrl+alt+F1", combo(kControl | kAlt, kF1), "the same combination"},
      {"Cmd+ArrowUp", combo(kSuper, kUp), "Super+Arrowup"},
      {"Shift+Alt+Control+Super+F24", combo(kShift | kAlt | kControl | kSuper, kF1 + 23), ""},
      {"Alt+Space", combo(kAlt, 0x20), "the space bar's name"},
      {"Ctrl+9", combo(kControl, '9'), "a digit"},
      {"Ctrl+KeyA", combo(kControl, 'a'), "a browser key code"},
      {"Ctrl+Digit4", combo(kControl, '4'), ""},
      {"F9", combo(0, kF1 + 8), "a key alone"},
      {"Ctrl+PageDown", combo(kControl, 0xff56), ""},
      {"Ctrl+Shift+BracketLeft", combo(kControl | kShift, '['), "a key code of the settings page"},
      {"Cmd+Alt+Slash", combo(kSuper | kAlt, '/'), ""},
      {"Ctrl+Shift+", std::nullopt, "the last name empty"},
      {"Ctrl++O", std::nullopt, "an empty name between"},
      {"", std::nullopt, "empty"},
      {" \t\xe3\x80\x80", std::nullopt, "Unicode white space only"},
      {"Ctrl+Shift", std::nullopt, "no key"},
      {"Ctrl+O+P", std::nullopt, "two keys"},
      {"Ctrl+Ctrl+O", std::nullopt, "a modifier twice"},
      {"O+Ctrl", std::nullopt, "a modifier after the key"},
      {"Ctrl+F25", std::nullopt, "past F24"},
      {"Ctrl+F0", std::nullopt, ""},
      {"Ctrl+F01", std::nullopt, ""},
      {"Ctrl+Hyper+O", std::nullopt, "an unknown name"},
      {"Ctrl+\xc3\xa9", std::nullopt, "a key the layer does not know"},
      {sixty, std::nullopt, "60 bytes, judged by its names"},
      {"Ctrl+Shift+Alt+Super+" + std::string(38, ' ') + "F1", std::nullopt, "61 bytes is too long"},
      {"   Ctrl+Shift+Alt+Super+" + std::string(37, ' ') + "F1   ",
       combo(kControl | kShift | kAlt | kSuper, kF1), "60 bytes within blanks"},
  };
  for (const ParseCase& c : cases)
    EXPECT_EQ(overlay::parse_overlay_shortcut(c.text), c.parsed) << "'" << c.text << "' " << c.why;
}

// The printed text need not equal the input, since case, order and aliases may change; it must
// only parse to the same combination.
TEST(ShortcutText, PrintsACombinationThatParsesBack) {
  for (const char* text :
       {"Ctrl+Shift+O", "alt+f12", "cmd+arrowup", "Shift+Space", "Ctrl+0", "super+pageup",
        "Ctrl+Alt+Shift+Super+Escape", "Tab", "Ctrl+Backquote"}) {
    const auto parsed = overlay::parse_overlay_shortcut(text);
    // Stops before the optional is dereferenced below.
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(overlay::parse_overlay_shortcut(overlay::shortcut_text(*parsed)), parsed) << text;
  }
  // Modifiers print in a fixed order, so "shift+ctrl" comes out with Control first.
  EXPECT_EQ(overlay::shortcut_text(*overlay::parse_overlay_shortcut("shift+ctrl+o")),
            "Control+Shift+O");
  // Printing restores the inner capital that normalizing a token drops.
  EXPECT_EQ(overlay::shortcut_text(*overlay::parse_overlay_shortcut("cmd+arrowup")),
            "Super+ArrowUp");
}

// The two unequal pairs vary one part each, first the modifier and then the key, so an id that
// ignored either part would fail.
TEST(MakeShortcut, EqualCombinationsHaveEqualIdentitiesAndOthersDiffer) {
  EXPECT_EQ(overlay::make_shortcut(kControl, 'o'), overlay::make_shortcut(kControl, 'o'));
  EXPECT_NE(overlay::make_shortcut(kControl, 'o').id, overlay::make_shortcut(kShift, 'o').id);
  EXPECT_NE(overlay::make_shortcut(kControl, 'o').id, overlay::make_shortcut(kControl, 'p').id);
}

}  // namespace
