// Braking zones as corners of a lap, where each lap braked, was slowest and went back on the
// throttle in them, and what each corner cost or gained.
import { kBrakeOn, kThrottleOn, type PreparedLap } from "./prepare";
import { gapAt } from "./play_head";
import { posAtFraction } from "./interpolate";

export interface Zone {
  zone: number;
  startM: number;
}

// A corner's range in lap fractions of lap A.
export interface Corner {
  zone: number;
  startM: number;
  from: number;
  to: number;
}

// Metres of lap before a zone start and after it, the gap kept before the next zone, and the
// shortest corner.
const kLeadM = 80;
const kTailM = 450;
const kNextGapM = 40;
const kMinCornerM = 120;

export function cornerRanges(zones: readonly Zone[], len: number): Corner[] {
  const usable = zones.filter((z) => Number.isFinite(z.startM) && z.startM >= 0 && z.startM < len).sort((p, q) => p.startM - q.startM);
  return usable.map((z, at) => {
    const next = usable[at + 1];
    const from = Math.max(0, z.startM - kLeadM);
    let to = Math.min(len, z.startM + kTailM, next ? next.startM - kNextGapM : len);
    if (to - from < kMinCornerM) to = Math.min(len, from + kMinCornerM);
    return { zone: z.zone, startM: z.startM, from: from / len, to: to / len };
  });
}

// Each a lap fraction of the lap's own distance, or null when not found.
export interface CornerMarks {
  brake: number | null;
  apex: number | null;
  minSpeed: number | null;
  throttle: number | null;
}

export function cornerMarks(lap: PreparedLap, corner: Pick<Corner, "from" | "to">): CornerMarks {
  const n = lap.d.length;
  const firstD = corner.from * lap.len;
  let first = posAtFraction(lap, corner.from).i;
  while (first < n && (lap.d[first] as number) < firstD) first++;
  const lastD = corner.to * lap.len;
  const frac = (i: number) => (lap.d[i] as number) / lap.len;
  let brakeAt = -1;
  for (let i = first; i < n && (lap.d[i] as number) <= lastD; i++) {
    if (lap.brake && (lap.brake[i] as number) >= kBrakeOn) {
      brakeAt = i;
      break;
    }
  }
  let apexAt = -1;
  let low = Number.POSITIVE_INFINITY;
  for (let i = brakeAt >= 0 ? brakeAt : first; i < n && (lap.d[i] as number) <= lastD; i++) {
    const v = lap.speed[i] as number;
    if (Number.isFinite(v) && v < low) {
      low = v;
      apexAt = i;
    }
  }
  let throttleAt = -1;
  if (apexAt >= 0 && lap.throttle) {
    for (let i = apexAt; i < n && (lap.d[i] as number) <= lastD; i++) {
      const br = lap.brake ? (lap.brake[i] as number) : Number.NaN;
      if ((lap.throttle[i] as number) >= kThrottleOn && !(br >= kBrakeOn)) {
        throttleAt = i;
        break;
      }
    }
  }
  return {
    brake: brakeAt >= 0 ? frac(brakeAt) : null,
    apex: apexAt >= 0 ? frac(apexAt) : null,
    minSpeed: apexAt >= 0 ? low : null,
    throttle: throttleAt >= 0 ? frac(throttleAt) : null,
  };
}

// A's time gained or lost over the corner (ms; positive: A lost time).
export const cornerDelta = (a: PreparedLap, b: PreparedLap, corner: Pick<Corner, "from" | "to">) => gapAt(a, b, corner.to) - gapAt(a, b, corner.from);
