// The elements of a `lap_analyses` answer the lap-by-lap view reads, field by field: a value
// of the wrong type reads as absent, lists are capped, so no answer makes the view throw.
// Speeds are m/s, distances metres, temperatures °C, pressures kPa.
import { isRecord } from "../host/types";

export interface BrakeZone {
  startM: number | null;
  endM: number | null;
  entrySpeed: number | null;
  minSpeed: number | null;
  peakBrake: number | null;
  timeToPeakS: number | null;
  durationS: number | null;
  trailS: number | null;
  coastS: number | null;
  fullThrottleM: number | null;
  gearEntry: number | null;
  gearMin: number | null;
  lockup: boolean;
  abs: boolean;
}

export interface WheelFigures {
  tempAvg: number | null;
  tempMax: number | null;
  pressureAvg: number | null;
  wearStart: number | null;
  wearEnd: number | null;
  brakeTempMax: number | null;
}

export interface LapAnalysis {
  lap: number;
  lapId: string | null;
  timeMs: number;
  valid: boolean;
  lengthM: number | null;
  braking: BrakeZone[];
  // FL, FR, RL, RR; null when the game sends no tyre figures.
  wheels: WheelFigures[] | null;
  engine: { maxRpm: number | null; limiterPct: number | null; waterMax: number | null; oilMax: number | null };
  fullThrottlePct: number | null;
  coastingPct: number | null;
  dynamics: { maxLateralG: number | null; maxBrakingG: number | null; maxSteeringDeg: number | null; maxSteeringPct: number | null };
  aids: { lockups: number | null; wheelspins: number | null; absS: number | null; tcS: number | null; offTracks: number | null };
  fuelUsed: number | null;
  channels: number;
}

const kMaxLaps = 2_000;
const kMaxZones = 200;

const num = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);
const part = (v: unknown): Record<string, unknown> => (isRecord(v) ? v : {});

function readZone(v: unknown): BrakeZone {
  const z = part(v);
  return {
    startM: num(z.startM),
    endM: num(z.endM),
    entrySpeed: num(z.entrySpeed),
    minSpeed: num(z.minSpeed),
    peakBrake: num(z.peakBrake),
    timeToPeakS: num(z.timeToPeakS),
    durationS: num(z.durationS),
    trailS: num(z.trailS),
    coastS: num(z.coastS),
    fullThrottleM: num(z.fullThrottleM),
    gearEntry: num(z.gearEntry),
    gearMin: num(z.gearMin),
    lockup: z.lockup === true,
    abs: z.abs === true,
  };
}

function readWheel(v: unknown): WheelFigures {
  const w = part(v);
  return {
    tempAvg: num(w.tempAvg),
    tempMax: num(w.tempMax),
    pressureAvg: num(w.pressureAvg),
    wearStart: num(w.wearStart),
    wearEnd: num(w.wearEnd),
    brakeTempMax: num(w.brakeTempMax),
  };
}

export function readLapAnalysis(v: unknown): LapAnalysis | null {
  if (!isRecord(v)) return null;
  const engine = part(v.engine);
  const dynamics = part(v.dynamics);
  const aids = part(v.aids);
  return {
    lap: num(v.lap) ?? 0,
    lapId: typeof v.lapId === "string" && v.lapId !== "" ? v.lapId.slice(0, 200) : null,
    timeMs: num(v.timeMs) ?? 0,
    valid: v.valid === true,
    lengthM: num(v.lengthM),
    braking: Array.isArray(v.braking) ? v.braking.slice(0, kMaxZones).map(readZone) : [],
    wheels: Array.isArray(v.wheels) && v.wheels.length >= 4 ? v.wheels.slice(0, 4).map(readWheel) : null,
    engine: { maxRpm: num(engine.maxRpm), limiterPct: num(engine.limiterPct), waterMax: num(engine.waterMax), oilMax: num(engine.oilMax) },
    fullThrottlePct: num(v.fullThrottlePct),
    coastingPct: num(v.coastingPct),
    dynamics: {
      maxLateralG: num(dynamics.maxLateralG),
      maxBrakingG: num(dynamics.maxBrakingG),
      maxSteeringDeg: num(dynamics.maxSteeringDeg),
      maxSteeringPct: num(dynamics.maxSteeringPct),
    },
    aids: { lockups: num(aids.lockups), wheelspins: num(aids.wheelspins), absS: num(aids.absS), tcS: num(aids.tcS), offTracks: num(aids.offTracks) },
    fuelUsed: num(v.fuelUsed),
    channels: Array.isArray(v.channels) ? Math.min(v.channels.length, 10_000) : 0,
  };
}

export function readLapAnalyses(answer: unknown): LapAnalysis[] {
  if (!Array.isArray(answer)) return [];
  return answer
    .slice(0, kMaxLaps)
    .map(readLapAnalysis)
    .filter((lap): lap is LapAnalysis => lap !== null);
}
