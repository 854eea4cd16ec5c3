// A `multilap_compare` answer read leniently, and one channel's plot geometry: 800 × 135, one
// line per lap, steps for gear and on/off channels, a missing value breaking the line.
import { isRecord } from "../../../host/types";

const kMaxAxis = 20_000;
const kMaxLaps = 4;
const kMaxChannels = 6;

export interface MultilapLap {
  number: number;
  timeMs: number | null;
  flagged: boolean;
  partial: boolean;
  driver: string | null;
  fuelUnit: string;
  lengthM: number | null;
  elapsedMs: (number | null)[];
  values: Map<string, (number | null)[]>;
}

export interface MultilapReport {
  alignment: "distance" | "time";
  axis: (number | null)[];
  channels: string[];
  laps: MultilapLap[];
}

const num = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);
const nums = (v: unknown, n: number) => (Array.isArray(v) ? v.slice(0, n).map(num) : []);

export function readMultilap(answer: unknown): MultilapReport {
  const r = isRecord(answer) ? answer : {};
  const axis = nums(r.axis, kMaxAxis);
  const channels = (Array.isArray(r.channels) ? r.channels : []).filter((c): c is string => typeof c === "string").slice(0, kMaxChannels);
  const laps = (Array.isArray(r.laps) ? r.laps : []).slice(0, kMaxLaps).map((v): MultilapLap => {
    const l = isRecord(v) ? v : {};
    const s = isRecord(l.summary) ? l.summary : {};
    const session = isRecord(l.session) ? l.session : {};
    const values = new Map<string, (number | null)[]>();
    const raw = isRecord(l.values) ? l.values : {};
    for (const c of channels) values.set(c, nums(raw[c], axis.length));
    return {
      number: num(s.number) ?? 0,
      timeMs: num(s.timeMs),
      flagged: s.valid !== true || (typeof s.invalidReason === "string" && s.invalidReason !== "") || s.estimated === true || s.drift === true,
      partial: l.partial === true,
      driver: typeof session.driver === "string" && session.driver !== "" ? session.driver : null,
      fuelUnit: typeof session.fuelUnit === "string" ? session.fuelUnit : "",
      lengthM: num(l.lengthM),
      elapsedMs: nums(l.elapsedMs, axis.length),
      values,
    };
  });
  return { alignment: r.alignment === "time" ? "time" : "distance", axis, channels, laps };
}

export const kPlotW = 800;
export const kPlotH = 135;
export const kDashes = ["", "8 4", "3 3", "10 3 2 3"] as const;

// [lo, hi] of every lap's values, widened by max(5 % of the range, 0.01); null without values.
export function plotRange(series: readonly (readonly (number | null)[])[]): [number, number] | null {
  let lo = Number.POSITIVE_INFINITY;
  let hi = Number.NEGATIVE_INFINITY;
  for (const s of series)
    for (const v of s)
      if (v !== null && Number.isFinite(v)) {
        if (v < lo) lo = v;
        if (v > hi) hi = v;
      }
  if (lo > hi) return null;
  const pad = Math.max(0.05 * (hi - lo), 0.01);
  return [lo - pad, hi + pad];
}

// Path data of one lap; `steps` holds a value until the next point.
export function plotPath(values: readonly (number | null)[], points: number, range: [number, number], steps: boolean): string {
  const [lo, hi] = range;
  const x = (i: number) => 30 + (points > 1 ? i / (points - 1) : 0) * 740;
  // A value so large that the widening is lost in rounding leaves no span: draw it mid-height.
  const span = hi - lo;
  const y = (v: number) => (span > 0 && Number.isFinite(span) ? 15 + Math.min(1, Math.max(0, (hi - v) / span)) * 95 : 62.5);
  let d = "";
  let prev: number | null = null;
  for (let i = 0; i < values.length; ++i) {
    const v = values[i] ?? null;
    if (v === null) {
      prev = null;
      continue;
    }
    if (prev === null) d += `M${x(i).toFixed(1)} ${y(v).toFixed(1)}`;
    else if (steps) d += `H${x(i).toFixed(1)}V${y(v).toFixed(1)}`;
    else d += `L${x(i).toFixed(1)} ${y(v).toFixed(1)}`;
    prev = v;
  }
  return d;
}
