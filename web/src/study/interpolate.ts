// Lap fractions and times to sample positions on a prepared lap, and values between samples.
import type { PreparedLap } from "./prepare";
import { clamp } from "../trackmap/context";

// A sample index and the weight (0..1) towards the next sample.
export interface SamplePos {
  i: number;
  k: number;
}

// Bisection for `target` in the non-decreasing `values`.
export function locate(values: Float64Array, target: number): SamplePos {
  const n = values.length;
  if (n < 2 || !(target > (values[0] as number))) return { i: 0, k: 0 };
  if (target >= (values[n - 1] as number)) return { i: n - 1, k: 0 };
  let low = 0;
  let high = n - 1;
  while (high - low > 1) {
    const mid = (low + high) >> 1;
    if ((values[mid] as number) <= target) low = mid;
    else high = mid;
  }
  const from = values[low] as number;
  const span = (values[low + 1] as number) - from;
  const k = span > 0 ? (target - from) / span : 0;
  return { i: low, k: Number.isFinite(k) ? clamp(k, 0, 1) : 0 };
}

export function posAtFraction(lap: PreparedLap, fraction: number): SamplePos {
  const f = Number.isFinite(fraction) ? clamp(fraction, 0, 1) : 0;
  return locate(lap.d, f * lap.len);
}

export function posAtTime(lap: PreparedLap, ms: number): SamplePos {
  const last = lap.t[lap.t.length - 1] as number;
  return locate(lap.t, Number.isFinite(ms) ? clamp(ms, 0, last) : 0);
}

// Linear between the sample and the next; the finite one when only one is; NaN when neither.
export function valueAt(values: ArrayLike<number>, pos: SamplePos): number {
  const a = values[pos.i];
  const b = values[Math.min(pos.i + 1, values.length - 1)];
  const fa = a !== undefined && Number.isFinite(a);
  const fb = b !== undefined && Number.isFinite(b);
  if (fa && fb) return (a as number) + ((b as number) - (a as number)) * pos.k;
  if (fa) return a as number;
  if (fb) return b as number;
  return Number.NaN;
}

export const timeAtFraction = (lap: PreparedLap, fraction: number) => valueAt(lap.t, posAtFraction(lap, fraction));

export const fractionAtTime = (lap: PreparedLap, ms: number) => valueAt(lap.d, posAtTime(lap, ms)) / lap.len;
