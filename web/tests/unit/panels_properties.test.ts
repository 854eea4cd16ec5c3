// Property tests of the expanded row's panels on answers from anywhere: race histories whose
// events, observations and counts can be anything, and any text as a reference name.
import fc from "fast-check";
import { describe, expect, it } from "vitest";

import { eventCount, pairPitVisits, readRaceHistory } from "../../src/pages/sessions/panels/race_history";
import { isKnownContext, validName } from "../../src/pages/sessions/panels/references";
import { chunks, kRuns, yieldToRunner } from "../support/fc_runs";

const kChunkMs = 120_000;

const anyValue = fc.oneof(fc.constant(null), fc.boolean(), fc.double(), fc.integer(), fc.string({ maxLength: 8 }), fc.constant(undefined));
const kinds = fc.constantFrom("sessionStarted", "lapCompleted", "pitEntry", "pitExit", "pitInterrupted", "sessionEnded", "other");
const eventLike = fc.oneof(
  fc.record(
    {
      id: fc.oneof(fc.uuid(), anyValue),
      kind: fc.oneof(kinds, anyValue),
      atMs: anyValue,
      lap: anyValue,
      position: anyValue,
      complete: anyValue,
      durationMs: anyValue,
      stationaryMs: anyValue,
    },
    { requiredKeys: ["kind"] },
  ),
  anyValue,
);
const historyLike = fc.oneof(
  fc.record(
    {
      events: fc.oneof(fc.array(eventLike, { maxLength: 40 }), anyValue),
      observation: fc.oneof(
        fc.record({
          standings: fc.oneof(fc.array(fc.oneof(fc.record({ position: anyValue, name: anyValue, team: anyValue }), anyValue), { maxLength: 6 }), anyValue),
          pitSignalAvailable: anyValue,
        }),
        anyValue,
      ),
      totalEvents: anyValue,
    },
    { requiredKeys: [] },
  ),
  anyValue,
);

describe("race histories from anywhere", () => {
  it.each(chunks(kRuns, 134, 2_000))(
    "never throw and put each pit exit and interruption in exactly one visit, each entry in at most one (chunk $at)",
    async ({ options }) => {
      fc.assert(
        fc.property(historyLike, (raw) => {
          const history = readRaceHistory(raw);
          const visits = pairPitVisits(history.events);
          const ends = history.events.filter((e) => e.kind === "pitExit" || e.kind === "pitInterrupted");
          const entries = history.events.filter((e) => e.kind === "pitEntry");
          for (const end of ends) expect(visits.filter((v) => v.end === end)).toHaveLength(1);
          for (const entry of entries) expect(visits.filter((v) => v.entry === entry)).toHaveLength(1);
          for (const visit of visits) {
            expect(visit.entry !== null || visit.end !== null).toBe(true);
            expect(visit.interrupted).toBe(visit.end?.kind === "pitInterrupted");
          }
          const count = eventCount(history);
          expect(Number.isInteger(history.totalEvents) && history.totalEvents >= 0).toBe(true);
          if (count.key === "eventCountPartial") expect(count.total).toBeGreaterThan(count.shown);
        }),
        options,
      );
      await yieldToRunner();
    },
    kChunkMs,
  );

  it.each(chunks(kRuns, 1340, 5_000))(
    "judge any name and any context keys without throwing (chunk $at)",
    async ({ options }) => {
      fc.assert(
        fc.property(fc.string({ unit: "binary", maxLength: 130 }), fc.string({ maxLength: 20 }), fc.string({ maxLength: 30 }), (name, game, rest) => {
          const ok = validName(name);
          if (ok) expect(Array.from(name.trim()).length).toBeGreaterThan(0);
          expect(typeof isKnownContext({ gameId: game, carKey: `${game}:car:${rest}`, trackKey: `${game}:track:${rest}` })).toBe("boolean");
        }),
        options,
      );
      await yieldToRunner();
    },
    kChunkMs,
  );
});
