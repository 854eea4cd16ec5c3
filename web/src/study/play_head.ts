// Where both laps are at a play position (ms of lap A) in one of the two sync modes.
import { fractionAtTime, posAtFraction, type SamplePos, timeAtFraction, valueAt } from "./interpolate";
import type { PreparedLap } from "./prepare";

// "time": both laps run on one clock; "distance": both cars at the same point of the track.
export type SyncMode = "time" | "distance";

export interface PlayHead {
  fa: number;
  fb: number;
  a: SamplePos;
  b: SamplePos;
  tA: number;
  tB: number;
  posA: readonly [number, number] | null;
  posB: readonly [number, number] | null;
  // A's time minus B's time at `fa` (ms; positive: A is behind).
  gap: number;
}

export function positionAt(lap: PreparedLap, at: SamplePos): readonly [number, number] | null {
  if (!lap.x || !lap.z) return null;
  const x = valueAt(lap.x, at);
  const z = valueAt(lap.z, at);
  return Number.isFinite(x) && Number.isFinite(z) ? [x, z] : null;
}

// The longer lap time in time sync, A's in distance sync.
export function playLength(a: PreparedLap, b: PreparedLap, sync: SyncMode): number {
  return sync === "time" ? Math.max(a.timeMs, b.timeMs) : a.timeMs;
}

export function playHead(a: PreparedLap, b: PreparedLap, position: number, sync: SyncMode): PlayHead {
  const fa = fractionAtTime(a, position);
  const fb = sync === "time" ? fractionAtTime(b, position) : fa;
  const pa = posAtFraction(a, fa);
  const pb = posAtFraction(b, fb);
  return {
    fa,
    fb,
    a: pa,
    b: pb,
    tA: Math.min(position, a.timeMs),
    tB: sync === "time" ? Math.min(position, b.timeMs) : timeAtFraction(b, fb),
    posA: positionAt(a, pa),
    posB: positionAt(b, pb),
    gap: gapAt(a, b, fa),
  };
}

export const gapAt = (a: PreparedLap, b: PreparedLap, fraction: number) => timeAtFraction(a, fraction) - timeAtFraction(b, fraction);
