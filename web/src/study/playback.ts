// The play position's moves: frames while playing, toggle, steps, corner jumps and seeks.
// Pure: the view keeps the position and the playing flag and applies these.
import type { Corner } from "./corners";
import { timeAtFraction } from "./interpolate";
import type { PreparedLap } from "./prepare";
import { lapTimeText } from "../viewer/time_text";
import { clamp } from "../trackmap/context";

export interface Playback {
  position: number;
  playing: boolean;
}

// A stalled tab must not jump: one frame advances by at most this much real time.
export const kMaxFrameMs = 100;
export const kStepMs = 250;
export const kLongStepMs = 2_000;
// Corners starting this close to the head are the current one, not the next.
export const kCornerSlack = 0.002;
export const kRates = [0.25, 0.5, 1, 2, 4] as const;

export function advance(state: Playback, elapsedMs: number, rate: number, length: number): Playback {
  if (!state.playing) return state;
  const step = Math.min(kMaxFrameMs, Math.max(0, Number.isFinite(elapsedMs) ? elapsedMs : 0)) * rate;
  const position = Math.min(length, state.position + step);
  return { position, playing: position < length };
}

export function toggle(state: Playback, length: number): Playback {
  if (state.playing) return { position: state.position, playing: false };
  return { position: state.position >= length - 1 ? 0 : state.position, playing: true };
}

export function step(state: Playback, direction: 1 | -1, long: boolean, length: number): Playback {
  return { position: clamp(state.position + direction * (long ? kLongStepMs : kStepMs), 0, length), playing: false };
}

// The play position of the next (or previous) corner from the head at fraction `fa`.
export function cornerJump(a: PreparedLap, corners: readonly Corner[], fa: number, direction: 1 | -1, length: number): number {
  if (direction > 0) {
    const next = corners.find((corner) => corner.from > fa + kCornerSlack);
    return next ? timeAtFraction(a, next.from) : length;
  }
  const before = corners.filter((corner) => corner.from < fa - kCornerSlack);
  const last = before[before.length - 1];
  return last ? timeAtFraction(a, last.from) : 0;
}

export const seekFraction = (a: PreparedLap, fraction: number): Playback => ({ position: timeAtFraction(a, fraction), playing: false });

export const playLabel = (position: number, length: number) => `${lapTimeText(Math.min(position, length))} / ${lapTimeText(length)}`;
