// A `compare_laps` answer read leniently: a friend's imported session is outside input, so a
// field of the wrong type reads as absent, lists are capped and no answer makes the tab throw.
import { isRecord } from "../../host/types";

// Far above any real lap (a 90 s lap at 60 Hz is 5,400 samples).
const kMaxPoints = 50_000;
const kMaxZones = 500;

export const num = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);
const list = (v: unknown, cap: number): unknown[] => (Array.isArray(v) ? v.slice(0, cap) : []);
const pair = (v: unknown): [number | null, number | null] => (Array.isArray(v) ? [num(v[0]), num(v[1])] : [null, null]);

// One lap's pass through a braking zone: metres of its own lap, brake 0..100, km/h, seconds.
export interface ZoneSide {
  startM: number | null;
  peakBrake: number | null;
  minKmh: number | null;
  fullThrottleM: number | null;
  coastS: number | null;
}

export interface CompareZone {
  zone: number;
  startM: number;
  // Positive: lap A is slower in this zone.
  deltaMs: number;
  sectionMs: [number | null, number | null];
  a: ZoneSide;
  b: ZoneSide;
}

export interface ComparePoint {
  m: number | null;
  speed: [number | null, number | null];
  throttle: [number | null, number | null];
  brake: [number | null, number | null];
  deltaMs: number | null;
}

export interface LapComparison {
  timeMs: [number | null, number | null];
  lengthM: [number | null, number | null];
  lengthDiffPct: number | null;
  points: ComparePoint[];
  zones: CompareZone[];
  // The raw context entries, read by the context comparison.
  contexts: unknown[];
}

export function readSide(v: unknown): ZoneSide {
  const r = isRecord(v) ? v : {};
  return { startM: num(r.startM), peakBrake: num(r.peakBrake), minKmh: num(r.minKmh), fullThrottleM: num(r.fullThrottleM), coastS: num(r.coastS) };
}

export function readZone(v: unknown): CompareZone | null {
  if (!isRecord(v)) return null;
  const zone = num(v.zone);
  if (zone === null || !Number.isInteger(zone)) return null;
  return { zone, startM: num(v.startM) ?? 0, deltaMs: num(v.deltaMs) ?? 0, sectionMs: pair(v.sectionMs), a: readSide(v.a), b: readSide(v.b) };
}

function readPoint(v: unknown): ComparePoint {
  const r = isRecord(v) ? v : {};
  return { m: num(r.m), speed: pair(r.speed), throttle: pair(r.throttle), brake: pair(r.brake), deltaMs: num(r.deltaMs) };
}

export function readComparison(v: unknown): LapComparison {
  const r = isRecord(v) ? v : {};
  return {
    timeMs: pair(r.timeMs),
    lengthM: pair(r.lengthM),
    lengthDiffPct: num(r.lengthDiffPct),
    points: list(r.points, kMaxPoints).map(readPoint),
    zones: list(r.zones, kMaxZones)
      .map(readZone)
      .filter((z): z is CompareZone => z !== null),
    contexts: list(r.contexts, 2),
  };
}
