// A `session_stints` answer as the stints view reads it: each stint's laps and figures, field
// by field; a figure of the wrong type or not finite reads as missing ("—").
import { isRecord } from "../host/types";

export interface StintLapRow {
  lapId: string;
  number: number | null;
  timeMs: number | null;
  // null: the lap counts for pace; else "pit", "outLap", "invalid", "estimated" or "time".
  excluded: string | null;
  // null: unknown.
  inPit: boolean | null;
  fuelUsed: number | null;
}

export interface StintRow {
  boundary: string;
  laps: StintLapRow[];
  eligibleLaps: number | null;
  bestLapMs: number | null;
  averageMs: number | null;
  consistencyMs: number | null;
  fuelUsed: number | null;
  fuelLaps: number | null;
  pitKnownLaps: number | null;
}

export interface StintsView {
  fuelUnit: string | null;
  truncated: boolean;
  traceLimited: boolean;
  stints: StintRow[];
}

// The back end reads at most 500 laps; a larger answer is cut, never read whole.
const kMaxLaps = 2_000;

const num = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);

function readLap(v: unknown): StintLapRow {
  const lap = isRecord(v) ? v : {};
  return {
    lapId: typeof lap.lapId === "string" ? lap.lapId.slice(0, 200) : "",
    number: num(lap.number),
    timeMs: num(lap.timeMs),
    excluded: typeof lap.excluded === "string" ? lap.excluded : null,
    inPit: typeof lap.inPit === "boolean" ? lap.inPit : null,
    fuelUsed: num(lap.fuelUsed),
  };
}

export function readStintsView(answer: unknown): StintsView {
  const a = isRecord(answer) ? answer : {};
  const stints: StintRow[] = [];
  let budget = kMaxLaps;
  for (const entry of Array.isArray(a.stints) ? a.stints : []) {
    if (budget <= 0) break;
    if (!isRecord(entry)) continue;
    const laps = Array.isArray(entry.laps) ? entry.laps.slice(0, budget).map(readLap) : [];
    budget -= Math.max(1, laps.length);
    stints.push({
      boundary: typeof entry.boundary === "string" ? entry.boundary : "",
      laps,
      eligibleLaps: num(entry.eligibleLaps),
      bestLapMs: num(entry.bestLapMs),
      averageMs: num(entry.averageMs),
      consistencyMs: num(entry.consistencyMs),
      fuelUsed: num(entry.fuelUsed),
      fuelLaps: num(entry.fuelLaps),
      pitKnownLaps: num(entry.pitKnownLaps),
    });
  }
  return {
    fuelUnit: typeof a.fuelUnit === "string" && a.fuelUnit !== "" ? a.fuelUnit : null,
    truncated: a.truncated === true,
    traceLimited: a.traceLimited === true,
    stints,
  };
}
