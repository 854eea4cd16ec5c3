// The voice slot's playback record and the world the player reaches through, so the player
// and the answer player run against fakes in tests. Page event loop only.
import type { Tier, VoiceSettings } from "./clips";

export type TimerId = ReturnType<typeof setTimeout>;

// A media element as the fallback uses it (HTMLAudioElement where there is no audio context).
export interface MediaLike {
  volume: number;
  onended: (() => void) | null;
  onerror: (() => void) | null;
  play(): Promise<void>;
  pause(): void;
}

export interface ResponseLike {
  ok: boolean;
  status: number;
  arrayBuffer(): Promise<ArrayBuffer>;
}

export interface PlayerWorld {
  settings(): VoiceSettings;
  following(): boolean;
  audio(): AudioContext | null;
  fetch(address: string): Promise<ResponseLike>;
  media(address: string): MediaLike;
  log(text: string): void;
  setTimer(run: () => void, ms: number): TimerId;
  clearTimer(id: TimerId): void;
}

export interface Playback {
  tier: Tier;
  stopped: boolean;
  timer: TimerId | undefined;
  stops: (() => void)[];
}

// What the answer player needs of the voice player's slot.
export interface VoiceSlot {
  world: PlayerWorld;
  // Occupies the slot with a new playback and arms its watchdog.
  begin(tier: Tier, watchdogMs: number, label: string): Playback;
  // Re-arms the playback's watchdog, replacing the earlier one.
  arm(playback: Playback, ms: number, label: string): void;
  finish(playback: Playback): void;
  isLive(playback: Playback): boolean; // still current and not stopped
  load(context: AudioContext, address: string): Promise<AudioBuffer>;
}

export const kClipWatchdogMs = 15_000;
export const kAnswerWatchdogMs = 120_000;
export const kEndMarginMs = 3_000;

export function errorMessage(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function resumeIfSuspended(context: AudioContext): void {
  if (context.state !== "suspended") return;
  try {
    context.resume().catch(() => undefined);
  } catch {
    // ignored: the gesture resume tries again
  }
}
