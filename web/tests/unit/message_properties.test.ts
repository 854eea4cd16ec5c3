// Property tests of the placeholder filling, which inserts outside values (names of drivers,
// tracks and cars, error details) into the stored texts, and of the reader of values given
// on the command line.
import fc from "fast-check";
import { describe, expect, it } from "vitest";

import { fillPlaceholders, readMessageValues, tables, translate } from "../../src/i18n";

const kRuns = Number(process.env.VARNELL_FC_RUNS ?? 20_000);
const kSeed = Number(process.env.VARNELL_FC_SEED ?? 20_261_217);
const options = { numRuns: kRuns, seed: kSeed };
const kTimeoutMs = 300_000;

// Names from a small pool, so a value holding another value's placeholder is common.
const name = fc.oneof(fc.constantFrom("n", "game", "name", "a1"), fc.stringMatching(/^[A-Za-z0-9]{1,4}$/));
// Literal text that holds braces but never forms a placeholder: "{" is never followed by a
// name and "}".
const literal = fc
  .array(fc.oneof(fc.string({ maxLength: 6 }), fc.constantFrom("{", "}", "{}", "{ }", "{-}", "}{")), { maxLength: 4 })
  .map((parts) => parts.join(""))
  .filter((text) => !/\{[A-Za-z0-9]+\}/.test(text) && !/\{$/.test(text));
const anyValue = fc.oneof(
  fc.string(),
  fc.constantFrom("{game}", "{n}", "{name}", "{{n}}", "$&", "$1", "$$"),
  fc.tuple(fc.string({ maxLength: 3 }), name).map(([text, n]) => `${text}{${n}}`),
  fc.integer(),
  fc.double(),
  fc.boolean(),
  fc.constant(null),
);

describe("placeholder filling, property-tested", () => {
  it(
    "equals the text built piece by piece: every value inserted once, never scanned again",
    () => {
      fc.assert(
        fc.property(fc.array(fc.tuple(literal, name), { maxLength: 6 }), literal, fc.dictionary(name, anyValue, { maxKeys: 6 }), (pieces, tail, values) => {
          // A literal ending in "{" would join the next placeholder's brace; keep them apart.
          const text = pieces.map(([lit, n]) => `${lit}{${n}}`).join("") + tail;
          const expected = pieces.map(([lit, n]) => lit + (Object.prototype.hasOwnProperty.call(values, n) ? String(values[n]) : `{${n}}`)).join("") + tail;
          expect(fillPlaceholders(text, values)).toBe(expected);
        }),
        options,
      );
    },
    kTimeoutMs,
  );

  it(
    "never throws and leaves a text without placeholders unchanged",
    () => {
      fc.assert(
        fc.property(fc.string(), fc.dictionary(fc.string(), anyValue), (text, values) => {
          const out = fillPlaceholders(text, values);
          expect(typeof out).toBe("string");
          if (!/\{[A-Za-z0-9]+\}/.test(text)) expect(out).toBe(text);
        }),
        options,
      );
    },
    kTimeoutMs,
  );

  it(
    "fills every stored text with any outside value and keeps the value whole",
    () => {
      const keys = Object.keys(tables.en);
      fc.assert(
        fc.property(fc.constantFrom(...keys), fc.constantFrom("en", "pt-BR" as const), fc.string(), (key, lang, value) => {
          const text = tables[lang][key] as string;
          const names = [...text.matchAll(/\{([A-Za-z0-9]+)\}/g)].map((match) => match[1] as string);
          const values = Object.fromEntries(names.map((n) => [n, value]));
          const out = translate(lang, key, values);
          expect(out).toBe(text.replace(/\{([A-Za-z0-9]+)\}/g, () => value));
        }),
        { ...options, numRuns: Math.min(kRuns, 5_000) },
      );
    },
    kTimeoutMs,
  );

  it(
    "reads any command-line text into flat values or refuses it with an error",
    () => {
      fc.assert(
        fc.property(fc.oneof(fc.string(), fc.json()), (text) => {
          try {
            const values = readMessageValues(text);
            for (const value of Object.values(values)) expect(value === null || typeof value !== "object").toBe(true);
          } catch (error) {
            expect(error).toBeInstanceOf(Error);
          }
        }),
        options,
      );
    },
    kTimeoutMs,
  );
});
