// The planner's baseline from a session's stints: the pace and fuel per lap of its clean laps
// and the time its pit stops cost, measured from the in-laps against the median lap.
import type { StintLap, StintsAnswer } from "./stints";

export interface Baseline {
  // The mean of the pace sample (ms), null below 3 laps.
  lapMs: number | null;
  // The mean fuel per lap in the answer's unit, null without a unit or below 3 laps.
  perLap: number | null;
  paceSamples: number;
  fuelSamples: number;
  unknownPit: number;
  // Each measured stop's loss, s (0.1).
  losses: number[];
  // Their median (0.1), or null without one.
  medianS: number | null;
}

const kMinSamples = 3;
const usableTime = (ms: number | null): ms is number => ms !== null && ms >= 1000 && ms <= 3_600_000;
const round1 = (value: number) => Math.round(value * 10) / 10;
const mean = (values: readonly number[]) => values.reduce((sum, value) => sum + value, 0) / values.length;

// The middle value, or the mean of the two middle values.
export function medianOf(values: readonly number[]): number | null {
  if (values.length === 0) return null;
  const sorted = [...values].sort((a, b) => a - b);
  const half = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? (sorted[half] as number) : ((sorted[half - 1] as number) + (sorted[half] as number)) / 2;
}

// The times within 7 % of the value at index floor(count / 2) of the sorted list.
export function paceSample(times: readonly number[]): number[] {
  if (times.length === 0) return [];
  const sorted = [...times].sort((a, b) => a - b);
  const middle = sorted[Math.floor(sorted.length / 2)] as number;
  return times.filter((time) => Math.abs(time - middle) <= middle * 0.07);
}

// The laps in the pit at the end of a stint, counting back from its last lap.
function inLaps(laps: readonly StintLap[]): StintLap[] {
  const out: StintLap[] = [];
  for (let at = laps.length - 1; at >= 0 && laps[at]?.inPit === true; at--) out.push(laps[at] as StintLap);
  return out;
}

function pitLosses(answer: StintsAnswer, reference: number): number[] {
  const losses: number[] = [];
  answer.stints.forEach((stint, at) => {
    const before = answer.stints[at - 1];
    if (at === 0 || stint.boundary !== "pit" || !before) return;
    const pit = inLaps(before.laps);
    if (pit.length < 1 || pit.length > 2 || !pit.every((lap) => usableTime(lap.timeMs))) return;
    const sum = pit.reduce((total, lap) => total + (lap.timeMs as number), 0);
    const loss = (sum - pit.length * reference) / 1000;
    if (loss >= 3 && loss <= 300) losses.push(round1(loss));
  });
  return losses;
}

export function stintsBaseline(answer: StintsAnswer): Baseline {
  const all = answer.stints.flatMap((stint) => stint.laps);
  const clean = all.filter((lap) => lap.excluded === null);
  const times = clean.map((lap) => lap.timeMs).filter(usableTime);
  const pace = paceSample(times);
  const fuel = clean.map((lap) => lap.fuelUsed).filter((used): used is number => used !== null && used >= 0.001 && used <= 10_000);
  const reference = medianOf(times);
  const losses = reference === null ? [] : pitLosses(answer, reference);
  const lossMedian = medianOf(losses);
  return {
    lapMs: pace.length >= kMinSamples ? mean(pace) : null,
    perLap: answer.fuelUnit !== "" && fuel.length >= kMinSamples ? mean(fuel) : null,
    paceSamples: pace.length,
    fuelSamples: fuel.length,
    unknownPit: all.filter((lap) => lap.inPit === null).length,
    losses,
    medianS: lossMedian === null ? null : round1(lossMedian),
  };
}
