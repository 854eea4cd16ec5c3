// Property tests of the renderers' readers of engine events: any session snapshot or standings
// list reads without throwing, every list stays bounded and every number kept is finite.
// VARNELL_FC_RUNS sets the number of runs, VARNELL_FC_SEED the seed.
import fc from "fast-check";
import { describe, expect, it } from "vitest";

import { sessionView } from "../../src/widgets/session";
import { rankedCars, towerWindow } from "../../src/widgets/standings";
import { chunks, kRuns, yieldToRunner } from "../support/fc_runs";

const kSeed = Number(process.env.VARNELL_FC_SEED ?? 20_261_219);
const kTimeoutMs = 600_000;

const odd = fc.oneof(fc.jsonValue({ maxDepth: 3 }), fc.constantFrom(null, Number.NaN, Infinity, -1, 1e308, "x", [], {}, [[1, 2]], [[Number.NaN, 1]]));
const car = fc.record(
  { position: odd, player: odd, number: odd, name: odd, gapMs: odd, lapsDown: odd, lastLapMs: odd, bestLapMs: odd, out: odd, inPit: odd, lapFraction: odd, x: odd, z: odd },
  { requiredKeys: [] },
);
const session = fc.record(
  {
    sessionId: odd,
    laps: fc.oneof(odd, fc.array(fc.record({ number: odd, timeMs: odd, valid: odd, fuelUsed: odd, maxSpeed: odd }, { requiredKeys: [] }), { maxLength: 8 })),
    sectors: fc.oneof(odd, fc.record({ boundaries: odd, last: odd, best: odd, reference: odd, currentIndex: odd }, { requiredKeys: [] })),
    track: fc.oneof(
      odd,
      fc.record({ id: odd, points: fc.oneof(odd, fc.array(fc.tuple(fc.double(), fc.double()), { maxLength: 30 })), sectors: odd, lengthM: odd }, { requiredKeys: [] }),
    ),
    referenceTrace: fc.oneof(odd, fc.array(fc.record({ x: fc.double(), z: fc.double(), speed: odd, throttle: odd, brake: odd, gear: odd }), { maxLength: 10 })),
  },
  { requiredKeys: [] },
);

describe("engine event readers", () => {
  it(
    "read any snapshot and standings into bounded, finite values",
    async () => {
      for (const { options } of chunks(kRuns, kSeed, 1_000)) {
        fc.assert(
          fc.property(session, fc.array(fc.oneof(car, odd), { maxLength: 12 }), fc.integer({ min: -5, max: 50 }), (snapshot, list, rows) => {
            const view = sessionView(snapshot as Record<string, unknown>);
            for (const p of view.points) expect(Number.isFinite(p[0]) && Number.isFinite(p[1])).toBe(true);
            for (const b of view.sectors.boundaries) expect(b > 0 && b < 1).toBe(true);
            for (const lap of view.laps) expect(Number.isFinite(lap.number)).toBe(true);
            const cars = rankedCars(list);
            for (let at = 1; at < cars.length; ++at) expect((cars[at] as { position: number }).position).toBeGreaterThanOrEqual((cars[at - 1] as { position: number }).position);
            for (const entry of cars) expect(entry.position > 0 && entry.lapsDown >= 0).toBe(true);
            const shown = towerWindow(
              rows,
              cars.findIndex((entry) => entry.player),
              cars.length,
              "me",
              true,
            );
            expect(shown.length).toBeLessThanOrEqual(Math.max(0, cars.length));
            for (const index of shown) if (index !== null) expect(index >= 0 && index < cars.length).toBe(true);
          }),
          options,
        );
        await yieldToRunner();
      }
    },
    kTimeoutMs,
  );
});
