// Property tests of the Online page's readers: random answers shaped like the service's (and
// anything else) through the shared-session, feedback, challenge, board and source readers
// never throw and keep only well-typed entries, their texts exactly as sent.
import fc from "fast-check";
import { describe, expect, it } from "vitest";

import { readBoard, readChallengePage, readFeedbackList, readLocalPage, readSharedPage, readSources } from "../../src/pages/online/readers";
import { uploadEligible } from "../../src/pages/online/rules";
import { chunks, kRuns, yieldToRunner } from "../support/fc_runs";

const kChunkMs = 120_000;

const markup = fc.constantFrom("<img src=x onerror=alert(1)>", "<b>bold</b>", "line\nbreak", "&amp;", "");
const str = fc.oneof(fc.string({ maxLength: 40 }), markup);
const leaf = fc.oneof(fc.constant(null), fc.constant(undefined), fc.boolean(), fc.double(), str, fc.integer(), fc.constant(Number.NaN));
const keys = fc.constantFrom("id", "items", "total", "offset", "summary", "laps", "challenge", "status", "scope", "metric", "__proto__", "constructor", "x");
const anything = fc.letrec((tie) => ({
  value: fc.oneof({ depthSize: "small", withCrossShrink: true }, leaf, fc.array(tie("value"), { maxLength: 4 }), fc.dictionary(keys, tie("value"), { maxKeys: 4 })),
})).value;
const maybe = <T>(arb: fc.Arbitrary<T>) => fc.oneof(arb, anything);
const num = maybe(fc.integer({ min: -5, max: 10_000 }));

const lap = fc.record({ lapId: num, number: num, timeMs: maybe(fc.double({ min: 0, max: 1e6 })) }, { requiredKeys: [] });
const shared = fc.record(
  {
    id: num,
    driver: maybe(str),
    driverId: num,
    summary: maybe(fc.record({ trackName: maybe(str), carName: maybe(str), startedMs: num, laps: maybe(fc.array(lap, { maxLength: 5 })) }, { requiredKeys: [] })),
  },
  { requiredKeys: [] },
);
const feedback = fc.record(
  {
    id: num,
    author: maybe(str),
    authorId: num,
    lapId: maybe(fc.oneof(fc.constant(null), fc.integer())),
    note: maybe(str),
    exercise: maybe(str),
    status: maybe(fc.constantFrom("planned", "practicing", "completed", "done")),
  },
  { requiredKeys: [] },
);
const summary = fc.record(
  { id: num, title: maybe(str), scope: maybe(fc.constantFrom("global", "team", "world")), metric: maybe(fc.constantFrom("bestLap", "consistency", "x")) },
  { requiredKeys: [] },
);
const item = fc.record({ rank: num, name: maybe(str), username: maybe(str), score: maybe(fc.double()), meanMs: maybe(fc.double()), laps: num }, { requiredKeys: [] });
const challenge = fc.record(
  {
    id: num,
    title: maybe(str),
    scope: maybe(fc.constantFrom("global", "team")),
    metric: maybe(fc.constantFrom("bestLap", "consistency")),
    gameId: maybe(str),
    carKey: maybe(str),
    trackKey: maybe(str),
    teamId: num,
    creatorId: num,
    startsAt: num,
    endsAt: num,
  },
  { requiredKeys: [] },
);
const source = fc.record(
  {
    id: num,
    teamId: maybe(fc.oneof(fc.constant(null), fc.integer())),
    summary: maybe(fc.record({ gameId: maybe(str), carKey: maybe(str), trackKey: maybe(str), trackName: maybe(str), carName: maybe(str), startedMs: num }, { requiredKeys: [] })),
  },
  { requiredKeys: [] },
);
const row = fc.record(
  {
    id: maybe(str),
    source: maybe(fc.constantFrom("live", "import")),
    status: maybe(fc.constantFrom("open", "closed")),
    endedMs: num,
    laps: num,
    driver: maybe(fc.oneof(fc.constant(null), str)),
  },
  { requiredKeys: [] },
);

const pageOf = <T>(entry: fc.Arbitrary<T>) =>
  fc.oneof(fc.record({ items: maybe(fc.array(maybe(entry), { maxLength: 8 })), total: num }, { requiredKeys: [] }), fc.array(maybe(entry), { maxLength: 8 }), anything);

const isText = (value: unknown) => typeof value === "string";
const isId = (value: unknown) => typeof value === "number" && Number.isFinite(value);
const orNull = (value: unknown) => value === null || isId(value);

describe("the Online page's readers", () => {
  it.each(chunks(kRuns, 13301, 2_000))(
    "random shared-session and feedback pages give only well-typed entries (chunk $at)",
    async ({ options }) => {
      fc.assert(
        fc.property(pageOf(shared), pageOf(feedback), (sessions, notes) => {
          const page = readSharedPage(sessions);
          expect(page.total).toBeGreaterThanOrEqual(page.items.length);
          for (const entry of page.items) {
            expect(isId(entry.id) && isId(entry.driverId) && isText(entry.driver) && isText(entry.trackName) && isText(entry.carName) && orNull(entry.startedMs)).toBe(true);
            for (const l of entry.laps) expect(isId(l.lapId) && isId(l.number) && orNull(l.timeMs)).toBe(true);
          }
          for (const entry of readFeedbackList(notes)) {
            expect(isId(entry.id) && isId(entry.authorId) && isText(entry.author) && isText(entry.note) && isText(entry.exercise) && orNull(entry.lapId)).toBe(true);
            expect(["planned", "practicing", "completed"]).toContain(entry.status);
          }
        }),
        options,
      );
      await yieldToRunner();
    },
    kChunkMs,
  );

  it.each(chunks(kRuns, 13302, 2_000))(
    "random challenge lists, boards and sources give only well-typed entries, texts as sent (chunk $at)",
    async ({ options }) => {
      fc.assert(
        fc.property(
          pageOf(summary),
          maybe(fc.record({ challenge: maybe(challenge), items: maybe(fc.array(maybe(item), { maxLength: 6 })), offset: num, total: num }, { requiredKeys: [] })),
          pageOf(source),
          (list, answer, found) => {
            for (const entry of readChallengePage(list).items) {
              expect(isId(entry.id) && isText(entry.title)).toBe(true);
              expect(["global", "team"]).toContain(entry.scope);
              expect(["bestLap", "consistency"]).toContain(entry.metric);
            }
            const board = readBoard(answer);
            if (board !== null) {
              const sent = (answer as { challenge: Record<string, unknown> }).challenge;
              if (typeof sent.title === "string") expect(board.challenge.title).toBe(sent.title);
              expect(board.offset).toBeGreaterThanOrEqual(0);
              expect(board.total).toBeGreaterThanOrEqual(board.items.length);
              for (const entry of board.items) expect(isId(entry.rank) && isId(entry.score) && isText(entry.name) && isText(entry.username) && isId(entry.laps)).toBe(true);
            }
            for (const entry of readSources(found))
              expect(isId(entry.id) && orNull(entry.teamId) && isText(entry.gameId) && isText(entry.carKey) && isText(entry.trackKey)).toBe(true);
          },
        ),
        options,
      );
      await yieldToRunner();
    },
    kChunkMs,
  );

  it.each(chunks(kRuns, 13303, 2_000))(
    "a random query_sessions page offers only eligible rows (chunk $at)",
    async ({ options }) => {
      fc.assert(
        fc.property(pageOf(row), (answer) => {
          for (const entry of readLocalPage(answer).items) expect(uploadEligible(entry)).toBe(true);
        }),
        options,
      );
      await yieldToRunner();
    },
    kChunkMs,
  );
});
