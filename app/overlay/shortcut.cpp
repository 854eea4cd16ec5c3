/*
 * Turns combination texts into Shortcut records and back. parse_overlay_shortcut takes the loose
 * spelling of the settings, rewrites each name through normalize_shortcut_token and hands the
 * joined text to parse_combination, which decides what is valid. key_of and key_text convert
 * between names and X11 key symbols over the same table and ranges. No state is kept between
 * calls, and a text that cannot be read comes back as an empty optional.
 */
#include "app/overlay/shortcut.h"

#include <algorithm>
#include <array>

#include "util/words.h"

namespace varnell_app::overlay {

namespace {

constexpr std::size_t kMaxShortcutBytes = 60;

// key_of finds a row by binary search over `name`, so a new row must go in at its sorted place.
// key_text scans by `key`, so of two rows with one symbol it would write the first one's text.
struct NamedKey {
  std::string_view name;  // lower case, as looked up
  std::string_view text;  // as shortcut_text writes it
  std::uint32_t key;      // the X11 key symbol
};

// The named keys, sorted by `name`: the settings page's key codes (KeyboardEvent.code) for
// keys that are neither letters nor digits. Letters, digits and F1–F24 are read by rule.
constexpr std::array<NamedKey, 26> kNamedKeys = {{
    {"arrowdown", "ArrowDown", 0xff54},
    {"arrowleft", "ArrowLeft", 0xff51},
    {"arrowright", "ArrowRight", 0xff53},
    {"arrowup", "ArrowUp", 0xff52},
    {"backquote", "Backquote", 0x60},
    {"backslash", "Backslash", 0x5c},
    {"backspace", "Backspace", 0xff08},
    {"bracketleft", "BracketLeft", 0x5b},
    {"bracketright", "BracketRight", 0x5d},
    {"comma", "Comma", 0x2c},
    {"delete", "Delete", 0xffff},
    {"end", "End", 0xff57},
    {"enter", "Enter", 0xff0d},
    {"equal", "Equal", 0x3d},
    {"escape", "Escape", 0xff1b},
    {"home", "Home", 0xff50},
    {"insert", "Insert", 0xff63},
    {"minus", "Minus", 0x2d},
    {"pagedown", "PageDown", 0xff56},
    {"pageup", "PageUp", 0xff55},
    {"period", "Period", 0x2e},
    {"quote", "Quote", 0x27},
    {"semicolon", "Semicolon", 0x3b},
    {"slash", "Slash", 0x2f},
    {"space", "Space", 0x20},
    {"tab", "Tab", 0xff09},
}};

constexpr std::uint32_t kF1 = 0xffbe;  // XK_F1; F2..F24 follow it
constexpr int kLastFunctionKey = 24;

struct ModifierName {
  std::string_view name;
  std::uint32_t bit;
};
// Lower case, because parse_combination compares these with names it has already lowered.
constexpr std::array<ModifierName, 4> kModifierNames = {
    {{"control", kControl}, {"shift", kShift}, {"alt", kAlt}, {"super", kSuper}}};

// Bytes outside A to Z stay as they are, so UTF-8 sequences pass through unchanged and the locale
// plays no part.
std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The key symbol of one lower-cased name, or 0.
std::uint32_t key_of(std::string_view name) {
  if (name.size() == 1) {
    const char c = name[0];
    if (c >= 'a' && c <= 'z') return static_cast<std::uint32_t>(c);  // XK_a..XK_z
    if (is_digit(c)) return static_cast<std::uint32_t>(c);           // XK_0..XK_9
    return 0;
  }
  // "keya" yields the same symbol as plain "a", so both spellings give equal shortcuts.
  if (name.size() == 4 && name.starts_with("key") && name[3] >= 'a' && name[3] <= 'z')
    return static_cast<std::uint32_t>(name[3]);
  if (name.size() == 6 && name.starts_with("digit") && is_digit(name[5]))
    return static_cast<std::uint32_t>(name[5]);
  // A leading zero is refused here, so "f0" and "f05" go on to the table and are not found there.
  // "f25" has the right shape but fails the range test below.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f' && is_digit(name[1]) &&
      name[1] != '0' && (name.size() == 2 || is_digit(name[2]))) {
    const int n = name.size() == 2 ? name[1] - '0' : (name[1] - '0') * 10 + (name[2] - '0');
    // "f12" gives n = 12 and the symbol 0xffbe + 11 = 0xffc9.
    if (n >= 1 && n <= kLastFunctionKey) return kF1 + static_cast<std::uint32_t>(n - 1);
    return 0;
  }
  const auto it =
      std::lower_bound(kNamedKeys.begin(), kNamedKeys.end(), name,
                       [](const NamedKey& k, std::string_view n) { return k.name < n; });
  // lower_bound returns the first row not less than the name, which may be another key or the end,
  // so equality is still to be checked.
  if (it != kNamedKeys.end() && it->name == name) return it->key;
  return 0;
}

std::string key_text(std::uint32_t key) {
  if (key >= 'a' && key <= 'z') return std::string(1, static_cast<char>(key - 'a' + 'A'));
  if (key >= '0' && key <= '9') return std::string(1, static_cast<char>(key));
  if (key >= kF1 && key < kF1 + kLastFunctionKey) return "F" + std::to_string(key - kF1 + 1);
  for (const NamedKey& k : kNamedKeys)
    if (k.key == key) return std::string(k.text);
  return {};
}

}  // namespace

// Control+O, with key 0x6f and modifier bit 2, gets the id 0x6f2.
Shortcut make_shortcut(std::uint32_t modifiers, std::uint32_t key) {
  // Key symbols fit 29 bits: the identity is the two side by side.
  return Shortcut{modifiers, key, (key << 4) | (modifiers & 0xf)};
}

std::optional<Shortcut> parse_combination(std::string_view text) {
  std::uint32_t modifiers = 0;
  std::uint32_t key = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = text.find('+', start);
    // At the last name `plus` is npos, and npos - start still reaches past the rest, so substr
    // stops at the end of the text. After a trailing '+' the name is empty and the parse fails.
    const std::string name = lower_ascii(text.substr(start, plus - start));
    if (name.empty()) return std::nullopt;
    const auto modifier = std::find_if(kModifierNames.begin(), kModifierNames.end(),
                                       [&](const ModifierName& m) { return m.name == name; });
    if (modifier != kModifierNames.end()) {
      if (key != 0 || (modifiers & modifier->bit)) return std::nullopt;  // after the key, twice
      modifiers |= modifier->bit;
    } else {
      if (key != 0) return std::nullopt;
      key = key_of(name);
      if (key == 0) return std::nullopt;
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  if (key == 0) return std::nullopt;
  return make_shortcut(modifiers, key);
}

std::string shortcut_text(const Shortcut& shortcut) {
  std::string text;
  // Written out because this order follows neither the bit values nor kModifierNames; changing it
  // changes the text of existing combinations.
  constexpr std::array<std::pair<std::uint32_t, std::string_view>, 4> kOrder = {
      {{kControl, "Control"}, {kAlt, "Alt"}, {kShift, "Shift"}, {kSuper, "Super"}}};
  for (const auto& [bit, name] : kOrder)
    if (shortcut.modifiers & bit) text.append(name).push_back('+');
  return text + key_text(shortcut.key);
}

std::string normalize_shortcut_token(std::string_view token) {
  std::string name = lower_ascii(varnell_core::util::trim_white_space(token));
  if (name == "cmd" || name == "command" || name == "meta" || name == "super") return "Super";
  if (name == "ctrl" || name == "control" || name == "mod") return "Control";
  if (name == "alt" || name == "option") return "Alt";
  if (name == "shift") return "Shift";
  // "arrowup" becomes "Arrowup", not the table's "ArrowUp"; parse_combination lowers names again,
  // so the difference does not matter to it.
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z')
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

// " cmd + arrowup " is trimmed, becomes "Super+Arrowup" and parses to modifiers 8, key 0xff52 and
// id 0xff528.
std::optional<Shortcut> parse_overlay_shortcut(std::string_view text) {
  const std::string_view trimmed = varnell_core::util::trim_white_space(text);
  // The limit applies to the trimmed input; the joined text may be longer, as "cmd" grows to
  // "Super".
  if (trimmed.empty() || trimmed.size() > kMaxShortcutBytes) return std::nullopt;
  std::string joined;
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = trimmed.find('+', start);
    joined += normalize_shortcut_token(trimmed.substr(start, plus - start));
    if (plus == std::string_view::npos) break;
    joined.push_back('+');
    start = plus + 1;
  }
  return parse_combination(joined);
}

}  // namespace varnell_app::overlay
