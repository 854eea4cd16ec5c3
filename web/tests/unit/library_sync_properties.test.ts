// Properties of the collector library sync: any pages a collector answers (odd items, odd
// totals, pages of any length, failing exports) give a pass that either ends with its failure
// text or with copied ≤ scanned ≤ 1,000 and total ≤ 1,000, asks at most ten pages, and copies
// only completed own sessions; a second unforced pass over the same pages copies nothing (when
// no session is listed twice).
import fc from "fast-check";
import { describe, expect, it } from "vitest";

import { CopyMemory } from "../../src/remote/sync/copy_memory";
import { isEligible, readSyncItem } from "../../src/remote/sync/items";
import { PassFailure, runPass } from "../../src/remote/sync/pass";
import { chunks, kRuns, yieldToRunner } from "../support/fc_runs";

const kChunkMs = 120_000;

const item = fc.oneof(
  fc.record(
    {
      id: fc.oneof(fc.constantFrom("a", "b", "c", "d", ""), fc.string({ maxLength: 3 }), fc.integer()),
      source: fc.oneof(fc.constant("live"), fc.string({ maxLength: 4 })),
      driver: fc.oneof(fc.constant(undefined), fc.constant(null), fc.constant(""), fc.string({ maxLength: 3 })),
      laps: fc.oneof(fc.integer({ min: -1, max: 5 }), fc.double(), fc.string()),
      status: fc.constantFrom("open", "closed", "interrupted", "other", 3),
      endedMs: fc.oneof(fc.constant(undefined), fc.double()),
      trackName: fc.oneof(fc.string({ maxLength: 2 }), fc.anything()),
    },
    { requiredKeys: [] },
  ),
  fc.anything(),
);
const page = fc.oneof(
  fc.record({ items: fc.array(item, { maxLength: 130 }), total: fc.oneof(fc.integer({ min: -5, max: 2_000 }), fc.double()) }),
  fc.record({ items: fc.anything(), total: fc.anything() }),
  fc.anything(),
);

describe("library sync properties", () => {
  it.each(chunks(kRuns, 13801, 500))(
    "any collector pages give copied ≤ scanned ≤ 1,000, only eligible sessions copied (chunk $at)",
    async ({ options }) => {
      await fc.assert(
        fc.asyncProperty(fc.array(page, { maxLength: 13 }), fc.boolean(), fc.boolean(), async (pages, force, failExport) => {
          const source = { id: "c", generation: "1" };
          const exported: unknown[] = [];
          let queries = 0;
          const call = async (method: string, params?: Record<string, unknown>): Promise<unknown> => {
            if (method === "remote_sync_source") return source;
            if (method === "query_sessions") {
              queries += 1;
              return pages[Math.floor(Number(params?.offset) / 100)];
            }
            if (method === "export_session") {
              exported.push(params?.sessionId);
              return failExport && exported.length === 2 ? 5 : "{}";
            }
            return null;
          };
          const memory = new CopyMemory();
          const world = { call, valid: () => true, progress: () => undefined };
          let counts: Awaited<ReturnType<typeof runPass>> | undefined;
          try {
            counts = await runPass(world, source, "?", force, memory);
          } catch (failure) {
            expect(failure).toBeInstanceOf(PassFailure);
          }
          expect(queries).toBeLessThanOrEqual(10);
          if (counts) {
            expect(counts.copied).toBeLessThanOrEqual(counts.scanned);
            expect(counts.scanned).toBeLessThanOrEqual(1000);
            expect(counts.total).toBeLessThanOrEqual(1000);
            expect(counts.copied).toBe(exported.length);
            const eligibleIds = pages
              .flatMap((p) => (p !== null && typeof p === "object" && Array.isArray((p as { items?: unknown }).items) ? (p as { items: unknown[] }).items : []))
              .map(readSyncItem)
              .filter(isEligible)
              .map((i) => i.id);
            const eligible = new Set(eligibleIds);
            for (const id of exported) expect(eligible.has(id as string)).toBe(true);
            // A session listed twice with two fingerprints is copied again each pass: the memory
            // holds the last one only.
            if (!failExport && eligible.size === eligibleIds.length) {
              exported.length = 0;
              const again = await runPass(world, source, "?", false, memory);
              expect(again.copied).toBe(0);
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
