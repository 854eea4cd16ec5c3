// Screen switching by keys and by swipes, as pure decisions the viewer acts on.
import { kScreenCount } from "../../app/ui_store";

export interface Shortcuts {
  screens: readonly string[];
  next: string;
  prev: string;
}

export type KeyAction = { kind: "screen"; screen: number } | { kind: "fullscreen" } | { kind: "leaveFullscreen" } | undefined;

function same(a: string, b: string): boolean {
  return a.toLowerCase() === b.toLowerCase();
}

export function keyAction(key: string, shortcuts: Shortcuts, current: number): KeyAction {
  const at = shortcuts.screens.findIndex((own) => own !== "" && same(own, key));
  if (at >= 0 && at < kScreenCount) return { kind: "screen", screen: at };
  if (shortcuts.next !== "" && same(shortcuts.next, key)) return { kind: "screen", screen: (current + 1) % kScreenCount };
  if (shortcuts.prev !== "" && same(shortcuts.prev, key)) return { kind: "screen", screen: (current + kScreenCount - 1) % kScreenCount };
  if (key === "f" || key === "F") return { kind: "fullscreen" };
  if (key === "Escape") return { kind: "leaveFullscreen" };
  return undefined;
}

export interface Press {
  x: number;
  y: number;
  at: number;
}

export type Gesture = "next" | "prev" | "tap" | undefined;

// A press starting more than 24 px from the side edges and ending within 700 ms after a
// horizontal move of more than 60 px (and 1.5 times the vertical one) is a swipe: to the left
// goes to the next screen. A press that barely moved is a tap.
export function classifyPress(start: Press, end: Press, pageWidth: number): Gesture {
  const dx = end.x - start.x;
  const dy = end.y - start.y;
  const nearEdge = start.x <= 24 || start.x >= pageWidth - 24;
  if (!nearEdge && end.at - start.at <= 700 && Math.abs(dx) > 60 && Math.abs(dx) > 1.5 * Math.abs(dy)) return dx < 0 ? "next" : "prev";
  if (Math.abs(dx) < 10 && Math.abs(dy) < 10) return "tap";
  return undefined;
}

export function stepScreen(current: number, gesture: "next" | "prev"): number {
  return gesture === "next" ? (current + 1) % kScreenCount : (current + kScreenCount - 1) % kScreenCount;
}
