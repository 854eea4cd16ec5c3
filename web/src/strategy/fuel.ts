// Race length and the fuel plan: how much to start with and, when one tank is not enough, how
// many stops and how much to add at each. Fuel is in the game's unit (L, kg or %).

export type RaceMode = "laps" | "time";

export interface RaceLength {
  mode: RaceMode;
  laps: number;
  minutes: number;
  // The average lap time, ms.
  lapMs: number;
  // One more lap after the clock ends (the leader may be faster).
  extraLap: boolean;
}

export interface FuelInput extends RaceLength {
  perLap: number;
  // 0: no limit.
  tank: number;
  marginLaps: number;
}

export interface FuelStint {
  laps: number;
  fuelAtStart: number;
  add: number;
}

export interface FuelPlan {
  raceLaps: number;
  total: number;
  stops: number;
  overTank: boolean;
  stints: FuelStint[];
}

// Longer races than this get no plan: a time race at a few ms per lap would otherwise ask for
// millions of stints.
export const kMaxFuelLaps = 100_000;

const kEpsilon = 0.000000001;

// A field that is no finite number counts as 0.
export const finiteOr0 = (value: number) => (Number.isFinite(value) ? value : 0);

// Fuel rounded up to tenths.
export function up(value: number): number {
  return Math.ceil(value * 10 - kEpsilon) / 10;
}

export function raceLaps(input: RaceLength): number {
  if (input.mode === "laps") return Math.max(0, Math.ceil(finiteOr0(input.laps)));
  const lapMs = finiteOr0(input.lapMs);
  const minutes = finiteOr0(input.minutes);
  if (!(lapMs > 0) || !(minutes > 0)) return 0;
  return Math.ceil((minutes * 60_000) / lapMs) + (input.extraLap ? 1 : 0);
}

// The plan, or null when the race length or the fuel per lap is missing.
export function fuelPlan(input: FuelInput): FuelPlan | null {
  const laps = raceLaps(input);
  const perLap = finiteOr0(input.perLap);
  if (laps <= 0 || perLap <= 0 || laps > kMaxFuelLaps) return null;
  const reserve = Math.max(0, finiteOr0(input.marginLaps)) * perLap;
  const total = laps * perLap + reserve;
  const tank = finiteOr0(input.tank);
  const capacity = tank > 0 ? tank : Number.POSITIVE_INFINITY;
  const perTank = Math.floor((capacity - reserve) / perLap + kEpsilon);
  if (total <= capacity || perTank < 1) {
    const start = up(total);
    return { raceLaps: laps, total: start, stops: 0, overTank: start > capacity, stints: [{ laps, fuelAtStart: start, add: 0 }] };
  }
  const count = Math.ceil(laps / perTank);
  const base = Math.floor(laps / count);
  const longer = laps - base * count;
  const stints: FuelStint[] = [];
  for (let at = 0; at < count; at++) {
    const stintLaps = base + (at < longer ? 1 : 0);
    const fuelAtStart = up(stintLaps * perLap + reserve);
    stints.push({ laps: stintLaps, fuelAtStart, add: at === 0 ? 0 : up(fuelAtStart - reserve) });
  }
  return { raceLaps: laps, total: up(total), stops: count - 1, overTank: false, stints };
}

// The fuel unit a game reports in.
export function gameFuelUnit(game: string): string {
  if (game === "f1") return "kg";
  if (game === "forza" || game === "fh") return "%";
  return "L";
}

// The fuel figures of the running session, each a finite value above 0 or null.
export interface SessionFuelFigures {
  avgRolling: number;
  avgAll: number;
  perLapGame: number;
  capacity: number;
  lapTimes: readonly { timeMs: number; valid: boolean }[];
}

export interface SessionNumbers {
  perLap: number | null;
  tank: number | null;
  lapMs: number | null;
}

const positive = (value: number) => Number.isFinite(value) && value > 0;

// "Use this session's numbers": the first known fuel rate (2 decimals), the tank (100 for "%"),
// and the mean of the valid laps within 7 % of their median (whole ms).
export function sessionNumbers(figures: SessionFuelFigures, unit: string): SessionNumbers {
  const rate = [figures.avgRolling, figures.avgAll, figures.perLapGame].find(positive);
  const times = figures.lapTimes.filter((lap) => lap.valid && positive(lap.timeMs)).map((lap) => lap.timeMs);
  let lapMs: number | null = null;
  if (times.length > 0) {
    const sorted = [...times].sort((a, b) => a - b);
    const middle = sorted[Math.floor(sorted.length / 2)] as number;
    const near = times.filter((time) => Math.abs(time - middle) <= middle * 0.07);
    lapMs = Math.round(near.reduce((sum, time) => sum + time, 0) / near.length);
  }
  const tank = unit === "%" ? 100 : positive(figures.capacity) ? Math.round(figures.capacity * 10) / 10 : null;
  return { perLap: rate === undefined ? null : Math.round(rate * 100) / 100, tank, lapMs };
}
