#pragma once

// Key combinations of the game overlay's two global shortcuts: the record the shortcut layer
// registers, the parser of the settings' combination texts ("Ctrl+Shift+O", "cmd + arrowup")
// and the canonical text of a combination. Pure functions; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnell_app::overlay {

enum Modifier : std::uint32_t { kShift = 1, kControl = 2, kAlt = 4, kSuper = 8 };

// A key combination as the global-shortcut layer registers it. `key` is the key's symbol as
// X11 numbers it (a letter's lower-case symbol, XK_F1 + n, XK_Up, …); `id` is derived from
// the two others, so equal combinations have equal identities.
struct Shortcut {
  std::uint32_t modifiers = 0;  // a set of Modifier bits
  std::uint32_t key = 0;
  std::uint32_t id = 0;
  friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

enum class ShortcutState : std::uint8_t { Pressed, Released };

// The combination of these modifiers and key, its identity filled in.
Shortcut make_shortcut(std::uint32_t modifiers, std::uint32_t key);

// The shortcut layer's own parser: names joined by '+', each compared without regard to
// ASCII case: the modifiers "Control", "Shift", "Alt" and "Super", then exactly one key:
// a letter, a digit, "F1" to "F24", or a browser key code: "KeyA", "Digit1", "Space",
// "Enter", "Escape", "Tab", "Backspace", "Delete", "Insert", "Home", "End", "PageUp",
// "PageDown", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Minus", "Equal",
// "BracketLeft", "BracketRight", "Backslash", "Semicolon", "Quote", "Comma", "Period", "Slash",
// "Backquote". None for anything else: an empty name, an unknown name, no key, two keys, the
// same modifier twice, a modifier after the key.
std::optional<Shortcut> parse_combination(std::string_view text);

// The canonical text of a combination: "Control+Alt+Shift+Super+KEY" with the modifiers it
// holds, the key by its name in the list above ("O", "F1", "ArrowUp"). It parses back to the
// same combination.
std::string shortcut_text(const Shortcut& shortcut);

// One name of a combination text, trimmed and with ASCII letters lowered, mapped to the
// shortcut layer's modifier name ("cmd", "command", "meta", "super" → "Super"; "ctrl",
// "control", "mod" → "Control"; "alt", "option" → "Alt"; "shift" → "Shift"); any other name
// with its first letter raised ("f1" → "F1", "arrowup" → "Arrowup"); an empty one stays empty.
std::string normalize_shortcut_token(std::string_view token);

// A settings text as the shortcut layer reads it: trimmed of white space (Unicode's); none
// when empty or longer than 60 bytes; else split at every '+' (empty names kept), each name
// normalised, joined with '+' and parsed by parse_combination.
std::optional<Shortcut> parse_overlay_shortcut(std::string_view text);

}  // namespace varnell_app::overlay
