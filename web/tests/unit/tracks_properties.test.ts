// Property tests of what the dataset update takes from outside: random bodies (huge, deep,
// wrong types, not objects, cut CSV) through the capped reader and the bundle reducer, random
// dataset paths through the filter and random track names through the export name rule.
import fc from "fast-check";
import { describe, expect, it } from "vitest";

import { keepDatasetPath, newBudget, readCapped, reduceTrackFile } from "../../src/pages/tracks/datasets";
import { trackFileName } from "../../src/pages/tracks/learned";
import { chunks, kRuns, yieldToRunner } from "../support/fc_runs";

const kChunkMs = 120_000;

const kBundleKeys = {
  top: ["corners", "edges", "meta", "sections"],
  meta: ["updated_at"],
  edges: ["hx", "hz", "kind", "side", "x", "z"],
  corners: ["apex", "name"],
  sections: ["end", "name", "start"],
};

const leaf = fc.oneof(fc.constant(null), fc.boolean(), fc.double(), fc.string({ maxLength: 260 }), fc.integer());
const anything = fc.letrec((tie) => ({
  value: fc.oneof(
    { depthSize: "small", withCrossShrink: true },
    leaf,
    fc.array(tie("value"), { maxLength: 4 }),
    fc.dictionary(fc.constantFrom("x", "z", "hx", "hz", "side", "kind", "name", "apex", "start", "end", "meta", "updated_at", "edges", "__proto__", "other"), tie("value"), {
      maxKeys: 5,
    }),
  ),
})).value;
const entry = fc.dictionary(fc.constantFrom(...kBundleKeys.edges, ...kBundleKeys.corners, ...kBundleKeys.sections, "evil", "constructor"), anything, { maxKeys: 8 });
const trackFile = fc.oneof(
  anything,
  fc.record(
    {
      meta: anything,
      edges: fc.oneof(anything, fc.array(fc.oneof(entry, anything), { maxLength: 6 })),
      corners: fc.oneof(anything, fc.array(entry, { maxLength: 4 })),
      sections: fc.oneof(anything, fc.array(entry, { maxLength: 4 })),
      extra: anything,
    },
    { requiredKeys: [] },
  ),
);

function deep(depth: number): string {
  return "[".repeat(depth) + "]".repeat(depth);
}

function onlyAllowed(record: Record<string, unknown>, keys: readonly string[]) {
  for (const key of Object.keys(record)) expect(keys).toContain(key);
}

function checkPlain(value: unknown) {
  if (typeof value === "number") expect(Number.isFinite(value)).toBe(true);
  else {
    expect(typeof value).toBe("string");
    expect((value as string).length).toBeLessThanOrEqual(200);
  }
}

describe("dataset update properties", () => {
  it.each(chunks(kRuns, 1121, 2_000))(
    "the reducer never throws and keeps no field outside the bundle (chunk $at)",
    async ({ options }) => {
      fc.assert(
        fc.property(trackFile, (file) => {
          const bundle = reduceTrackFile(file);
          if (bundle === null) {
            expect(typeof file !== "object" || file === null || Array.isArray(file)).toBe(true);
            return;
          }
          onlyAllowed(bundle as unknown as Record<string, unknown>, kBundleKeys.top);
          onlyAllowed(bundle.meta, kBundleKeys.meta);
          checkPlain(bundle.meta.updated_at);
          for (const [list, keys] of [
            [bundle.edges, kBundleKeys.edges],
            [bundle.corners, kBundleKeys.corners],
            [bundle.sections, kBundleKeys.sections],
          ] as const) {
            expect(Array.isArray(list)).toBe(true);
            for (const kept of list) {
              onlyAllowed(kept, keys);
              Object.values(kept).forEach(checkPlain);
            }
          }
        }),
        options,
      );
      await yieldToRunner();
    },
    kChunkMs,
  );

  it.each(chunks(kRuns, 1122, 500))(
    "the capped reader answers text under the cap or an HTTP error, whatever the body (chunk $at)",
    async ({ options }) => {
      const body = fc.oneof(
        fc.string({ maxLength: 300 }),
        fc.integer({ min: 0, max: 40 }).map(deep),
        fc.json({ maxDepth: 4 }).map((text) => text.slice(0, Math.max(0, text.length - 3))),
        fc.array(fc.string({ maxLength: 20 }), { maxLength: 30 }).map((cells) => cells.join(",").slice(0, 90)),
        fc.uint8Array({ maxLength: 400 }),
      );
      await fc.assert(
        fc.asyncProperty(body, fc.integer({ min: 0, max: 256 }), fc.integer({ min: 0, max: 512 }), async (content, cap, left) => {
          const bytes = typeof content === "string" ? new TextEncoder().encode(content) : content;
          const budget = { left };
          try {
            const text = await readCapped(new Response(bytes), cap, budget);
            expect(bytes.byteLength).toBeLessThanOrEqual(Math.min(cap, left));
            expect(typeof text).toBe("string");
            let parsed: unknown = null;
            try {
              parsed = JSON.parse(text);
            } catch {
              parsed = null;
            }
            reduceTrackFile(parsed);
          } catch (error) {
            expect(String((error as Error).message)).toBe("HTTP 413");
            expect(bytes.byteLength).toBeGreaterThan(Math.min(cap, left));
          }
        }),
        options,
      );
      expect(newBudget().left).toBe(64 * 1024 * 1024);
      await yieldToRunner();
    },
    kChunkMs,
  );

  it.each(chunks(kRuns, 1123, 5_000))(
    "a kept path never climbs out of tracks/, and every file name is letters, digits, _ and - before the suffix (chunk $at)",
    async ({ options }) => {
      const pathText = fc.oneof(
        fc.string({ maxLength: 40 }),
        fc.string({ unit: fc.constantFrom("t", "r", "a", "c", "k", "s", "/", ".", "j", "o", "n", "_", "-", "é", "\\", "%", "\0"), maxLength: 30 }).map((tail) => `tracks/${tail}`),
      );
      fc.assert(
        fc.property(pathText, fc.string({ unit: "binary", maxLength: 60 }), (path, name) => {
          if (keepDatasetPath(path)) {
            expect(path.startsWith("tracks/")).toBe(true);
            expect(path.slice("tracks/".length)).not.toContain("/");
            expect(path).toMatch(/^tracks\/[A-Za-z0-9_.-]+\.json$/);
          }
          const file = trackFileName(name);
          expect(file.endsWith(".varnelltrack.json")).toBe(true);
          expect(file.slice(0, -".varnelltrack.json".length)).toMatch(/^[A-Za-z0-9_-]*$/);
          // Every character of the name is kept or stands in one "_" with its run.
          expect(file.length - ".varnelltrack.json".length).toBeLessThanOrEqual(name.length);
        }),
        options,
      );
      await yieldToRunner();
    },
    kChunkMs,
  );
});
