// Property tests of the analysis page's pure parts on answers from anywhere: a friend's
// imported session can hold nulls, texts, NaN and odd keys in any field.
import fc from "fast-check";
import { describe, expect, it } from "vitest";

import { readComparison } from "../../src/pages/analysis/compare_answer";
import { compareContext } from "../../src/pages/analysis/compare_context";
import { compareLength, compareX } from "../../src/pages/analysis/compare_result";
import { lossReasons } from "../../src/pages/analysis/loss_reasons";
import { cellText, channelView, lengthsDiffer } from "../../src/pages/analysis/multilap/channel_view";
import { plotPath, plotRange, readMultilap } from "../../src/pages/analysis/multilap/report";
import { cursorAt, multilapSeek, replayEnd, seekTime } from "../../src/pages/analysis/multilap_replay";
import { chunks, kRuns, yieldToRunner } from "../support/fc_runs";

const kTimeoutMs = 120_000;

const odd = fc.oneof(fc.constant(null), fc.constant(undefined), fc.constant(Number.NaN), fc.string({ maxLength: 4 }), fc.boolean(), fc.double());
const text = fc.oneof(fc.constantFrom("gt7", "acc", "", " ", "unknown", "c1", "c2", "telemetry", "manual", "legacy", "live", "imported", "demo", "replay"), odd);
const num = fc.oneof(fc.double({ min: -5, max: 2_000, noNaN: true }), fc.integer({ min: 0, max: 3 }), odd);
const setupItem = fc.record({ key: fc.oneof(fc.constantFrom("a", "b", "c", "unknown", ""), odd), value: num }, { requiredKeys: [] });
const context = fc.record(
  {
    session: fc.record({ gameId: text, carKey: text, trackKey: text, sessionType: text, contextOrigin: text, source: text }, { requiredKeys: [] }),
    summary: fc.record(
      {
        valid: fc.oneof(fc.boolean(), odd),
        invalidReason: text,
        estimated: fc.oneof(fc.boolean(), odd),
        rewinds: num,
        drift: fc.oneof(fc.boolean(), odd),
        offTrackEvents: num,
        setup: fc.oneof(fc.array(setupItem, { maxLength: 5 }), odd),
      },
      { requiredKeys: [] },
    ),
    fuelUnit: fc.oneof(fc.constantFrom("L", "kg"), odd),
    fuelAtFirstSample: fc.oneof(fc.record({ value: num, atMs: num }, { requiredKeys: [] }), odd),
  },
  { requiredKeys: [] },
);

describe("compareContext", () => {
  it.each(chunks(kRuns, 107, 2_000))(
    "is symmetric: swapping A and B swaps the cautions' sides and keeps every status and count (chunk $at)",
    async ({ options }) => {
      fc.assert(
        fc.property(fc.oneof(context, odd), fc.oneof(context, odd), (a, b) => {
          const ab = compareContext(a, b);
          const ba = compareContext(b, a);
          expect(ba.rows).toEqual(ab.rows);
          expect(ba.counts).toEqual(ab.counts);
          expect(ba.setupDifferences).toEqual(ab.setupDifferences);
          const flip = (side: 0 | 1) => (side === 0 ? 1 : 0);
          const swapped = ab.cautions.map((c) => ({ side: flip(c.side), kind: c.kind }));
          const order = (list: { side: number; kind: string }[]) => [...list].sort((p, q) => p.side - q.side || p.kind.localeCompare(q.kind));
          expect(order(ba.cautions)).toEqual(order(swapped));
          // A setup that differs in a common key and lacks a key of the other is counted both
          // as a difference and as unknown (partial); every other row counts once at most.
          const setup = ab.rows.find((r) => r.id === "setup");
          const twice = setup?.status === "different" && setup.partial ? 1 : 0;
          expect(ab.counts.different + ab.counts.unknown).toBeLessThanOrEqual(ab.rows.length + twice);
        }),
        options,
      );
      await yieldToRunner();
    },
    kTimeoutMs,
  );
});

const point = fc.record(
  { m: num, speed: fc.oneof(fc.array(num, { maxLength: 3 }), odd), throttle: fc.oneof(fc.array(num, { maxLength: 3 }), odd), deltaMs: num },
  { requiredKeys: [] },
);
const side = fc.record({ startM: num, peakBrake: num, minKmh: num, fullThrottleM: num, coastS: num }, { requiredKeys: [] });
const zone = fc.record({ zone: fc.oneof(fc.integer({ min: 0, max: 30 }), odd), startM: num, deltaMs: num, a: fc.oneof(side, odd), b: fc.oneof(side, odd) }, { requiredKeys: [] });
const comparison = fc.record(
  { lengthM: fc.oneof(fc.array(num, { maxLength: 3 }), odd), points: fc.oneof(fc.array(point, { maxLength: 30 }), odd), zones: fc.oneof(fc.array(zone, { maxLength: 8 }), odd) },
  { requiredKeys: [] },
);

describe("compare_laps answers", () => {
  it.each(chunks(kRuns, 1070, 2_000))(
    "never throw, put every measured point at a finite x and give each zone reason texts (chunk $at)",
    async ({ options }) => {
      fc.assert(
        fc.property(fc.oneof(comparison, odd), fc.constantFrom("kmh", "mph", "ms"), (raw, speed) => {
          const cmp = readComparison(raw);
          const length = compareLength(cmp.lengthM[0], cmp.points);
          expect(length).toBeGreaterThan(0);
          for (const p of cmp.points) if (p.m !== null) expect(Number.isFinite(compareX(p.m, length))).toBe(true);
          for (const z of cmp.zones) {
            for (const r of lossReasons(z, "en", { speed, temperature: "c", pressure: "psi" })) {
              for (const v of Object.values(r.values)) expect(v).not.toMatch(/NaN|Infinity|—/);
            }
          }
        }),
        options,
      );
      await yieldToRunner();
    },
    kTimeoutMs,
  );
});

const series = fc.oneof(fc.array(fc.oneof(num, fc.double()), { maxLength: 40 }), odd);
const multilapLap = fc.record(
  {
    summary: fc.oneof(fc.record({ number: num, timeMs: num, valid: fc.oneof(fc.boolean(), odd) }, { requiredKeys: [] }), odd),
    lengthM: num,
    partial: fc.oneof(fc.boolean(), odd),
    elapsedMs: series,
    session: fc.oneof(fc.record({ fuelUnit: fc.oneof(fc.constantFrom("L", "kg", "%", ""), odd) }, { requiredKeys: [] }), odd),
    values: fc.oneof(fc.record({ "vehicle.speed": series, "transmission.gear": series, "fuel.level": series, "flags.absActive": series }, { requiredKeys: [] }), odd),
  },
  { requiredKeys: [] },
);
const multilap = fc.record(
  {
    alignment: fc.oneof(fc.constantFrom("distance", "time"), odd),
    axis: series,
    channels: fc.oneof(fc.constant(["vehicle.speed", "transmission.gear", "fuel.level", "flags.absActive"]), odd),
    laps: fc.oneof(fc.array(multilapLap, { maxLength: 5 }), odd),
  },
  { requiredKeys: [] },
);

describe("multilap_compare answers", () => {
  it.each(chunks(kRuns, 1071, 2_000))(
    "never throw, draw no NaN or infinite coordinate in any plot in any speed unit, write no NaN in the table, and seek inside the axis (chunk $at)",
    async ({ options }) => {
      fc.assert(
        fc.property(fc.oneof(multilap, odd), fc.double({ min: -100, max: 1_000 }), fc.constantFrom("kmh", "mph", "ms"), (raw, x, speed) => {
          const report = readMultilap(raw);
          expect(report.laps.length).toBeLessThanOrEqual(4);
          lengthsDiffer(report);
          for (const channel of report.channels) {
            // The plots and the value table in the unit settings, as the tab draws them.
            const view = channelView(report, channel, { speed, temperature: "f", pressure: "bar" });
            for (let lap = 0; lap < report.laps.length; ++lap) for (let i = 0; i < report.axis.length; ++i) expect(cellText(view, lap, i)).not.toMatch(/NaN|Infinity/);
            const range = view.unitsUnknown ? null : plotRange(view.series);
            if (!range) continue;
            for (const line of view.series) expect(plotPath(line, report.axis.length, range, view.steps)).not.toMatch(/NaN|Infinity/);
          }
          const clock = report.alignment === "time" ? report.axis : (report.laps[0]?.elapsedMs ?? []);
          const end = replayEnd(clock);
          expect(Number.isFinite(end)).toBe(true);
          const at = multilapSeek(x, 800, report.axis.length);
          if (at !== null) {
            expect(at).toBeGreaterThanOrEqual(0);
            expect(at).toBeLessThan(report.axis.length);
            expect(Number.isFinite(seekTime(clock, at))).toBe(true);
          }
          expect(cursorAt(clock, end)).toBeGreaterThanOrEqual(0);
        }),
        options,
      );
      await yieldToRunner();
    },
    kTimeoutMs,
  );
});
