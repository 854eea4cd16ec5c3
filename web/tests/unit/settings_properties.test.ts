// Property tests of the problem-report address builder (outside texts: error messages, page
// names, a configured host) and of the address field's reader.
import fc from "fast-check";
import { describe, expect, it } from "vitest";

import { cleanText } from "../../src/app/incident";
import { reportAddress } from "../../src/app/problem_report";
import { ipv4Address } from "../../src/pages/settings/fields";
import { chunks, kRuns, yieldToRunner } from "../support/fc_runs";

const kSeed = Number(process.env.VARNELL_FC_SEED ?? 20_261_227);
const options = { numRuns: kRuns, seed: kSeed };
const kTimeoutMs = 300_000;
// A report run builds and parses texts of up to 900 characters: smaller chunks, each well
// inside its time-out on a loaded machine.
const kReportChunk = 2_000;

const anyText = fc.oneof(fc.string({ maxLength: 900 }), fc.string({ unit: "binary", maxLength: 900 }), fc.constantFrom("\n", "\u0000x", " a ", "#", "&=?", "%zz"));
// biome-ignore lint/suspicious/noControlCharactersInRegex: control characters are what must not appear
const kControl = /[\u0000-\u001f\u007f-\u009f]/;

describe("the problem-report address, property-tested", () => {
  for (const { at, options: chunk } of chunks(kRuns, kSeed, kReportChunk))
    it(
      `parses back to the same cleaned and cut fields, with no control characters (chunk ${at})`,
      async () => {
        fc.assert(
          fc.property(
            fc.record({
              language: fc.constantFrom("en", "pt-BR", "fr"),
              game: fc.oneof(fc.constantFrom("gt7", "f1", "fh", "ac"), fc.string({ maxLength: 8 })),
              gameName: anyText,
              version: anyText,
              platform: fc.oneof(fc.constantFrom("windows", "linux", "ios"), anyText),
              screen: anyText,
            }),
            fc.option(fc.record({ id: anyText, message: anyText, where: anyText, occurredAt: anyText }), { nil: null }),
            (state, incident) => {
              const address = reportAddress({ host: "maker.test", ...state, incident });
              expect(address).not.toBeNull();
              const url = new URL(address as string);
              expect(url.host).toBe("maker.test");
              expect(url.protocol).toBe("https:");
              const query = url.searchParams;
              expect([...query.keys()]).toEqual(["source", "game", "gameName", "version", "platform", "screen"]);
              expect(query.get("gameName")).toBe(cleanText(state.gameName, 80));
              expect(query.get("version")).toBe(cleanText(state.version, 40));
              expect(query.get("screen")).toBe(cleanText(state.screen, 80));
              for (const value of query.values()) expect(kControl.test(value)).toBe(false);
              if (incident === null) {
                expect(url.hash).toBe("");
                return;
              }
              const fragment = new URLSearchParams(url.hash.slice(1));
              expect(fragment.get("errorId")).toBe(cleanText(incident.id, 80));
              expect(fragment.get("message")).toBe(cleanText(incident.message, 600));
              expect(fragment.get("where")).toBe(cleanText(incident.where, 80));
              expect(fragment.get("occurredAt")).toBe(cleanText(incident.occurredAt, 40));
              for (const value of fragment.values()) expect(kControl.test(value)).toBe(false);
            },
          ),
          chunk,
        );
        await yieldToRunner();
      },
      kTimeoutMs,
    );

  it(
    "never builds an address on another host than the one given",
    () => {
      fc.assert(
        fc.property(fc.string({ maxLength: 40 }), (host) => {
          const address = reportAddress({ host, language: "en", game: "gt7", gameName: "", version: "", platform: "web", screen: "" });
          if (address !== null) expect(new URL(address).host).toBe(host.trim().toLowerCase());
        }),
        options,
      );
    },
    kTimeoutMs,
  );
});

describe("the address field, property-tested", () => {
  const part = fc.integer({ min: 0, max: 300 });
  it(
    "accepts exactly four parts of at most 255 and answers them trimmed",
    () => {
      fc.assert(
        fc.property(fc.tuple(part, part, part, part), fc.constantFrom("", " ", "  ", "\t"), fc.constantFrom("", " ", "\n"), ([a, b, c, d], before, after) => {
          const address = `${a}.${b}.${c}.${d}`;
          const valid = [a, b, c, d].every((value) => value <= 255);
          expect(ipv4Address(`${before}${address}${after}`)).toBe(valid ? address : null);
        }),
        options,
      );
    },
    kTimeoutMs,
  );

  it(
    "never answers anything but a trimmed dotted quad for random texts",
    () => {
      fc.assert(
        fc.property(fc.string({ maxLength: 24 }), (text) => {
          const address = ipv4Address(text);
          if (address === null) return;
          expect(address).toBe(text.trim());
          expect(address).toMatch(/^\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}$/);
        }),
        options,
      );
    },
    kTimeoutMs,
  );
});
