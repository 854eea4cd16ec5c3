// Property tests of the Tools page's readers and planner on input from anywhere: `car.setup`
// texts from the game, stints answers, lap-time texts typed by the user and any planner input.
import fc from "fast-check";
import { describe, expect, it } from "vitest";

import { readCarSetup } from "../../src/setups/in_game";
import { stintsBaseline } from "../../src/strategy/baseline";
import { parseLapTime } from "../../src/strategy/lap_time";
import { kStrategyDefaults, planStrategy } from "../../src/strategy/plan";
import { readStints } from "../../src/strategy/stints";
import { chunks, kRuns, yieldToRunner } from "../support/fc_runs";

// A chunk's time on a loaded machine: well past the runner's default of 5 s.
const kChunkMs = 120_000;

const anyValue = fc.oneof(
  fc.constant(null),
  fc.constant(undefined),
  fc.boolean(),
  fc.string({ maxLength: 4 }),
  fc.double(),
  fc.constant(Number.NaN),
  fc.integer({ min: -3, max: 3 }),
);

const setupText = fc.oneof(
  fc.string({ maxLength: 40 }),
  fc.json(),
  fc
    .array(
      fc.oneof(
        fc.record({ key: fc.oneof(fc.constantFrom("frontWing", "", "tyrePressureFL"), anyValue), value: fc.oneof(fc.constantFrom("2,5", "1,2,3", " 7 "), anyValue) }),
        anyValue,
      ),
      { maxLength: 8 },
    )
    .map((items) => JSON.stringify(items)),
);

const lapLike = fc.oneof(
  {
    weight: 6,
    arbitrary: fc.record({
      number: fc.oneof(fc.integer({ min: 0, max: 9 }), anyValue),
      timeMs: fc.oneof(fc.constantFrom(90_000, 91_000, 118_400, 2_000_000), fc.double(), anyValue),
      inPit: fc.oneof(fc.boolean(), anyValue),
      excluded: fc.oneof(fc.constantFrom(null, "pit", "outLap"), anyValue),
      fuelUsed: fc.oneof(fc.constantFrom(2.5, 0, 20_000), anyValue),
    }),
  },
  { weight: 1, arbitrary: anyValue },
);
const stintsLike = fc.oneof(
  fc.record({
    fuelUnit: fc.oneof(fc.constantFrom("L", "kg", ""), anyValue),
    truncated: anyValue,
    traceLimited: anyValue,
    stints: fc.array(
      fc.oneof(fc.record({ boundary: fc.oneof(fc.constantFrom("start", "pit", "gap"), anyValue), laps: fc.oneof(fc.array(lapLike, { maxLength: 8 }), anyValue) }), anyValue),
      { maxLength: 5 },
    ),
  }),
  anyValue,
);

const kReferenceLapTime = /^(?:(\d+):(0*[0-5]?\d(?:\.\d+)?)|(\d+(?:\.\d+)?))$/;
const lapText = fc.oneof(
  fc.string({ maxLength: 10 }),
  fc.stringMatching(/^ ?\d{0,2}:?\d{0,3}[.,]?\d{0,3},?\d? ?$/),
  fc.tuple(fc.integer({ min: 0, max: 99 }), fc.integer({ min: 0, max: 99 }), fc.integer({ min: 0, max: 999 })).map(([m, s, ms]) => `${m}:${s}.${ms}`),
);

const number = fc.oneof(fc.double({ noNaN: false }), fc.integer({ min: 0, max: 60 }), fc.constantFrom(0, 1, 2.5, 90_000, 100, 2000));
const plannerInput = fc.record({
  mode: fc.constantFrom("laps", "time"),
  laps: number,
  minutes: number,
  lapMs: fc.oneof(number, fc.constantFrom(60_000, 90_000, 1000)),
  extraLap: fc.boolean(),
  perLap: number,
  tank: number,
  marginLaps: number,
  refuelling: fc.boolean(),
  pitLossSeconds: number,
  minimumStops: number,
  maxStintLaps: number,
  degradationSeconds: number,
});

describe.each(chunks(kRuns, 111))("Tools page readers and planner", ({ at, options }) => {
  it(
    `car.setup texts give only items with a text key and a finite value (chunk ${at})`,
    async () => {
      fc.assert(
        fc.property(setupText, (text) => {
          for (const item of readCarSetup(text)) {
            expect(typeof item.key).toBe("string");
            expect(item.key).not.toBe("");
            expect(Number.isFinite(item.value)).toBe(true);
          }
        }),
        options,
      );
      await yieldToRunner();
    },
    kChunkMs,
  );

  it(
    `stints answers read into well-typed fields and a baseline without throwing (chunk ${at})`,
    async () => {
      fc.assert(
        fc.property(stintsLike, (raw) => {
          const answer = readStints(raw);
          expect(typeof answer.fuelUnit).toBe("string");
          for (const stint of answer.stints)
            for (const lap of stint.laps) {
              for (const field of [lap.number, lap.timeMs, lap.fuelUsed]) expect(field === null || Number.isFinite(field)).toBe(true);
              expect(lap.inPit === null || typeof lap.inPit === "boolean").toBe(true);
            }
          const baseline = stintsBaseline(answer);
          for (const loss of baseline.losses) expect(loss >= 3 && loss <= 300).toBe(true);
          expect(baseline.lapMs === null || (baseline.lapMs >= 1000 && baseline.lapMs <= 3_600_000)).toBe(true);
        }),
        options,
      );
      await yieldToRunner();
    },
    kChunkMs,
  );

  it(
    `lap-time texts agree with the reference expression (chunk ${at})`,
    async () => {
      fc.assert(
        fc.property(lapText, (text) => {
          const match = kReferenceLapTime.exec(text.trim().replace(",", "."));
          const ms = parseLapTime(text);
          if (!match) expect(ms).toBeNull();
          else expect(ms).toBe((Number(match[1] ?? 0) * 60 + Number(match[2] ?? match[3])) * 1000);
        }),
        options,
      );
      await yieldToRunner();
    },
    kChunkMs,
  );

  it(
    `the planner gives an error or at most three plans whose stints sum to the race (chunk ${at})`,
    async () => {
      fc.assert(
        fc.property(plannerInput, fc.constantFrom("", "%", "L"), (input, unit) => {
          const result = planStrategy({ ...kStrategyDefaults, ...input }, unit);
          if (result.error !== null) {
            expect(result.plans).toEqual([]);
            return;
          }
          expect(result.plans.length).toBeGreaterThan(0);
          expect(result.plans.length).toBeLessThanOrEqual(3);
          for (const plan of result.plans) {
            expect(plan.stints.reduce((sum, stint) => sum + stint.laps, 0)).toBe(plan.raceLaps);
            expect(plan.stints.length).toBe(plan.stops + 1);
          }
          expect(result.plans.some((plan) => plan.stops === result.bestStops)).toBe(true);
        }),
        options,
      );
      await yieldToRunner();
    },
    kChunkMs,
  );
});
