// The backup warning translation on random texts and paths, and the access key's spread.
import fc from "fast-check";
import { describe, expect, it } from "vitest";

import { backupWarnings } from "../../src/app/backup_warnings";
import { newAccessKey } from "../../src/pages/settings/overlay_addresses";
import { chunks, kRuns, yieldToRunner } from "../support/fc_runs";

// The run helper adds VARNELL_FC_SEED to it.
const kSeed = 110;
const kChunkMs = 120_000;

const anyText = fc.oneof(fc.string({ maxLength: 300 }), fc.string({ unit: "binary", maxLength: 300 }), fc.constantFrom("", ".", "{path}", "{detail}", "Kept the local asset at "));
// Paths as a backup file may hold them: any text, braces and the forms' own words included.
const anyPath = fc.oneof(anyText, fc.constantFrom("/x/y", "C:\\Users\\a b\\{path}.json", " could not be replaced; retry the restore to finish it: "));

const kForms: ((path: string, detail: string) => string)[] = [
  (path) => `Kept local configuration file ${path}.`,
  (path) => `Kept the local asset at ${path}.`,
  (path) => `Created a local safety backup before replacing settings: ${path}.`,
  (path, detail) => `Database data was merged, but ${path} could not be replaced; retry the restore to finish it: ${detail}`,
];

const kPrefixes = ["Kept local configuration file ", "Kept the local asset at ", "Created a local safety backup before replacing settings: ", "Database data was merged, but "];
const kAddress = "Settings can contain local connection addresses.";
const known = (text: string) => text === kAddress || kPrefixes.some((prefix) => text.startsWith(prefix));
const languages = fc.constantFrom("en" as const, "pt-BR" as const);
const formed = fc
  .tuple(fc.nat(kForms.length - 1), anyPath, anyText)
  .map(([form, path, detail]) => ({ text: (kForms[form] as (p: string, d: string) => string)(path, detail), path }));

describe("the backup warning translation, property-tested", () => {
  for (const { at, options } of chunks(kRuns, kSeed))
    it(
      `never throws, keeps unknown texts as they come and keeps every path (chunk ${at})`,
      async () => {
        fc.assert(
          fc.property(
            fc.array(
              fc.oneof(
                anyText,
                formed.map((entry) => entry.text),
              ),
              { maxLength: 8 },
            ),
            languages,
            fc.boolean(),
            (list, lang, shown) => {
              const out = backupWarnings(list, lang, shown);
              expect(out.length).toBeLessThanOrEqual(list.length);
              for (const text of list) if (!known(text)) expect(out).toContain(text);
            },
          ),
          options,
        );
        fc.assert(
          fc.property(formed, languages, ({ text, path }, lang) => {
            const [out] = backupWarnings([text], lang, false);
            expect(out).toContain(path);
          }),
          options,
        );
        await yieldToRunner();
      },
      kChunkMs,
    );
});

describe("the access key maker", () => {
  it("spreads 100,000 keys evenly: every character within 5 % of the mean, every key 24 letters and digits", () => {
    const counts = new Map<string, number>();
    for (let at = 0; at < 100_000; ++at) {
      const key = newAccessKey();
      expect(key.length).toBe(24);
      for (const c of key) counts.set(c, (counts.get(c) ?? 0) + 1);
    }
    expect([...counts.keys()].sort().join("")).toBe("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const mean = (100_000 * 24) / 62;
    for (const [c, n] of counts) expect(Math.abs(n - mean) / mean, c).toBeLessThan(0.05);
  }, 60_000);
});
