// Which overlay this page is and what it shows, decided once at start from the address, the
// window marker and the settings. The `key` value is the overlay server's: never read here.
import { kRegularScreens, kScreenCount } from "../../dashboard/document/types";

export type OverlayVariant = "game" | "browser" | "phone";

export interface OverlayTarget {
  variant: OverlayVariant;
  position: number;
  // Every widget background's opacity is multiplied by it.
  bgScale: number;
  // A node id: only that node and its descendants are drawn.
  widget?: string;
}

export interface TargetSettings {
  lastScreen: number;
  overlay: { bgOpacity: number; gameOpacity: number };
}

export const kGameOverlayPosition = 4;
export const kWidgetIdLimit = 200;

function clampScale(value: number): number {
  return Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : 1;
}

// `screen` 1..6 (digits only) → position 0..5; anything else undefined.
function screenPosition(text: string | null): number | undefined {
  if (text === null || !/^\d{1,2}$/.test(text)) return undefined;
  const screen = Number(text);
  return screen >= 1 && screen <= kScreenCount ? screen - 1 : undefined;
}

export function overlayTarget(search: string, marker: unknown, settings: TargetSettings): OverlayTarget {
  const query = new URLSearchParams(search);
  const asked = query.get("widget");
  const widget = asked !== null && asked !== "" && asked.length <= kWidgetIdLimit ? asked : undefined;
  const withWidget = <T extends OverlayTarget>(target: T): T => (widget === undefined ? target : { ...target, widget });
  if (marker) return withWidget({ variant: "game", position: kGameOverlayPosition, bgScale: clampScale(settings.overlay.gameOpacity) });
  const last = Number.isFinite(settings.lastScreen) ? Math.round(settings.lastScreen) : 0;
  const position = screenPosition(query.get("screen")) ?? Math.min(kRegularScreens - 1, Math.max(0, last));
  return withWidget({ variant: query.has("phone") ? "phone" : "browser", position, bgScale: clampScale(settings.overlay.bgOpacity) });
}

// How often a load repeats: the game overlay also reloads on the synced events.
export function pollInterval(variant: OverlayVariant): number {
  return variant === "game" ? 5000 : 1000;
}
