// A lap trace (the `lap_trace` answer: `t` in ms and `channels` by channel id) converted once
// into typed arrays the panels interpolate on. Traces reach us from stored files and, while
// following, from the driver's app over the peer link: anything that is not a finite number
// reads as NaN and a channel shorter than `t` is padded with NaN, so no index reads past it.
import { isRecord } from "../host/types";

// Phase of a sample: what the driver was doing there.
export const kCoast = 0;
export const kThrottlePhase = 1;
export const kBrakePhase = 2;
export const kUnknownPhase = 255;
// Pedal thresholds in percent: brake from 3, throttle from 5.
export const kBrakeOn = 3;
export const kThrottleOn = 5;

export interface PreparedLap {
  // Sample times in ms, stretched so the last sample falls on the official lap time; never
  // falling.
  t: Float64Array;
  // Running maximum of the lap distance in m: never decreasing.
  d: Float64Array;
  // Last distance in m, at least 0.000001.
  len: number;
  // The official lap time when positive, else the last sample time (ms).
  timeMs: number;
  // The time scale applied to the stored sample times.
  scale: number;
  // Car position in the game's horizontal plane (m); both or neither.
  x: Float32Array | null;
  z: Float32Array | null;
  // km/h; all NaN when the trace has no speed.
  speed: Float32Array;
  throttle: Float32Array | null;
  brake: Float32Array | null;
  gLat: Float32Array | null;
  gLong: Float32Array | null;
  // Every channel with at least one finite value, by channel id.
  channels: Map<string, Float32Array>;
  phase: Uint8Array;
}

function finite(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

// The values of a list at the kept sample indices; NaN for anything else or past its end.
function column(list: unknown, keep: readonly number[]): Float32Array | null {
  if (!Array.isArray(list)) return null;
  const out = new Float32Array(keep.length);
  let any = false;
  for (let i = 0; i < keep.length; i++) {
    const value = list[keep[i] as number];
    // A finite float64 beyond the float32 range would read as infinity: NaN instead.
    out[i] = finite(value) ? value : Number.NaN;
    if (!Number.isFinite(out[i] as number)) out[i] = Number.NaN;
    else any = true;
  }
  return any ? out : null;
}

// Sample times × scale, never falling (a trace from a peer or a file may hold times out of
// order, and the time lookups bisect); null when one leaves the finite range.
function scaledTimes(times: readonly unknown[], keep: readonly number[], scale: number): Float64Array | null {
  const t = new Float64Array(keep.length);
  let top = Number.NEGATIVE_INFINITY;
  for (let i = 0; i < keep.length; i++) {
    top = Math.max(top, (times[keep[i] as number] as number) * scale);
    if (!Number.isFinite(top)) return null;
    t[i] = top;
  }
  return t;
}

// Null when fewer than two samples hold both a time and a distance.
export function prepareLap(trace: unknown, officialMs: number): PreparedLap | null {
  if (!isRecord(trace) || !Array.isArray(trace.t) || !isRecord(trace.channels)) return null;
  const times = trace.t as unknown[];
  const source = trace.channels as Record<string, unknown>;
  const distance = source["lap.distance"];
  if (!Array.isArray(distance)) return null;
  const keep: number[] = [];
  for (let i = 0; i < times.length; i++) {
    if (finite(times[i]) && finite(distance[i])) keep.push(i);
  }
  if (keep.length < 2) return null;
  const last = times[keep[keep.length - 1] as number] as number;
  const n = keep.length;
  let scale = officialMs > 0 && last > 0 && Number.isFinite(officialMs / last) ? officialMs / last : 1;
  let t = scaledTimes(times, keep, scale);
  // A tiny last time can scale the others past the float64 range: keep them as stored then.
  if (!t) {
    scale = 1;
    t = scaledTimes(times, keep, 1) as Float64Array;
  }
  const d = new Float64Array(n);
  let top = Number.NEGATIVE_INFINITY;
  for (let i = 0; i < n; i++) {
    top = Math.max(top, distance[keep[i] as number] as number);
    d[i] = top;
  }
  const channels = new Map<string, Float32Array>();
  for (const id of Object.keys(source)) {
    const values = column(source[id], keep);
    if (values) channels.set(id, values);
  }
  const px = channels.get("motion.position.x") ?? null;
  const pz = channels.get("motion.position.z") ?? null;
  const both = px !== null && pz !== null;
  const throttle = channels.get("inputs.throttle") ?? null;
  const brake = channels.get("inputs.brake") ?? null;
  const phase = new Uint8Array(n);
  for (let i = 0; i < n; i++) {
    const th = throttle ? (throttle[i] as number) : Number.NaN;
    const br = brake ? (brake[i] as number) : Number.NaN;
    if (!Number.isFinite(th) && !Number.isFinite(br)) phase[i] = kUnknownPhase;
    else if (br >= kBrakeOn) phase[i] = kBrakePhase;
    else if (th >= kThrottleOn) phase[i] = kThrottlePhase;
    else phase[i] = kCoast;
  }
  const lastT = t[n - 1] as number;
  return {
    t,
    d,
    len: Math.max(d[n - 1] as number, 0.000001),
    timeMs: officialMs > 0 && Number.isFinite(officialMs) ? officialMs : lastT,
    scale,
    x: both ? px : null,
    z: both ? pz : null,
    speed: channels.get("vehicle.speed") ?? new Float32Array(n).fill(Number.NaN),
    throttle,
    brake,
    gLat: channels.get("motion.gLateral") ?? null,
    gLong: channels.get("motion.gLongitudinal") ?? null,
    channels,
    phase,
  };
}

export const hasPositions = (lap: PreparedLap) => lap.x !== null && lap.z !== null;
