// Property tests of what the online service and the page's storage hand the interface: random
// statuses, bodies and headers through the capped body reader and the answer reader (only the
// client's outcomes, never a throw), random JSON through the boards store reader and the
// community filter (only well-typed entries kept), and random pairs of store copies through the
// merge (no mark of either lost unless removed).
import fc from "fast-check";
import { describe, expect, it } from "vitest";

import { alongTrackM, mergeForDisplay } from "../../src/boards/geometry";
import { type CommunityBoard, mergeStoredCopies, type OwnMark, readPublicList, readStoredBoards, type StoredBoards } from "../../src/boards/records";
import { kMaxCodeLength, readAnswer } from "../../src/online/answer";
import { readBodyCapped } from "../../src/online/body";
import type { MapBoard, TrackMap } from "../../src/trackmap/map";
import { chunks, kRuns, yieldToRunner } from "../support/fc_runs";

const kChunkMs = 120_000;

const leaf = fc.oneof(fc.constant(null), fc.boolean(), fc.double(), fc.string({ maxLength: 80 }), fc.integer(), fc.constant(Number.NaN));
const anything = fc.letrec((tie) => ({
  value: fc.oneof(
    { depthSize: "small", withCrossShrink: true },
    leaf,
    fc.array(tie("value"), { maxLength: 4 }),
    fc.dictionary(fc.constantFrom("apiVersion", "data", "error", "code", "boards", "__proto__", "constructor", "x"), tie("value"), { maxKeys: 4 }),
  ),
})).value;

// Bodies as the service, a proxy or a broken network might send them.
const body = fc.oneof(
  anything.map((value) => JSON.stringify(value) ?? ""),
  fc.record({ apiVersion: fc.oneof(fc.constant(1), fc.constant(2), anything), data: anything }, { requiredKeys: [] }).map((value) => JSON.stringify(value)),
  fc.record({ error: fc.oneof(fc.record({ code: fc.oneof(fc.string({ maxLength: 100 }), anything) }, { requiredKeys: [] }), anything) }).map((value) => JSON.stringify(value)),
  fc.string({ maxLength: 200 }),
  fc.constantFrom("<!doctype html><title>x</title>", "", "{", "null", "[]", '{"apiVersion":1,"data":'),
);

const header = fc.oneof(fc.constant(null), fc.integer({ min: -5, max: 5000 }).map(String), fc.string({ maxLength: 12 }), fc.constant("1e400"));

function checkOutcome(outcome: unknown, status: number, text: string | null, redirected: boolean): void {
  expect(typeof outcome).toBe("object");
  const keys = Object.keys(outcome as object);
  expect(keys).toHaveLength(1);
  if ("data" in (outcome as object)) {
    expect(redirected).toBe(false);
    expect(status >= 200 && status < 300).toBe(true);
    const parsed = JSON.parse(text as string) as Record<string, unknown>;
    expect(parsed.apiVersion).toBe(1);
    expect(parsed.error).toBeUndefined();
    return;
  }
  const code = (outcome as { error: unknown }).error;
  expect(typeof code).toBe("string");
  expect((code as string).length).toBeGreaterThan(0);
  expect((code as string).length).toBeLessThanOrEqual(kMaxCodeLength);
  if (code === "unavailable" || code === "version") return;
  // Any other code is the body's own error code, cut.
  const parsed = JSON.parse(text as string) as { error: { code: string } };
  expect(parsed.error.code.slice(0, kMaxCodeLength)).toBe(code);
}

const finite = (value: unknown) => typeof value === "number" && Number.isFinite(value);

function checkCommunity(board: CommunityBoard): void {
  expect(Object.keys(board).sort()).toEqual(["count", "feet", "left", "n", "trackKey", "x", "z"]);
  expect(typeof board.trackKey).toBe("string");
  for (const value of [board.n, board.x, board.z, board.count]) expect(finite(value)).toBe(true);
  expect(typeof board.left).toBe("boolean");
  expect(typeof board.feet).toBe("boolean");
}

function checkMark(mark: OwnMark): void {
  expect(typeof mark.id).toBe("string");
  expect(mark.id.length).toBeGreaterThan(0);
  for (const value of [mark.createdMs, mark.n, mark.x, mark.z]) expect(finite(value)).toBe(true);
  for (const value of [mark.sent, mark.feet, mark.left]) expect(typeof value).toBe("boolean");
  for (const value of [mark.gameId, mark.trackKey, mark.trackName]) expect(typeof value).toBe("string");
  for (const value of [mark.entryM, mark.estimatedM, mark.alongM]) expect(value === null || finite(value)).toBe(true);
  expect(mark.corner === null || typeof mark.corner === "string").toBe(true);
}

const communityLike = fc.record(
  {
    trackKey: fc.oneof(fc.string({ maxLength: 8 }), anything),
    n: fc.oneof(fc.integer(), anything),
    x: fc.oneof(fc.double(), anything),
    z: fc.double(),
    left: fc.oneof(fc.boolean(), anything),
    feet: fc.boolean(),
    count: fc.oneof(fc.integer(), anything),
  },
  { requiredKeys: [] },
);
const markLike = fc.record(
  {
    id: fc.oneof(fc.string({ maxLength: 6 }), anything),
    createdMs: fc.oneof(fc.integer(), anything),
    sent: fc.oneof(fc.boolean(), anything),
    gameId: fc.string({ maxLength: 4 }),
    trackKey: fc.string({ maxLength: 4 }),
    trackName: fc.oneof(fc.string({ maxLength: 4 }), anything),
    n: fc.integer(),
    feet: fc.boolean(),
    left: fc.boolean(),
    x: fc.double(),
    z: fc.double(),
    entryM: fc.oneof(fc.constant(null), fc.double()),
    estimatedM: fc.oneof(fc.constant(null), fc.double(), anything),
    alongM: fc.oneof(fc.constant(null), fc.double(), fc.constant(undefined)),
    corner: fc.oneof(fc.constant(null), fc.string({ maxLength: 3 }), anything),
  },
  { requiredKeys: [] },
);
const storedLike = fc.oneof(
  anything,
  fc.record(
    {
      community: fc.oneof(anything, fc.array(fc.oneof(communityLike, anything), { maxLength: 6 })),
      fetchedMs: fc.oneof(fc.double(), anything),
      mine: fc.oneof(anything, fc.array(fc.oneof(markLike, anything), { maxLength: 6 })),
    },
    { requiredKeys: [] },
  ),
);

// Well-formed marks over a small pool of ids, so the two copies share some.
const mark = (ids: readonly string[]) =>
  fc.record({ id: fc.constantFrom(...ids), createdMs: fc.integer({ min: 0, max: 100 }), sent: fc.boolean(), x: fc.integer({ min: 0, max: 50 }) }).map(
    ({ id, createdMs, sent, x }): OwnMark => ({
      id,
      createdMs,
      sent,
      x,
      gameId: "gt7",
      trackKey: "k",
      trackName: "T",
      n: 100,
      feet: false,
      left: true,
      z: 0,
      entryM: null,
      estimatedM: null,
      alongM: null,
      corner: null,
    }),
  );
const kIds = ["a", "b", "c", "d", "e", "f", "g", "h"];
const unique = (marks: OwnMark[]) => [...new Map(marks.map((entry) => [entry.id, entry])).values()];
const copy = fc
  .record({ mine: fc.array(mark(kIds), { maxLength: 8 }).map(unique), fetchedMs: fc.integer({ min: 0, max: 10 }) })
  .map((parts): StoredBoards => ({ community: [], ...parts }));

describe("online answer properties", () => {
  it.each(chunks(kRuns, 13201, 2_000))(
    "random statuses, bodies and headers give only the client's outcomes, never a throw (chunk $at)",
    async ({ options }) => {
      await fc.assert(
        fc.asyncProperty(fc.integer({ min: 0, max: 999 }), body, header, fc.boolean(), fc.integer({ min: 0, max: 300 }), async (status, text, length, redirected, cap) => {
          const capped = await readBodyCapped({ headers: { get: (name) => (name === "content-length" ? length : null) }, text: async () => text }, cap);
          if (capped !== null) expect(capped).toBe(text);
          if (new TextEncoder().encode(text).byteLength > cap) expect(capped).toBeNull();
          checkOutcome(readAnswer(status, capped, redirected), status, capped, redirected);
        }),
        options,
      );
      await yieldToRunner();
    },
    kChunkMs,
  );
});

describe("boards storage properties", () => {
  it.each(chunks(kRuns, 13202, 2_000))(
    "the store reader and the community filter keep only well-typed entries (chunk $at)",
    async ({ options }) => {
      fc.assert(
        fc.property(storedLike, fc.oneof(anything, fc.record({ boards: fc.array(fc.oneof(communityLike, anything), { maxLength: 6 }) })), (stored, answer) => {
          const read = readStoredBoards(JSON.stringify(stored) ?? "");
          expect(finite(read.fetchedMs) && read.fetchedMs >= 0).toBe(true);
          read.community.forEach(checkCommunity);
          read.mine.forEach(checkMark);
          expect(new Set(read.mine.map((entry) => entry.id)).size).toBe(read.mine.length);
          const list = readPublicList(answer);
          if (list !== null) list.forEach(checkCommunity);
          // What is written and read back is what was read.
          expect(readStoredBoards(JSON.stringify(read))).toEqual(read);
        }),
        options,
      );
      await yieldToRunner();
    },
    kChunkMs,
  );

  it.each(chunks(kRuns, 13203, 2_000))(
    "merging two copies loses no mark of either unless removed here or, having been seen, removed there (chunk $at)",
    async ({ options }) => {
      fc.assert(
        fc.property(copy, copy, fc.subarray(kIds), fc.subarray(kIds), (stored, own, removedList, syncedList) => {
          const removed = new Set(removedList);
          const synced = new Set(syncedList);
          const merged = mergeStoredCopies(stored, own, removed, synced);
          const ids = merged.mine.map((entry) => entry.id);
          expect(new Set(ids).size).toBe(ids.length);
          for (const id of ids) expect(removed.has(id)).toBe(false);
          for (const kept of stored.mine) if (!removed.has(kept.id)) expect(ids).toContain(kept.id);
          for (const kept of own.mine) if (!removed.has(kept.id) && !synced.has(kept.id)) expect(ids).toContain(kept.id);
          // Sent in either copy is sent.
          for (const entry of merged.mine) {
            const sent = [...stored.mine, ...own.mine].some((other) => other.id === entry.id && other.sent);
            expect(entry.sent).toBe(sent);
          }
          expect(merged.fetchedMs).toBe(Math.max(stored.fetchedMs, own.fetchedMs));
        }),
        options,
      );
      await yieldToRunner();
    },
    kChunkMs,
  );
});

// A full scan of every centre point: the distances along the line of the points nearest to
// (x, z) within 60 m (more than one at equal distances), which the windowed search must pick from.
function alongByScan(map: TrackMap, x: number, z: number): Set<number> {
  let along = 0;
  let nearest = new Set<number>();
  let bestSq = 3600;
  for (let at = 0; at < map.left.length; ++at) {
    const cx = ((map.left[at] as [number, number])[0] + (map.right[at] as [number, number])[0]) / 2;
    const cz = ((map.left[at] as [number, number])[1] + (map.right[at] as [number, number])[1]) / 2;
    if (at > 0) {
      const px = ((map.left[at - 1] as [number, number])[0] + (map.right[at - 1] as [number, number])[0]) / 2;
      const pz = ((map.left[at - 1] as [number, number])[1] + (map.right[at - 1] as [number, number])[1]) / 2;
      along += Math.hypot(cx - px, cz - pz);
    }
    const sq = (cx - x) ** 2 + (cz - z) ** 2;
    if (sq < bestSq) {
      bestSq = sq;
      nearest = new Set();
    }
    if (sq === bestSq) nearest.add(Math.round(along * 10) / 10);
  }
  return nearest;
}

const coordinate = fc.integer({ min: -400, max: 400 });
const edges = fc.array(fc.tuple(coordinate, coordinate, coordinate, coordinate), { minLength: 2, maxLength: 60 });
const estimatedBoard = fc.record({ x: coordinate, z: coordinate, corner: fc.constantFrom("c1", "c2", "c3", "c4") });

describe("boards geometry properties", () => {
  it.each(chunks(kRuns, 13204, 2_000))(
    "the windowed along-track search equals a full scan, and the merge hides exactly the corners a full scan finds (chunk $at)",
    async ({ options }) => {
      fc.assert(
        fc.property(
          edges,
          coordinate,
          coordinate,
          fc.array(estimatedBoard, { maxLength: 12 }),
          fc.array(fc.tuple(coordinate, coordinate), { maxLength: 8 }),
          (pairs, x, z, estimated, real) => {
            const map: TrackMap = {
              id: "t",
              key: "k",
              name: "",
              layout: "",
              quality: "",
              closed: false,
              left: pairs.map(([a, b]) => [a, b] as const),
              right: pairs.map(([, , c, d]) => [c, d] as const),
              walls: [],
              runoff: [],
              labels: [],
              boards: estimated.map(
                (entry): MapBoard => ({ n: 100, feet: false, x: entry.x, z: entry.z, left: true, source: "estimated", corner: entry.corner, entryM: 0, reference: "" }),
              ),
              marks: [],
              markSize: 1.5,
              surfaceLaps: 0,
            };
            const found = alongTrackM(map, x, z);
            const scanned = alongByScan(map, x, z);
            if (found === null) expect(scanned.size).toBe(0);
            else expect(scanned.has(found)).toBe(true);
            const community: CommunityBoard[] = real.map(([bx, bz]) => ({ trackKey: "k", n: 50, x: bx, z: bz, left: true, feet: false, count: 1 }));
            const hidden = new Set<string>();
            let ambiguous = false;
            for (const board of community) {
              let bestSq = 160 * 160;
              let corners = new Set<string>();
              for (const entry of map.boards) {
                const sq = (entry.x - board.x) ** 2 + (entry.z - board.z) ** 2;
                if (sq < bestSq) {
                  bestSq = sq;
                  corners = new Set();
                }
                if (sq === bestSq) corners.add(entry.corner);
              }
              if (corners.size > 1) ambiguous = true;
              for (const corner of corners) hidden.add(corner);
            }
            // Boards of two corners at the same distance: either corner may be the one replaced.
            if (ambiguous) return;
            const shown = mergeForDisplay(map, community, []).filter((board) => board.source === "estimated");
            expect(shown.length).toBe(map.boards.filter((board) => !hidden.has(board.corner)).length);
            for (const board of shown) expect(hidden.has(board.corner)).toBe(false);
          },
        ),
        options,
      );
      await yieldToRunner();
    },
    kChunkMs,
  );
});
