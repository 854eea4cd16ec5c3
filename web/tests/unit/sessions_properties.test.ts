// Property tests of the lap table and "Setup by lap" on lap lists shaped like `list_laps`
// answers from anywhere: imported files and peers can hold nulls, texts, NaN and duplicates.
import fc from "fast-check";
import { describe, expect, it } from "vitest";

import { readLaps, readSessionPage } from "../../src/pages/sessions/answers";
import { compareSides } from "../../src/pages/sessions/compare";
import { bestLapText, durationText, recordingText, startTimeText } from "../../src/pages/sessions/format";
import { metadataPatch, initialForm } from "../../src/pages/sessions/metadata";
import { kMaxShareName, shareFileName } from "../../src/pages/sessions/share";
import { bestLapIndex, bestLapMs, deltaText, fuelText, isReferenceLap, reasonText, speedText } from "../../src/pages/sessions/laps";
import { lapRanges, setupGroups, setupKeys, setupSignature, setupValue } from "../../src/pages/sessions/setup_groups";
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
const setupKey = fc.constantFrom("camber", "toe", "wing", "arb", "");
const setupItem = fc.oneof(
  fc.record({ key: setupKey, value: fc.oneof(fc.constantFrom(1, 2, 1.5), fc.constant(null), fc.constant(Number.NaN), fc.string({ maxLength: 2 })) }),
  anyValue,
);
const lapLike = fc.oneof(
  {
    weight: 8,
    arbitrary: fc.record(
      {
        lapId: fc.oneof(fc.constantFrom("a", "b", "c"), anyValue),
        number: fc.oneof(fc.integer({ min: -1, max: 8 }), anyValue),
        timeMs: fc.oneof(fc.constantFrom(0, 90_000, 90_000.4, 91_000), fc.double(), anyValue),
        valid: fc.oneof(fc.boolean(), anyValue),
        invalidReason: fc.oneof(fc.constantFrom("partial lap", "invalidated by the game", ""), anyValue),
        drift: anyValue,
        rewinds: anyValue,
        estimated: anyValue,
        fuelUsed: anyValue,
        avgSpeed: anyValue,
        hasSamples: anyValue,
        hasTrace: anyValue,
        setup: fc.oneof(fc.array(setupItem, { maxLength: 4 }), anyValue),
      },
      { requiredKeys: [] },
    ),
  },
  { weight: 1, arbitrary: anyValue },
);
const answer = fc.oneof({ weight: 9, arbitrary: fc.array(lapLike, { maxLength: 12 }) }, { weight: 1, arbitrary: anyValue });

describe("lap lists from anywhere", () => {
  it.each(chunks(kRuns, 104, 2_000))(
    "never throw, mark at most one best and put every lap with a setup in exactly one group (chunk $at)",
    async ({ options }) => {
      fc.assert(
        fc.property(answer, (raw) => {
          const laps = readLaps(raw);
          const best = bestLapMs(laps);
          const bestAt = bestLapIndex(laps);
          expect(bestAt === -1).toBe(best === null);
          if (best !== null) {
            expect(Number.isFinite(best) && best > 0).toBe(true);
            expect(laps[bestAt]?.timeMs).toBe(best);
          }
          laps.forEach((lap, at) => {
            deltaText(lap, best, at === bestAt);
            fuelText(lap.fuelUsed, "L");
            speedText(lap.avgSpeed, { speed: "kmh" });
            reasonText(lap);
            isReferenceLap(lap, { lapId: null, lap: 1, timeMs: 90_000 });
          });
          const groups = setupGroups(laps);
          const withSetup = laps.filter((lap) => lap.setup.length > 0);
          expect(groups.reduce((sum, group) => sum + group.laps.length, 0)).toBe(withSetup.length);
          const signatures = groups.map((group) => setupSignature(group.setup));
          expect(new Set(signatures).size).toBe(groups.length);
          for (const group of groups) {
            lapRanges(group.laps.map((lap) => lap.number));
            if (group.best !== null) expect(group.mean ?? Number.NaN).toBeGreaterThanOrEqual(group.best - Math.abs(group.best) * 1e-12);
          }
          for (const key of setupKeys(groups)) for (const group of groups) setupValue(group, key);
        }),
        options,
      );
      await yieldToRunner();
    },
    kChunkMs,
  );
});

const rowLike = fc.oneof(
  {
    weight: 8,
    arbitrary: fc.record(
      {
        id: fc.oneof(fc.constantFrom("a", "b", "c", ""), anyValue),
        title: fc.oneof(fc.string({ maxLength: 6 }), anyValue),
        startedMs: fc.oneof(fc.double(), fc.integer(), anyValue),
        endedMs: fc.oneof(fc.double(), anyValue),
        gameId: fc.oneof(fc.constantFrom("gt7", "f1", ""), anyValue),
        carKey: fc.oneof(fc.constantFrom("gt7:car:1", ""), anyValue),
        trackKey: fc.oneof(fc.constantFrom("gt7:track:1", ""), anyValue),
        trackName: fc.oneof(fc.string({ maxLength: 200 }), anyValue),
        driver: fc.oneof(fc.string({ maxLength: 200 }), fc.constantFrom("../x", "a/b\\c", "\u0000"), anyValue),
        laps: anyValue,
        bestLapMs: anyValue,
        recordingPath: anyValue,
        recordingBytes: anyValue,
        sessionType: fc.oneof(fc.constantFrom("race", "bogus"), anyValue),
      },
      { requiredKeys: [] },
    ),
  },
  { weight: 1, arbitrary: anyValue },
);
const pageLike = fc.oneof(
  { weight: 9, arbitrary: fc.record({ items: fc.oneof(fc.array(rowLike, { maxLength: 8 }), anyValue), total: anyValue }, { requiredKeys: [] }) },
  { weight: 1, arbitrary: anyValue },
);

describe("session pages from anywhere", () => {
  it.each(chunks(kRuns, 116, 2_000))(
    "never throw, and every suggested share name stays short and free of path characters (chunk $at)",
    async ({ options }) => {
      fc.assert(
        fc.property(pageLike, fc.string({ maxLength: 50 }), (raw, driver) => {
          const page = readSessionPage(raw);
          expect(page.total).toBeGreaterThanOrEqual(page.items.length);
          for (const row of page.items) {
            durationText(row);
            bestLapText(row);
            recordingText(row);
            startTimeText(row.startedMs, "en");
            metadataPatch(row, initialForm(row));
            const sides = compareSides(row, page.items);
            expect(sides.a !== null || sides.b !== null).toBe(true);
            const name = shareFileName(row, driver);
            expect([...name].length).toBeLessThanOrEqual(kMaxShareName);
            expect(name.endsWith(".gt7session")).toBe(true);
            // biome-ignore lint/suspicious/noControlCharactersInRegex: what the name must not hold
            expect(name).not.toMatch(/[\u0000-\u001f\u007f-\u009f/\\<>:"|?*]/);
          }
        }),
        options,
      );
      await yieldToRunner();
    },
    kChunkMs,
  );
});
