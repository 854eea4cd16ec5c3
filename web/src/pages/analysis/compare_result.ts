// The figures of a lap comparison's result: the difference tile, the zones where time is won,
// the length warning and the chart's distance scale.
import { chartLength } from "../../report/lap_chart";
import type { CompareZone, ComparePoint } from "./compare_answer";

// Below this the two laps read as the same time.
const kSameTimeMs = 1;
// A zone's gain that earns a corner note and a place in the list.
export const kNotableMs = 50;
const kListedZones = 6;
const kLengthWarnPct = 3;

export interface Difference {
  // |A − B| in ms.
  ms: number;
  // null: the same time; else the faster side (1 = B when A − B > 0).
  faster: 0 | 1 | null;
}

export function difference(timeA: number, timeB: number): Difference {
  const gap = timeA - timeB;
  if (!Number.isFinite(gap)) return { ms: Number.NaN, faster: null };
  return { ms: Math.abs(gap), faster: Math.abs(gap) < kSameTimeMs ? null : gap > 0 ? 1 : 0 };
}

export const zoneFaster = (zone: CompareZone): 0 | 1 => (zone.deltaMs > 0 ? 1 : 0);

export const notable = (zone: CompareZone) => Math.abs(zone.deltaMs) >= kNotableMs;

// The notable zones, the six largest by |deltaMs|, in zone order.
export function wonZones(zones: readonly CompareZone[]): CompareZone[] {
  const largest = zones
    .filter(notable)
    .sort((p, q) => Math.abs(q.deltaMs) - Math.abs(p.deltaMs))
    .slice(0, kListedZones);
  return largest.sort((p, q) => p.zone - q.zone);
}

// A zone's share of the summed |deltaMs| of all zones, 0..100.
export function zoneShare(zone: CompareZone, zones: readonly CompareZone[]): number {
  const sum = zones.reduce((s, z) => s + Math.abs(z.deltaMs), 0);
  return sum > 0 ? (Math.abs(zone.deltaMs) / sum) * 100 : 0;
}

export const lengthWarning = (pct: number | null) => pct !== null && Math.abs(pct) > kLengthWarnPct;

// Lap A's length for the chart: `compare_laps` gives null or 0 for a lap without distance
// data, which would put every point at an infinite x; the largest distance stands in.
export function compareLength(lengthA: number | null, points: readonly ComparePoint[]): number {
  return chartLength(
    lengthA,
    points.map((p) => p.m),
  );
}

export const kCompareWidth = 900;
export const kCompareHeight = 300;
const kLeft = 4;
const kSpan = 892;

// A distance of lap A on the chart, kept inside the drawing (a point past the lap's length, or
// a tiny length from a damaged file, would be drawn off it or at an infinite x).
export const compareX = (m: number, length: number) => kLeft + Math.min(1, Math.max(0, m / length)) * kSpan;

// The lap fraction a click at `x` of the chart drawn `width` wide seeks to.
export function compareSeek(x: number, width: number): number | null {
  if (!Number.isFinite(x) || !Number.isFinite(width) || width <= 0) return null;
  return Math.min(1, Math.max(0, ((x / width) * kCompareWidth - kLeft) / kSpan));
}
