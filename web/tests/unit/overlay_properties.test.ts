// Property tests of the overlay's outside input: any address through the target choice and any
// stored document text through widget mode.
import fc from "fast-check";
import { describe, expect, it } from "vitest";

import { parseDashboard } from "../../src/dashboard/document";
import { defaultScreenNames } from "../../src/dashboard/templates";
import { widgetCrop } from "../../src/pages/overlay/crop";
import { overlayTarget } from "../../src/pages/overlay/target";
import { anyText } from "../support/dashboard_mutations";
import { chunks, kRuns, yieldToRunner } from "../support/fc_runs";

const kSeed = 1_031_150;
// A chunk takes about a second on a quiet machine; under a load of 30 one took over 6 s.
const kTimeoutMs = 120_000;
const names = defaultScreenNames("en");

const queryPart = fc.oneof(fc.constantFrom("overlay", "screen", "widget", "phone", "key"), fc.string({ maxLength: 6 }));
const query = fc
  .array(fc.tuple(queryPart, fc.oneof(fc.string({ maxLength: 8 }), fc.integer({ min: -10, max: 10 }).map(String), fc.string({ minLength: 190, maxLength: 260 }))), { maxLength: 6 })
  .map((pairs) => `?${pairs.map(([name, value]) => `${encodeURIComponent(name)}=${encodeURIComponent(value)}`).join("&")}`);
const anyQuery = fc.oneof(query, fc.string({ maxLength: 80 }));
const settings = fc.record({
  lastScreen: fc.oneof(fc.integer({ min: -20, max: 20 }), fc.double()),
  overlay: fc.record({ bgOpacity: fc.double(), gameOpacity: fc.double() }),
});

describe("the overlay's outside input", () => {
  for (const { at, options } of chunks(kRuns, kSeed))
    it(
      `any address and settings choose a position 0..5 and a scale 0..1 (chunk ${at})`,
      async () => {
        fc.assert(
          fc.property(anyQuery, fc.anything(), settings, (search, marker, stored) => {
            const target = overlayTarget(search, marker, stored);
            expect(Number.isInteger(target.position) && target.position >= 0 && target.position <= 5).toBe(true);
            expect(target.bgScale >= 0 && target.bgScale <= 1).toBe(true);
            if (target.widget !== undefined) expect(target.widget.length).toBeLessThanOrEqual(200);
          }),
          options,
        );
        await yieldToRunner();
      },
      kTimeoutMs,
    );

  for (const { at, options } of chunks(kRuns, kSeed + 1, 2_000))
    it(
      `any stored text through widget mode draws nothing or a canvas of at least 1 × 1 (chunk ${at})`,
      async () => {
        fc.assert(
          fc.property(anyText, fc.integer({ min: -2, max: 7 }), fc.nat(), (text, position, pick) => {
            const read = parseDashboard(text, names);
            if (!read.ok) return;
            const ids = read.value.screens.flatMap((screen) => screen.nodes.map((node) => node.id));
            const id = ids.length > 0 ? (ids[pick % ids.length] as string) : "missing";
            const drawn = widgetCrop(read.value, position, id);
            if (!drawn) return;
            expect(drawn.canvas.width).toBeGreaterThanOrEqual(1);
            expect(drawn.canvas.height).toBeGreaterThanOrEqual(1);
            expect(drawn.screen.nodes.some((node) => node.id === id)).toBe(true);
            expect(drawn.position >= 0 && drawn.position <= 5).toBe(true);
          }),
          options,
        );
        await yieldToRunner();
      },
      kTimeoutMs,
    );
});
