// Property tests of the session report on answers shaped like `session_report` from anywhere:
// imported files can hold nulls, texts, NaN, unknown kinds and odd value keys.
import fc from "fast-check";
import { describe, expect, it } from "vitest";

import { translate } from "../../src/i18n";
import { readSessionReport } from "../../src/report/answer";
import { coachingOpportunities, kMaxOpportunities } from "../../src/report/coaching";
import { reportText } from "../../src/report/export_text";
import { findingTexts } from "../../src/report/finding_text";
import type { BlockFormat } from "../../src/report/format";
import { groupFindings } from "../../src/report/groups";
import { chunks, kRuns, yieldToRunner } from "../support/fc_runs";

const kChunkMs = 120_000;

const kKinds = [
  "brakeLater",
  "brakeEarlier",
  "carryMoreSpeed",
  "harderInitialBrake",
  "fasterBrakeBuild",
  "earlierThrottle",
  "lessCoasting",
  "sectionLoss",
  "inconsistentBrakePoint",
  "lockups",
  "theoreticalBest",
  "consistency",
  "trackLimits",
  "coasting",
  "limiter",
  "wheelspin",
  "tyreFrontRear",
  "tyreLeftRight",
  "tyreTemps",
  "tyreWear",
  "fuelPerLap",
  "unknownKind",
];
const kKeys = [
  "m",
  "bestM",
  "typicalM",
  "kmh",
  "typicalKmh",
  "bestKmh",
  "typicalPct",
  "bestPct",
  "pct",
  "s",
  "typicalS",
  "bestS",
  "bestLap",
  "laps",
  "of",
  "count",
  "theoreticalMs",
  "perLap",
  "diff",
  "front",
  "rear",
  "left",
  "right",
  "fl",
  "fr",
  "rl",
  "rr",
  "gain",
  "zone",
  "at",
  "__proto__",
  "constructor",
  "",
];

const anyValue = fc.oneof(fc.constant(null), fc.boolean(), fc.string({ maxLength: 4 }), fc.double(), fc.integer({ min: -5, max: 5 }));
const number = fc.oneof(fc.double(), fc.integer({ min: -1_000_000, max: 1_000_000 }), fc.constant(Number.NaN));
const values = fc.dictionary(fc.constantFrom(...kKeys), fc.oneof(number, anyValue), { maxKeys: 10 });
const findingLike = fc.oneof(
  fc.record(
    { kind: fc.constantFrom(...kKinds), zone: fc.oneof(fc.constant(null), fc.integer({ min: 0, max: 6 }), anyValue), gainMs: fc.oneof(number, anyValue), values },
    { requiredKeys: ["kind"] },
  ),
  anyValue,
);
const pass = fc.record({ startM: number, minKmh: number, peakBrake: number, fullThrottleM: number }, { requiredKeys: [] });
const zoneLike = fc.oneof(
  fc.record(
    {
      zone: fc.integer({ min: 0, max: 6 }),
      startM: number,
      typical: pass,
      best: pass,
      bestStartFraction: fc.oneof(number, fc.constant(null)),
      bestLap: number,
      bestLapId: anyValue,
      typicalLossMs: number,
    },
    { requiredKeys: ["zone"] },
  ),
  anyValue,
);
const lapLike = fc.oneof(fc.record({ lap: number, lapId: anyValue, timeMs: number, valid: anyValue, lossMs: anyValue }, { requiredKeys: [] }), anyValue);
const answer = fc.oneof(
  fc.record(
    {
      bestLap: fc.oneof(fc.record({ lap: number, lapId: anyValue, timeMs: number }), anyValue),
      theoreticalBestMs: fc.oneof(number, anyValue),
      consistencyMs: fc.oneof(number, anyValue),
      validLaps: fc.oneof(fc.integer({ min: 0, max: 9 }), anyValue),
      notEnoughLaps: anyValue,
      missing: fc.array(fc.oneof(fc.constantFrom("brake", "throttle", "lockup", "tyreWear", "odd"), anyValue), { maxLength: 4 }),
      findings: fc.array(findingLike, { maxLength: 12 }),
      notes: fc.array(findingLike, { maxLength: 4 }),
      zones: fc.array(zoneLike, { maxLength: 8 }),
      laps: fc.array(lapLike, { maxLength: 6 }),
    },
    { requiredKeys: [] },
  ),
  anyValue,
);
const format: fc.Arbitrary<BlockFormat> = fc.record({
  lang: fc.constantFrom("en" as const, "pt-BR" as const),
  units: fc.record({ speed: fc.constantFrom("kmh", "mph", "ms"), temperature: fc.constantFrom("c", "f"), pressure: fc.constantFrom("psi", "bar", "kpa") }),
  fuelUnit: fc.constantFrom("L", "kg", "%"),
});

describe("session reports from anywhere", () => {
  it.each(chunks(kRuns, 106, 2_000))(
    "never throw, fill every finding text, keep every finding in one group and coach at most three zones (chunk $at)",
    async ({ options }) => {
      fc.assert(
        fc.property(answer, format, fc.string({ maxLength: 20 }), (raw, f, title) => {
          const report = readSessionReport(raw);
          for (const finding of [...report.findings, ...report.notes]) {
            const texts = findingTexts(
              f,
              finding,
              report.zones.find((z) => z.zone === finding.zone),
            );
            for (const text of [texts.title, texts.how, texts.setup]) expect(text).not.toMatch(/\{[A-Za-z0-9]+\}/);
          }
          for (const order of ["lap", "gain"] as const) {
            const groups = groupFindings(report.findings, order);
            expect(groups.reduce((n, g) => n + g.items.length, 0)).toBe(report.findings.length);
          }
          const ops = coachingOpportunities(report);
          expect(ops.length).toBeLessThanOrEqual(kMaxOpportunities);
          expect(ops.map((o) => o.zone.zone)).toEqual([...ops.map((o) => o.zone.zone)].sort((a, b) => a - b));
          expect(reportText(f, report, title).startsWith(`${translate(f.lang, "report.title")} — ${title}`)).toBe(true);
        }),
        options,
      );
      await yieldToRunner();
    },
    kChunkMs,
  );
});
