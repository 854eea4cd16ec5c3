// Property tests of what the viewer computes from stored documents and live values: value
// formatting never throws and always gives a text, and the other orientation of any readable
// document keeps every node inside the swapped canvas. VARNELL_FC_RUNS sets the number of runs
// (20,000 by default), VARNELL_FC_SEED the seed.
import fc from "fast-check";
import { describe, expect, it } from "vitest";

import { parseDashboard } from "../../src/dashboard/document";
import { defaultScreenNames } from "../../src/dashboard/templates";
import { registry } from "../../src/registry";
import { enumTranslator } from "../../src/viewer/enum_text";
import { formatChannelValue, type ValueOptions } from "../../src/viewer/format";
import { rotatedDocument } from "../../src/viewer/rotated";
import { resolveValueOptions } from "../../src/viewer/style";
import { chunks, kRuns, yieldToRunner } from "../support/fc_runs";

const kSeed = Number(process.env.VARNELL_FC_SEED ?? 20_261_219);
const kTimeoutMs = 600_000;

const value = fc.oneof(fc.double(), fc.constantFrom(Number.NaN, Infinity, -Infinity, -0, 0, 0.5, 1e308, -1e308), fc.integer({ min: -10, max: 300 }));
const options = fc
  .jsonValue({ maxDepth: 1 })
  .map((own): ValueOptions => resolveValueOptions({ value: typeof own === "object" && own !== null && !Array.isArray(own) ? own : {} } as never));

describe("viewer properties", () => {
  it(
    "formats every channel's any value to a text",
    async () => {
      const channels = fc.constantFrom(...registry.channels, undefined);
      const languages = fc.constantFrom("en", "pt-BR");
      const games = fc.constantFrom(...registry.games.map((game) => game.id));
      for (const { options: run } of chunks(kRuns, kSeed)) {
        fc.assert(
          fc.property(channels, value, options, languages, games, fc.option(fc.string()), (channel, raw, own, lang, game, text) => {
            const formatted = formatChannelValue(channel, raw, own, {
              units: { speed: "mph", temperature: "f", pressure: "bar" },
              lang,
              translate: enumTranslator(lang),
              source: { readId: () => raw, text: () => text ?? undefined },
              game,
            });
            expect(typeof formatted.text).toBe("string");
            expect(typeof formatted.unit).toBe("string");
            expect(formatted.text).not.toBe("");
          }),
          run,
        );
        await yieldToRunner();
      }
    },
    kTimeoutMs,
  );

  it(
    "keeps every node of a rotated document inside the swapped canvas",
    async () => {
      const rect = fc.record({
        x: fc.integer({ min: -500, max: 4000 }),
        y: fc.integer({ min: -500, max: 4000 }),
        width: fc.integer({ min: 0, max: 5000 }),
        height: fc.integer({ min: 0, max: 5000 }),
      });
      const nodes = fc.array(
        fc.record({
          id: fc.constantFrom("a", "b", "c", "d", "e", "f", "g"),
          type: fc.constantFrom("speed.number", "group", "deco.text", "xyz"),
          parentId: fc.constantFrom(null, "a", "b", "g"),
          zIndex: fc.integer({ min: -3, max: 3 }),
          rect,
        }),
        { maxLength: 12 },
      );
      const alt = fc.dictionary(fc.constantFrom("a", "b", "c"), rect, { maxKeys: 3 });
      const canvas = fc.record({ width: fc.integer({ min: 200, max: 4000 }), height: fc.integer({ min: 200, max: 4000 }) });
      const names = defaultScreenNames("en");
      for (const { options: run } of chunks(Math.ceil(kRuns / 4), kSeed + 1)) {
        fc.assert(
          fc.property(nodes, alt, canvas, (list, altRects, size) => {
            const stored = {
              schemaVersion: 1,
              canvas: size,
              screens: [{ id: "s", name: "S", nodes: list.map(({ rect: own, ...node }) => ({ ...node, ...own })), alt: altRects }],
            };
            const parsed = parseDashboard(JSON.stringify(stored), names);
            if (!parsed.ok) return;
            const rotated = rotatedDocument(parsed.value);
            expect(rotated.canvas).toEqual({ width: parsed.value.canvas.height, height: parsed.value.canvas.width });
            for (const screen of rotated.screens) {
              expect(screen.nodes.length).toBe(parsed.value.screens.find((own) => own.id === screen.id)?.nodes.length);
              for (const node of screen.nodes) {
                expect(node.x).toBeGreaterThanOrEqual(0);
                expect(node.y).toBeGreaterThanOrEqual(0);
                expect(node.x + node.width).toBeLessThanOrEqual(rotated.canvas.width);
                expect(node.y + node.height).toBeLessThanOrEqual(rotated.canvas.height);
              }
            }
          }),
          run,
        );
        await yieldToRunner();
      }
    },
    kTimeoutMs,
  );
});
