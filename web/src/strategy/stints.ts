// A `session_stints` answer as the planner reads it: field by field, a value of the wrong type
// or a number that is not finite reading as absent, so no answer can make the page throw.
import { isRecord } from "../host/types";

export interface StintLap {
  number: number | null;
  timeMs: number | null;
  // null: the pit state is unknown.
  inPit: boolean | null;
  // null: the lap counts; else "pit", "outLap", "invalid", "estimated" or "time".
  excluded: string | null;
  fuelUsed: number | null;
}

export interface Stint {
  boundary: string;
  laps: StintLap[];
}

export interface StintsAnswer {
  stints: Stint[];
  fuelUnit: string;
  truncated: boolean;
  traceLimited: boolean;
}

// The back end answers at most 500 laps; a larger answer is cut, never read whole.
const kMaxLaps = 2000;

const finiteOrNull = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : null);
const textOr = (value: unknown, fallback: string) => (typeof value === "string" ? value : fallback);

function readLap(value: unknown): StintLap {
  const lap = isRecord(value) ? value : {};
  return {
    number: finiteOrNull(lap.number),
    timeMs: finiteOrNull(lap.timeMs),
    inPit: typeof lap.inPit === "boolean" ? lap.inPit : null,
    excluded: typeof lap.excluded === "string" ? lap.excluded : null,
    fuelUsed: finiteOrNull(lap.fuelUsed),
  };
}

export function readStints(value: unknown): StintsAnswer {
  const answer = isRecord(value) ? value : {};
  const stints: Stint[] = [];
  let budget = kMaxLaps;
  if (Array.isArray(answer.stints))
    for (const entry of answer.stints) {
      if (budget <= 0) break;
      if (!isRecord(entry)) continue;
      const laps = Array.isArray(entry.laps) ? entry.laps.slice(0, budget).map(readLap) : [];
      budget -= Math.max(1, laps.length);
      stints.push({ boundary: textOr(entry.boundary, ""), laps });
    }
  return {
    stints,
    fuelUnit: textOr(answer.fuelUnit, ""),
    truncated: answer.truncated === true,
    traceLimited: answer.traceLimited === true,
  };
}
