// The g-g diagram's scale: the largest plausible g over both laps, rounded up to half a G.
import type { PreparedLap } from "./prepare";

// Values from 6 G up are sensor spikes, not driving.
const kMaxPlausibleG = 6;

export const hasGForces = (lap: PreparedLap) => lap.gLat !== null && lap.gLong !== null;

export function ggScale(laps: readonly PreparedLap[]): number {
  let top = 0;
  for (const lap of laps) {
    for (const values of [lap.gLat, lap.gLong]) {
      if (!values) continue;
      for (const v of values) {
        const a = Math.abs(v);
        if (a < kMaxPlausibleG && a > top) top = a;
      }
    }
  }
  return Math.max(1, Math.ceil(top * 2) / 2);
}
