// Property tests of the setup views' readers on answers from anywhere: the library, the session
// setup, the session rows, the comparison candidates and the comparison itself never throw and
// keep only well-typed fields, and the chart of any read comparison stays inside its drawing.
import fc from "fast-check";
import { describe, expect, it } from "vitest";

import { compatibleWith, kChartHeight, kChartWidth, lapChart, readCandidates } from "../../src/setups/compare";
import { kExclusionReasons, kMetrics, lapRows, metricDeltaText, metricText, parameterDeltaText, parameterSideText, readComparison } from "../../src/setups/comparison";
import { readLibrary, readLibraryRows, readSessionSetup, type SavedSetup } from "../../src/setups/library";
import { chunks, kRuns, yieldToRunner } from "../support/fc_runs";

// A chunk's time on a loaded machine: well past the runner's default of 5 s.
const kChunkMs = 120_000;

const anyValue = fc.oneof(
  fc.constant(null),
  fc.constant(undefined),
  fc.boolean(),
  fc.string({ maxLength: 6 }),
  fc.double(),
  fc.constantFrom(Number.NaN, Number.POSITIVE_INFINITY, -0, 1e308),
  fc.integer({ min: -3, max: 3 }),
  fc.constant([]),
  fc.constant({}),
);
const textLike = fc.oneof(fc.string({ maxLength: 8 }), anyValue);
const numberLike = fc.oneof(fc.double(), fc.integer({ min: -5, max: 100_000 }), anyValue);

const parameterLike = fc.oneof(fc.record({ key: textLike, value: numberLike, unit: textLike }, { requiredKeys: [] }), anyValue);
const setupLike = fc.oneof(
  {
    weight: 5,
    arbitrary: fc.record(
      {
        id: fc.oneof(fc.constantFrom("a", "b", ""), anyValue),
        name: textLike,
        notes: textLike,
        gameId: textLike,
        carKey: textLike,
        carName: textLike,
        trackKey: textLike,
        trackName: textLike,
        createdMs: numberLike,
        parameters: fc.oneof(fc.array(parameterLike, { maxLength: 6 }), anyValue),
      },
      { requiredKeys: [] },
    ),
  },
  { weight: 1, arbitrary: anyValue },
);
const rowLike = fc.oneof(
  fc.record(
    {
      id: fc.oneof(fc.constantFrom("s1", "s2", ""), anyValue),
      title: textLike,
      driver: textLike,
      source: fc.oneof(fc.constant("live"), textLike),
      gameId: textLike,
      carKey: textLike,
      carName: textLike,
      trackKey: textLike,
      trackName: textLike,
    },
    { requiredKeys: [] },
  ),
  anyValue,
);
const candidateLike = fc.oneof(
  fc.record(
    {
      sessionId: fc.oneof(fc.constantFrom("s1", "s2", "s3", ""), anyValue),
      title: textLike,
      setupName: textLike,
      carName: textLike,
      trackName: textLike,
      startedMs: numberLike,
      gameId: fc.oneof(fc.constant("gt7"), textLike),
      carKey: fc.oneof(fc.constant("c"), textLike),
      trackKey: fc.oneof(fc.constant("t"), textLike),
      sessionType: fc.oneof(fc.constantFrom("race", "practice"), textLike),
    },
    { requiredKeys: [] },
  ),
  anyValue,
);
const lapLike = fc.oneof(
  fc.record({ lapId: fc.oneof(fc.integer(), textLike), number: numberLike, timeMs: fc.oneof(fc.integer({ min: 0, max: 3_600_000 }), numberLike) }, { requiredKeys: [] }),
  anyValue,
);
const sideLike = fc.oneof(
  fc.record(
    {
      setup: fc.oneof(fc.record({ name: textLike }), anyValue),
      session: fc.oneof(
        fc.record({ id: textLike, title: textLike, carName: textLike, trackName: textLike, sessionType: textLike, status: textLike }, { requiredKeys: [] }),
        anyValue,
      ),
      eligibleLaps: numberLike,
      totalLaps: numberLike,
      unknownPitLaps: numberLike,
      exclusions: fc.oneof(fc.dictionary(fc.constantFrom(...kExclusionReasons, "other", "__proto__"), numberLike), anyValue),
      truncated: anyValue,
      traceLimited: anyValue,
      bestLapMs: numberLike,
      averageMs: numberLike,
      medianMs: numberLike,
      consistencyMs: numberLike,
      laps: fc.oneof(fc.array(lapLike, { maxLength: 12 }), anyValue),
    },
    { requiredKeys: [] },
  ),
  anyValue,
);
const differenceLike = fc.oneof(
  fc.record({ key: textLike, a: fc.oneof(parameterLike, anyValue), b: fc.oneof(parameterLike, anyValue), delta: numberLike }, { requiredKeys: [] }),
  anyValue,
);
const comparisonLike = fc.oneof(
  fc.record(
    {
      a: sideLike,
      b: sideLike,
      delta: fc.oneof(fc.record({ bestLapMs: numberLike, averageMs: numberLike, medianMs: numberLike, consistencyMs: numberLike }, { requiredKeys: [] }), anyValue),
      differences: fc.oneof(fc.array(differenceLike, { maxLength: 6 }), anyValue),
    },
    { requiredKeys: [] },
  ),
  anyValue,
);

const isText = (value: unknown) => typeof value === "string";
const finiteOrNull = (value: unknown) => value === null || (typeof value === "number" && Number.isFinite(value));

function expectSetup(setup: SavedSetup) {
  expect(setup.id).not.toBe("");
  for (const field of [setup.name, setup.notes, setup.gameId, setup.carKey, setup.carName, setup.trackKey, setup.trackName]) expect(isText(field)).toBe(true);
  expect(typeof setup.createdMs).toBe("number");
  for (const parameter of setup.parameters) {
    expect(isText(parameter.key) && isText(parameter.unit)).toBe(true);
    expect(Number.isFinite(parameter.value)).toBe(true);
  }
}

describe.each(chunks(kRuns, 120))("setup views' readers", ({ at, options }) => {
  it(
    `library, session setup and row answers read into well-typed fields (chunk ${at})`,
    async () => {
      fc.assert(
        fc.property(
          fc.oneof(fc.array(setupLike, { maxLength: 5 }), anyValue),
          fc.oneof(fc.record({ setup: setupLike, assignedMs: numberLike }, { requiredKeys: [] }), anyValue),
          fc.oneof(fc.array(rowLike, { maxLength: 5 }), anyValue),
          (library, snapshot, rows) => {
            for (const setup of readLibrary(library)) expectSetup(setup);
            const session = readSessionSetup(snapshot);
            if (session !== null) {
              expectSetup(session.setup);
              expect(typeof session.assignedMs).toBe("number");
            }
            for (const row of readLibraryRows(rows)) {
              expect(row.id).not.toBe("");
              expect(row.driver === null || isText(row.driver)).toBe(true);
              for (const field of [row.title, row.source, row.gameId, row.carKey, row.carName, row.trackKey, row.trackName]) expect(isText(field)).toBe(true);
            }
          },
        ),
        options,
      );
      await yieldToRunner();
    },
    kChunkMs,
  );

  it(
    `comparison candidates read into well-typed fields and compatible sessions share A's context (chunk ${at})`,
    async () => {
      fc.assert(
        fc.property(
          fc.oneof(fc.record({ sessions: fc.oneof(fc.array(candidateLike, { maxLength: 6 }), anyValue), truncated: anyValue }, { requiredKeys: [] }), anyValue),
          (answer) => {
            const read = readCandidates(answer);
            expect(typeof read.truncated).toBe("boolean");
            for (const entry of read.sessions) {
              expect(entry.sessionId).not.toBe("");
              for (const field of [entry.title, entry.setupName, entry.carName, entry.trackName, entry.gameId, entry.carKey, entry.trackKey, entry.sessionType])
                expect(isText(field)).toBe(true);
              expect(typeof entry.startedMs).toBe("number");
              for (const b of compatibleWith(entry, read.sessions)) {
                expect(b.sessionId).not.toBe(entry.sessionId);
                expect([b.gameId, b.carKey, b.trackKey, b.sessionType]).toEqual([entry.gameId, entry.carKey, entry.trackKey, entry.sessionType]);
                expect(entry.trackKey).not.toBe("");
              }
            }
          },
        ),
        options,
      );
      await yieldToRunner();
    },
    kChunkMs,
  );

  it(
    `comparison answers read into well-typed fields, their texts and a chart inside its drawing (chunk ${at})`,
    async () => {
      fc.assert(
        fc.property(comparisonLike, (answer) => {
          const read = readComparison(answer);
          for (const side of [read.a, read.b]) {
            for (const metric of kMetrics) {
              expect(finiteOrNull(side[metric])).toBe(true);
              expect(isText(metricText(metric, side[metric]))).toBe(true);
            }
            for (const field of [side.eligibleLaps, side.totalLaps, side.unknownPitLaps]) expect(Number.isInteger(field) && field >= 0).toBe(true);
            for (const [reason, count] of Object.entries(side.exclusions)) {
              expect(kExclusionReasons).toContain(reason);
              expect(Number.isInteger(count) && (count as number) > 0).toBe(true);
            }
            expect(typeof side.truncated === "boolean" && typeof side.traceLimited === "boolean").toBe(true);
            for (const field of Object.values(side.session)) expect(isText(field)).toBe(true);
            for (const lap of side.laps) {
              expect(isText(lap.lapId) && typeof lap.number === "number").toBe(true);
              expect(Number.isFinite(lap.timeMs)).toBe(true);
            }
          }
          if (read.delta !== null) for (const metric of kMetrics) expect(isText(metricDeltaText(read.delta[metric]))).toBe(true);
          for (const difference of read.differences) {
            expect(isText(difference.key) && finiteOrNull(difference.delta)).toBe(true);
            for (const side of [difference.a, difference.b]) {
              expect(side === null || (Number.isFinite(side.value) && isText(side.unit))).toBe(true);
              expect(isText(parameterSideText(side, "en"))).toBe(true);
            }
            expect(isText(parameterDeltaText(difference, "pt-BR"))).toBe(true);
          }
          expect(lapRows(read.a.laps, read.b.laps)).toHaveLength(Math.max(read.a.laps.length, read.b.laps.length));
          const chart = lapChart(read.a.laps, read.b.laps);
          expect(chart === null).toBe(read.a.laps.length + read.b.laps.length === 0);
          if (chart !== null) {
            expect(chart.a.length + chart.b.length).toBe(read.a.laps.length + read.b.laps.length);
            for (const point of [...chart.a, ...chart.b]) {
              expect(point.x >= 35 && point.x <= 565 && point.x <= kChartWidth).toBe(true);
              expect(point.y >= 25 && point.y <= 175 && point.y <= kChartHeight).toBe(true);
            }
          }
        }),
        options,
      );
      await yieldToRunner();
    },
    kChunkMs,
  );
});
