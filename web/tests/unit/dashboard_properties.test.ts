// Property tests of the dashboard readers: mutated fixture documents, screen files and clipboard
// texts never make them throw or loop, every result keeps the document's invariants, and a
// written result reads back as the same document. A fixed seed makes a failure repeatable;
// VARNELL_FC_RUNS sets the number of runs (20,000 by default), VARNELL_FC_SEED the seed.
import fc from "fast-check";
import { describe, expect, it } from "vitest";

import { normalizeDocument, parseDashboard, parseScreenFile, screenFileText } from "../../src/dashboard/document";
import { defaultScreenNames } from "../../src/dashboard/templates";
import { anyText, checkDocument, checkScreen, mutated } from "../support/dashboard_mutations";
import { chunks, kRuns, yieldToRunner } from "../support/fc_runs";

const kSeed = Number(process.env.VARNELL_FC_SEED ?? 20_261_218);
const kTimeoutMs = 600_000;

const names = defaultScreenNames("en");

describe("dashboard readers on mutated input", () => {
  for (const { at, options } of chunks(kRuns, kSeed))
    it(
      `documents: invariants and a stable second reading (chunk ${at})`,
      async () => {
        await yieldToRunner();
        fc.assert(
          fc.property(anyText, (text) => {
            const result = parseDashboard(text, names);
            if (!result.ok) {
              expect(["not JSON", "not an object", "schema", "created by a newer version"]).toContain(result.error);
              return;
            }
            checkDocument(result.value);
            const written = JSON.stringify(result.value);
            const again = parseDashboard(written, names);
            expect(again.ok && JSON.stringify(again.value)).toBe(written);
            expect(JSON.stringify(normalizeDocument(result.value))).toBe(written);
          }),
          options,
        );
      },
      kTimeoutMs,
    );

  for (const { at, options } of chunks(kRuns, kSeed))
    it(
      `screen files and clipboard texts: invariants and a stable second reading (chunk ${at})`,
      async () => {
        await yieldToRunner();
        fc.assert(
          fc.property(anyText, (text) => {
            const result = parseScreenFile(text);
            if (!result.ok) {
              expect(["not JSON", "not a screen file"]).toContain(result.error);
              return;
            }
            checkScreen(result.value.screen, undefined);
            const written = screenFileText(result.value.screen, result.value.canvas);
            const again = parseScreenFile(written);
            expect(again.ok && screenFileText(again.value.screen, again.value.canvas)).toBe(written);
          }),
          options,
        );
      },
      kTimeoutMs,
    );
});

describe("the mutations reach the readers", () => {
  it("a good share of mutated documents still reads, some with loops and duplicates cut", () => {
    const samples = fc.sample(mutated, { numRuns: 500, seed: kSeed });
    const read = samples.map((text) => parseDashboard(text, names)).filter((result) => result.ok);
    expect(read.length).toBeGreaterThan(150);
    const screens = samples.map((text) => parseScreenFile(text)).filter((result) => result.ok);
    expect(screens.length).toBeGreaterThan(50);
  });
});
