// Property tests of the track map reader and drawing: mutated answers never make the reader
// throw, whatever it accepts has edges of equal length of finite pairs and kerb runs of flagged
// points, and drawing an accepted map never throws (a tenth of the runs). VARNELL_FC_RUNS sets the number of runs, VARNELL_FC_SEED the seed.
import { readFileSync } from "node:fs";

import fc from "fast-check";
import { describe, expect, it } from "vitest";

import { drawBoards } from "../../src/trackmap/boards";
import { mapColorsFrom } from "../../src/trackmap/colors";
import { kerbRuns, computeKerbFlags } from "../../src/trackmap/kerbs";
import { readTrackMap } from "../../src/trackmap/map";
import { roadOutlinePath } from "../../src/trackmap/outline";
import { requestPath } from "../../src/trackmap/request";
import { drawTrackSurface } from "../../src/trackmap/surface";
import { RecordingContext, recordingSurface } from "../support/fake_canvas";
import { chunks, kRuns, yieldToRunner } from "../support/fc_runs";

const kSeed = Number(process.env.VARNELL_FC_SEED ?? 20_261_217);
const kTimeoutMs = 600_000;
// A run copies and reads a whole fixture map: about 12 ms on a loaded machine.
const kChunkRuns = 500;
const oval = JSON.parse(readFileSync(new URL("../fixtures/trackmap/oval.json", import.meta.url), "utf8")) as Record<string, unknown>;
const colors = mapColorsFrom(() => "");
const kKeys = ["left", "right", "walls", "runoff", "labels", "boards", "marks", "markSize", "closed"];

const oddValue = fc.oneof(
  fc.jsonValue({ maxDepth: 3 }),
  fc.constantFrom(null, [], [[0, 0]], [[1e308, -1e308]], [[0, 0, 2]], 0, -1, Number.NaN, "x", { n: 1 }),
  fc.array(fc.tuple(fc.double(), fc.double(), fc.constantFrom(2, 4, 8, 16, 3)), { maxLength: 40 }),
);

const mutation = fc.array(fc.record({ key: fc.constantFrom(...kKeys), value: oddValue, entry: fc.nat(200) }), { maxLength: 4 });

function mutate(edits: { key: string; value: unknown; entry: number }[]): unknown {
  const copy = structuredClone(oval);
  for (const edit of edits) {
    const list = copy[edit.key];
    if (Array.isArray(list) && list.length > 0 && edit.entry % 2 === 0) list[edit.entry % list.length] = edit.value;
    else copy[edit.key] = edit.value;
  }
  return copy;
}

describe("track map reader properties", () => {
  it(
    "accepts only equal edges of finite pairs",
    async () => {
      for (const { options } of chunks(kRuns, kSeed, kChunkRuns)) {
        fc.assert(
          fc.property(mutation, (edits) => {
            const map = readTrackMap(mutate(edits));
            if (!map) return;
            expect(map.left.length).toBe(map.right.length);
            for (const p of [...map.left, ...map.right]) expect(Number.isFinite(p[0]) && Number.isFinite(p[1])).toBe(true);
            expect(map.markSize).toBeGreaterThan(0);
            const flags = computeKerbFlags(map);
            for (const run of kerbRuns(flags.left, map.closed)) for (const at of run) expect(flags.left[at]).toBe(1);
          }),
          options,
        );
        await yieldToRunner();
      }
    },
    kTimeoutMs,
  );

  // Drawing renders every surface tile of the map, so it runs a tenth as often.
  it(
    "draws whatever it accepts",
    async () => {
      for (const { options } of chunks(Math.ceil(kRuns / 10), kSeed + 3, kChunkRuns)) {
        fc.assert(
          fc.property(mutation, fc.double({ min: 0.01, max: 20, noNaN: true }), (edits, scale) => {
            const map = readTrackMap(mutate(edits));
            if (!map) return;
            const project = (x: number, z: number) => [x * scale, z * scale] as const;
            const context = new RecordingContext();
            drawTrackSurface(context as never, map, project, scale, colors, { labels: true, minWidthPx: 3, makeSurface: recordingSurface([]) });
            drawBoards(context as never, map.boards, project, scale);
            roadOutlinePath(map, project);
          }),
          options,
        );
        await yieldToRunner();
      }
    },
    kTimeoutMs,
  );

  it(
    "sends at most 400 finite points, in path order",
    async () => {
      for (const { options } of chunks(Math.ceil(kRuns / 4), kSeed + 7)) {
        fc.assert(
          fc.property(fc.array(fc.tuple(fc.double(), fc.double()), { maxLength: 1200 }), (path) => {
            const sent = requestPath(path);
            const finite = path.filter((p) => Number.isFinite(p[0]) && Number.isFinite(p[1]));
            if (finite.length < 10) {
              expect(sent).toBeNull();
              return;
            }
            expect(sent?.length).toBe(Math.min(400, finite.length));
            expect(sent?.[0]).toEqual(finite[0]);
          }),
          options,
        );
        await yieldToRunner();
      }
    },
    kTimeoutMs,
  );
});
