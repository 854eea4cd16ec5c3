// Key capture for the shortcut fields: a viewer key is stored by its name; an overlay
// combination needs at least one modifier, written Ctrl, Cmd, Alt, Shift in that order and
// joined with "+" to the key.

export interface KeyPress {
  key: string;
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

export type Capture = { action: "store"; text: string } | { action: "ignore" } | { action: "cancel" };

const kModifierKeys = new Set(["Control", "Shift", "Alt", "Meta", "OS", "AltGraph", "CapsLock", "Fn"]);

// The key part of a combination: letter and digit keys by their letter or digit, every other
// key by its key code.
function comboKey(press: KeyPress): string {
  const letter = /^Key([A-Z])$/.exec(press.code);
  if (letter) return letter[1] as string;
  const digit = /^(?:Digit|Numpad)([0-9])$/.exec(press.code);
  if (digit) return digit[1] as string;
  return press.code;
}

export function captureCombo(press: KeyPress): Capture {
  if (press.key === "Escape") return { action: "cancel" };
  if (kModifierKeys.has(press.key) || press.code === "") return { action: "ignore" };
  const parts: string[] = [];
  if (press.ctrlKey) parts.push("Ctrl");
  if (press.metaKey) parts.push("Cmd");
  if (press.altKey) parts.push("Alt");
  if (press.shiftKey) parts.push("Shift");
  if (parts.length === 0) return { action: "ignore" };
  return { action: "store", text: [...parts, comboKey(press)].join("+") };
}

// A viewer key: its name as the browser reports it; modifiers alone are not keys.
export function captureKey(press: KeyPress): Capture {
  if (press.key === "Escape") return { action: "cancel" };
  if (kModifierKeys.has(press.key) || press.key === "" || press.key === "Unidentified") return { action: "ignore" };
  return { action: "store", text: press.key };
}

// A stored key name as the field shows it.
export function keyLabel(key: string, space: string): string {
  return key === " " ? space : key;
}
