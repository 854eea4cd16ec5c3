// The editor's keyboard table: a key press to a command, or nothing. Keys are ignored while the
// focus is in a text field or a dialog is open; Ctrl and Cmd are both "Mod" on every system.
import type { CommandId } from "./commands";

export interface KeyPress {
  key: string;
  ctrl: boolean;
  meta: boolean;
  shift: boolean;
  alt: boolean;
}

export type KeyAction = { kind: "command"; id: CommandId } | { kind: "screen"; screen: number } | { kind: "nudge"; dx: number; dy: number; shift: boolean } | { kind: "clear" };

const kModKeys: Readonly<Record<string, CommandId>> = { c: "copy", x: "cut", v: "paste", d: "duplicate", a: "selectAll", s: "save", y: "redo" };
const kArrows: Readonly<Record<string, [number, number]>> = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };

// An element where typing goes: inputs, text areas, list boxes and editable text.
export function isTypingTarget(target: { tagName?: unknown; isContentEditable?: unknown; getAttribute?: (name: string) => string | null } | null): boolean {
  if (!target || typeof target.tagName !== "string") return false;
  const tag = target.tagName.toUpperCase();
  if (tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT") return true;
  if (target.isContentEditable === true) return true;
  return target.getAttribute?.("role") === "listbox";
}

export function keyAction(press: KeyPress, blocked: { typing: boolean; dialog: boolean }): KeyAction | undefined {
  if (blocked.typing || blocked.dialog) return undefined;
  const mod = press.ctrl || press.meta;
  const key = press.key.length === 1 ? press.key.toLowerCase() : press.key;
  if (mod) {
    if (key === "z") return { kind: "command", id: press.shift ? "redo" : "undo" };
    if (key === "g") return { kind: "command", id: press.shift ? "ungroup" : "group" };
    // Shift+] arrives as "}" on most layouts, Shift+[ as "{".
    if (key === "]" || key === "}") return { kind: "command", id: press.shift || key === "}" ? "front" : "forward" };
    if (key === "[" || key === "{") return { kind: "command", id: press.shift || key === "{" ? "back" : "backward" };
    if (key >= "1" && key <= "4" && key.length === 1) return { kind: "screen", screen: Number(key) - 1 };
    const id = kModKeys[key];
    if (id !== undefined && !(press.shift && key !== "z")) return { kind: "command", id };
    return undefined;
  }
  if (press.alt) return undefined;
  if (key === "Delete" || key === "Backspace") return { kind: "command", id: "delete" };
  if (key === "Escape") return { kind: "clear" };
  const arrow = kArrows[key];
  if (arrow) return { kind: "nudge", dx: arrow[0], dy: arrow[1], shift: press.shift };
  return undefined;
}
