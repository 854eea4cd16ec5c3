// The stream-transparency slider shown while nothing is selected: the game overlay's screen
// (position 4) edits `overlay.gameOpacity`, every other screen `overlay.bgOpacity`.
import type { AppSettings } from "../../../settings/defaults";

export const kGameOverlayScreen = 4;

export type StreamSetting = "gameOpacity" | "bgOpacity";

export function streamSetting(screen: number): StreamSetting {
  return screen === kGameOverlayScreen ? "gameOpacity" : "bgOpacity";
}

// The slider's percentage: round(clamp(value, 0, 1) × 100), 100 for a non-finite value.
export function streamPercent(value: unknown): number {
  if (typeof value !== "number" || !Number.isFinite(value)) return 100;
  return Math.round(Math.min(1, Math.max(0, value)) * 100);
}

export function streamPatch(settings: Pick<AppSettings, "overlay">, screen: number, percent: number): Pick<AppSettings, "overlay"> {
  return { overlay: { ...settings.overlay, [streamSetting(screen)]: percent / 100 } };
}
