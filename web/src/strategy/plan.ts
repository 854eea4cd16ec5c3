// The race strategy planner: for the fewest stints the tank, the tyre limit and the mandatory
// stops allow and up to two more, the stint and pit schedule with fuel and a modelled race time
// (laps at the base time, the pit loss per stop, a tyre-age loss growing each lap of a stint).
import { type RaceLength, raceLaps, up } from "./fuel";

export interface StrategyInput extends RaceLength {
  perLap: number;
  tank: number;
  marginLaps: number;
  refuelling: boolean;
  pitLossSeconds: number;
  minimumStops: number;
  // 0: unlimited.
  maxStintLaps: number;
  degradationSeconds: number;
}

export const kStrategyDefaults: StrategyInput = {
  mode: "laps",
  laps: 20,
  minutes: 30,
  lapMs: 0,
  extraLap: true,
  perLap: 0,
  tank: 0,
  marginLaps: 1,
  refuelling: true,
  pitLossSeconds: 25,
  minimumStops: 0,
  maxStintLaps: 0,
  degradationSeconds: 0,
};

export interface PlanStint {
  laps: number;
  fromLap: number;
  toLap: number;
  fuelAtStart: number;
  fuelAtEnd: number;
  add: number;
  clockStartMs: number;
  clockEndMs: number;
}

export interface Plan {
  stops: number;
  raceLaps: number;
  totalMs: number;
  pitMs: number;
  degradationMs: number;
  startFuel: number;
  finishFuel: number;
  stints: PlanStint[];
}

export type StrategyError = "input" | "fuel" | "stops" | "limit";

export interface StrategyResult {
  plans: Plan[];
  bestStops: number | null;
  error: StrategyError | null;
}

export const kMaxRaceLaps = 2000;
const kMaxStints = 51;
const kEpsilon = 0.000000001;

const within = (value: number, low: number, high: number) => Number.isFinite(value) && value >= low && value <= high;
const wholeWithin = (value: number, low: number, high: number) => Number.isInteger(value) && value >= low && value <= high;
const round9 = (value: number) => Math.round(value * 1e9) / 1e9;

function validInput(input: StrategyInput, tank: number): boolean {
  const length = input.mode === "laps" ? wholeWithin(input.laps, 1, kMaxRaceLaps) : input.mode === "time" && within(input.minutes, 1, 1440);
  return (
    length &&
    within(input.lapMs, 1000, 3_600_000) &&
    within(input.perLap, 0.001, 10_000) &&
    within(tank, 0.001, 1_000_000) &&
    within(input.marginLaps, 0, 10) &&
    within(input.pitLossSeconds, 0, 3600) &&
    within(input.degradationSeconds, 0, 120) &&
    wholeWithin(input.minimumStops, 0, 50) &&
    wholeWithin(input.maxStintLaps, 0, kMaxRaceLaps) &&
    typeof input.refuelling === "boolean" &&
    typeof input.extraLap === "boolean"
  );
}

const failed = (error: StrategyError): StrategyResult => ({ plans: [], bestStops: null, error });

function buildPlan(input: StrategyInput, laps: number, count: number, reserve: number): Plan {
  const { perLap, lapMs } = input;
  const pitMs = input.pitLossSeconds * 1000;
  const stepMs = input.degradationSeconds * 1000;
  const base = Math.floor(laps / count);
  const longer = laps % count;
  const stints: PlanStint[] = [];
  let fuelLeft = 0;
  let clock = 0;
  let fromLap = 1;
  let degradationMs = 0;
  for (let at = 0; at < count; at++) {
    const stintLaps = base + (at < longer ? 1 : 0);
    let add = 0;
    let fuelAtStart: number;
    if (at === 0) fuelAtStart = up((input.refuelling ? stintLaps : laps) * perLap + reserve);
    else {
      if (input.refuelling) add = round9(Math.max(0, up(stintLaps * perLap + reserve) - fuelLeft));
      fuelAtStart = round9(fuelLeft + add);
      clock += pitMs;
    }
    const fuelAtEnd = round9(fuelAtStart - stintLaps * perLap);
    const stintDegradation = ((stintLaps * (stintLaps - 1)) / 2) * stepMs;
    const clockStartMs = clock;
    clock += stintLaps * lapMs + stintDegradation;
    degradationMs += stintDegradation;
    stints.push({ laps: stintLaps, fromLap, toLap: fromLap + stintLaps - 1, fuelAtStart, fuelAtEnd, add, clockStartMs, clockEndMs: clock });
    fromLap += stintLaps;
    fuelLeft = fuelAtEnd;
  }
  const totalPitMs = (count - 1) * pitMs;
  return {
    stops: count - 1,
    raceLaps: laps,
    totalMs: laps * lapMs + totalPitMs + degradationMs,
    pitMs: totalPitMs,
    degradationMs,
    startFuel: stints[0]?.fuelAtStart ?? 0,
    finishFuel: stints[stints.length - 1]?.fuelAtEnd ?? 0,
    stints,
  };
}

// The plans for a race, or the reason there are none. `unit` is the fuel unit: with "%" a tank
// or a use per lap above 100 is no valid input.
export function planStrategy(input: StrategyInput, unit = ""): StrategyResult {
  const tank = unit === "%" && (input.tank > 100 || input.perLap > 100) ? 0 : input.tank;
  if (!validInput(input, tank)) return failed("input");
  const laps = raceLaps(input);
  if (laps > kMaxRaceLaps) return failed("limit");
  if (input.minimumStops >= laps) return failed("stops");
  const reserve = input.marginLaps * input.perLap;
  const usableTank = Math.floor(tank * 10 + kEpsilon) / 10;
  const perTank = Math.floor((usableTank - reserve) / input.perLap + kEpsilon);
  if (perTank < 1 || (!input.refuelling && up(laps * input.perLap + reserve) > tank + kEpsilon)) return failed("fuel");
  const stintLimit = Math.min(input.maxStintLaps === 0 ? laps : input.maxStintLaps, input.refuelling ? perTank : laps);
  const fewest = Math.max(input.minimumStops + 1, Math.ceil(laps / stintLimit));
  if (fewest > kMaxStints) return failed("limit");
  const plans: Plan[] = [];
  const most = Math.min(fewest + 2, laps, kMaxStints);
  for (let count = fewest; count <= most; count++) plans.push(buildPlan(input, laps, count, reserve));
  let best: Plan | null = null;
  for (const plan of plans) if (best === null || plan.totalMs < best.totalMs) best = plan;
  return { plans, bestStops: best === null ? null : best.stops, error: null };
}
