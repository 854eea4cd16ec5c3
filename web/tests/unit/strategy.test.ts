import { describe, expect, it } from "vitest";

import { paceSample, stintsBaseline } from "../../src/strategy/baseline";
import { type FuelInput, fuelPlan, raceLaps, up } from "../../src/strategy/fuel";
import { parseLapTime } from "../../src/strategy/lap_time";
import { offeredPitLoss, rememberPitLoss, sessionTrackKey } from "../../src/strategy/pit_loss";
import { kStrategyDefaults, planStrategy, type StrategyInput } from "../../src/strategy/plan";
import { readStints } from "../../src/strategy/stints";

const fuel = (patch: Partial<FuelInput>): FuelInput => ({
  mode: "laps",
  laps: 20,
  minutes: 30,
  lapMs: 90_000,
  extraLap: true,
  perLap: 2.5,
  tank: 100,
  marginLaps: 1,
  ...patch,
});

describe("lap-time text", () => {
  it.each([
    { text: "1:30.000", ms: 90_000, why: "minutes and seconds" },
    { text: " 75,5 ", ms: 75_500, why: "a decimal comma, trimmed" },
    { text: "90", ms: 90_000, why: "whole seconds" },
    { text: "0:59.999", ms: 59_999, why: "just under a minute" },
    { text: "1:75", ms: null, why: "60 or more seconds after minutes" },
    { text: "1:60", ms: null, why: "60 seconds after minutes" },
    { text: "1,5,5", ms: null, why: "only the first comma is a point" },
    { text: "-1:30", ms: null, why: "a sign" },
    { text: "1:30:00", ms: null, why: "hours" },
    { text: "", ms: null, why: "empty" },
    { text: "1.", ms: null, why: "a point without decimals" },
  ])("$text → $ms ($why)", ({ text, ms }) => {
    expect(parseLapTime(text)).toBe(ms);
  });
});

describe("fuel plan", () => {
  it("fits one tank: one stint of the whole race plus the margin", () => {
    expect(fuelPlan(fuel({}))).toEqual({ raceLaps: 20, total: 52.5, stops: 0, overTank: false, stints: [{ laps: 20, fuelAtStart: 52.5, add: 0 }] });
  });

  it("splits over the tank into stints of equal laps, the longer first", () => {
    const plan = fuelPlan(fuel({ laps: 50, perLap: 3, tank: 60 }));
    expect(plan?.stops).toBe(2);
    expect(plan?.stints).toEqual([
      { laps: 17, fuelAtStart: 54, add: 0 },
      { laps: 17, fuelAtStart: 54, add: 51 },
      { laps: 16, fuelAtStart: 51, add: 48 },
    ]);
  });

  it("marks a tank that holds less than one lap as over the tank", () => {
    const plan = fuelPlan(fuel({ tank: 2 }));
    expect(plan?.overTank).toBe(true);
    expect(plan?.stints.length).toBe(1);
  });

  it.each([
    { patch: { mode: "time", minutes: 30, lapMs: 90_000 }, laps: 21, why: "the extra lap after the clock" },
    { patch: { mode: "time", minutes: 30, lapMs: 90_000, extraLap: false }, laps: 20, why: "without it" },
    { patch: { mode: "time", minutes: 30, lapMs: 0 }, laps: 0, why: "no lap time" },
    { patch: { laps: 12.2 }, laps: 13, why: "laps rounded up" },
    { patch: { laps: Number.NaN }, laps: 0, why: "no number" },
  ] as const)("race laps $laps ($why)", ({ patch, laps }) => {
    expect(raceLaps(fuel(patch))).toBe(laps);
  });

  it.each([
    { patch: { perLap: 0 }, why: "no fuel per lap" },
    { patch: { laps: 0 }, why: "no laps" },
    { patch: { perLap: Number.NaN }, why: "NaN per lap" },
    { patch: { mode: "time", lapMs: 1, minutes: 1440 }, why: "a race of millions of laps" },
  ] as const)("gives no plan with $why", ({ patch }) => {
    expect(fuelPlan(fuel(patch))).toBeNull();
  });

  it("rounds fuel up to tenths without lifting an exact tenth", () => {
    expect(up(52.5)).toBe(52.5);
    expect(up(0.30000000000000004)).toBe(0.3);
    expect(up(52.51)).toBe(52.6);
  });
});

const strategy = (patch: Partial<StrategyInput>): StrategyInput => ({ ...kStrategyDefaults, laps: 50, lapMs: 90_000, perLap: 2, tank: 200, ...patch });

describe("strategy planner", () => {
  it("plans the mandatory stops and two more, the fewest the fastest", () => {
    const result = planStrategy(strategy({ minimumStops: 2 }));
    expect(result.error).toBeNull();
    expect(result.plans.map((plan) => plan.stops)).toEqual([2, 3, 4]);
    expect(result.bestStops).toBe(2);
    for (const plan of result.plans) expect(plan.stints.reduce((sum, stint) => sum + stint.laps, 0)).toBe(50);
  });

  it.each([
    { patch: { perLap: 3, tank: 60, refuelling: false }, unit: "", error: "fuel", why: "no refuelling and a small tank" },
    { patch: { tank: 1 }, unit: "", error: "fuel", why: "a tank below one lap with the reserve" },
    { patch: { minimumStops: 50 }, unit: "", error: "stops", why: "as many stops as laps" },
    { patch: { mode: "time", minutes: 1440, lapMs: 1000 }, unit: "", error: "limit", why: "past 2,000 laps" },
    { patch: { laps: 2000, perLap: 1, tank: 1.5, marginLaps: 0 }, unit: "", error: "limit", why: "past 51 stints" },
    { patch: { laps: 2.5 }, unit: "", error: "input", why: "laps not whole" },
    { patch: { lapMs: 999 }, unit: "", error: "input", why: "lap time below 1 s" },
    { patch: { perLap: Number.NaN }, unit: "", error: "input", why: "NaN" },
    { patch: { tank: 120 }, unit: "%", error: "input", why: "a % tank above 100" },
    { patch: { minimumStops: 1.5 }, unit: "", error: "input", why: "stops not whole" },
  ] as const)("$error: $why", ({ patch, unit, error }) => {
    const result = planStrategy(strategy(patch), unit);
    expect(result).toEqual({ plans: [], bestStops: null, error });
  });

  it("adds one degradation step per lap of tyre age: 0.1 s over 10 laps is 4.5 s", () => {
    const result = planStrategy(strategy({ laps: 10, degradationSeconds: 0.1 }));
    expect(result.plans[0]?.degradationMs).toBeCloseTo(4500, 6);
    expect(result.plans[0]?.totalMs).toBeCloseTo(900_000 + 4500, 6);
  });

  it("refuels each later stint to its target and runs the race clock through the pit loss", () => {
    const result = planStrategy(strategy({ laps: 30, tank: 30, perLap: 2, marginLaps: 1, pitLossSeconds: 20 }));
    const plan = result.plans[0];
    expect(plan?.stops).toBe(2);
    expect(plan?.stints.map((stint) => [stint.fromLap, stint.toLap, stint.fuelAtStart, stint.add, stint.fuelAtEnd])).toEqual([
      [1, 10, 22, 0, 2],
      [11, 20, 22, 20, 2],
      [21, 30, 22, 20, 2],
    ]);
    expect(plan?.stints[1]?.clockStartMs).toBe(900_000 + 20_000);
    expect(plan?.totalMs).toBe(30 * 90_000 + 40_000);
  });

  it("without refuelling later stints run on what is left", () => {
    const result = planStrategy(strategy({ laps: 20, tank: 100, refuelling: false, minimumStops: 1 }));
    const [first, second] = result.plans[0]?.stints ?? [];
    expect(first?.fuelAtStart).toBe(42);
    expect(second?.add).toBe(0);
    expect(second?.fuelAtStart).toBe(first?.fuelAtEnd);
  });
});

function lap(timeMs: number, patch: Record<string, unknown> = {}) {
  return { lapId: "x", number: 1, timeMs, inPit: false, excluded: null, fuelUsed: 2.5, ...patch };
}

const kClean = [lap(90_000), lap(90_400), lap(89_600), lap(90_000)];

function answer(inLaps: unknown[][], extra: Record<string, unknown> = {}) {
  return {
    fuelUnit: "L",
    truncated: false,
    traceLimited: false,
    stints: inLaps.map((pit, at) => ({ boundary: at === 0 ? "start" : "pit", laps: [...kClean, ...pit] })),
    ...extra,
  };
}

const inLap = (ms: number) => lap(ms, { inPit: true, excluded: "pit" });

describe("strategy baseline", () => {
  it("measures a stop from its in-lap against the median lap", () => {
    const baseline = stintsBaseline(readStints(answer([[inLap(118_400)], []])));
    expect(baseline).toMatchObject({ lapMs: 90_000, perLap: 2.5, paceSamples: 8, fuelSamples: 8, unknownPit: 0, losses: [28.4], medianS: 28.4 });
  });

  it.each([
    { pit: [inLap(92_900)], losses: [], why: "2.9 s is dropped" },
    { pit: [inLap(391_000)], losses: [], why: "301 s is dropped" },
    { pit: [inLap(100_000), inLap(110_000)], losses: [30], why: "two pit laps count together" },
    { pit: [inLap(100_000), inLap(100_000), inLap(100_000)], losses: [], why: "three pit laps are no stop we can measure" },
    { pit: [inLap(Number.NaN)], losses: [], why: "a pit lap without a time" },
  ])("$why", ({ pit, losses }) => {
    expect(stintsBaseline(readStints(answer([pit, []]))).losses).toEqual(losses);
  });

  it("needs three samples for an average and a fuel unit for the fuel rate", () => {
    const few = stintsBaseline(readStints({ fuelUnit: "", stints: [{ boundary: "start", laps: [lap(90_000), lap(91_000)] }] }));
    expect(few.lapMs).toBeNull();
    expect(few.perLap).toBeNull();
    expect(stintsBaseline(readStints(answer([[]], { fuelUnit: "" }))).perLap).toBeNull();
  });

  it("keeps only the pace laps within 7 % of the median", () => {
    expect(paceSample([90_000, 90_000, 97_000, 80_000])).toEqual([90_000, 90_000]);
  });

  it("counts laps whose pit state is unknown", () => {
    expect(stintsBaseline(readStints(answer([[lap(90_000, { inPit: null })]]))).unknownPit).toBe(1);
  });

  it("reads any answer without throwing", () => {
    for (const value of [null, 3, "x", { stints: [null, { laps: [null, { timeMs: "1" }] }] }, { stints: "no" }]) expect(() => stintsBaseline(readStints(value))).not.toThrow();
  });
});

describe("pit loss per track", () => {
  it.each([
    { game: "gt7", key: " suzuka ", name: "Suzuka", out: "gt7:suzuka" },
    { game: "", key: "", name: " Monza ", out: "?:Monza" },
    { game: "gt7", key: " ", name: "", out: null },
  ])("track key of $game/$key/$name is $out", ({ game, key, name, out }) => {
    expect(sessionTrackKey(game, key, name)).toBe(out);
  });

  const learned = [{ key: "gt7:suzuka", trackName: "Suzuka", seconds: 24, stops: 4, sessions: ["a"], at: 1 }];
  const manual = [{ key: "gt7:suzuka", trackName: "Suzuka", seconds: 30, at: 1 }];

  it("offers the manual time, else the measured one, else the learned one", () => {
    expect(offeredPitLoss("gt7:suzuka", 28.4, learned, manual)).toEqual({ seconds: 30, source: "manual" });
    expect(offeredPitLoss("gt7:suzuka", 28.4, learned, [])).toEqual({ seconds: 28.4, source: "measured" });
    expect(offeredPitLoss("gt7:suzuka", null, learned, [])).toEqual({ seconds: 24, source: "learned" });
    expect(offeredPitLoss(null, null, learned, manual)).toBeNull();
  });

  it("learns a session's stops once", () => {
    const baseline = stintsBaseline(readStints(answer([[inLap(118_400)], [inLap(118_400)], []])));
    const once = rememberPitLoss(learned, "gt7:suzuka", "Suzuka", "b", baseline, 2);
    expect(once[0]).toMatchObject({ stops: 6, seconds: 25.5, sessions: ["a", "b"], at: 2 });
    expect(rememberPitLoss(once, "gt7:suzuka", "Suzuka", "b", baseline, 3)).toBe(once);
  });
});
