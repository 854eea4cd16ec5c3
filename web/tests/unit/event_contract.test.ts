// The event contract: the generated forms (generated/events.ts) over a recorded stream of every
// event kind the engine and the shell send (tests/fixtures/events/stream.json, recorded by
// scripts/record_event_fixture.py), and the page dropping, whole and said once, what leaves
// them. VARNELL_FC_RUNS sets the property runs for a long local campaign.
import { readFileSync } from "node:fs";

import fc from "fast-check";
import { describe, expect, it, vi } from "vitest";

import { type Event, type EventKind, kEnvelopeVersion, kEventForms } from "../../generated/events";
import { eventMismatch, formMismatch, mismatchText } from "../../src/host/event_check";
import { createLink } from "../../src/host/link";
import { FakeBridge, world } from "../support/fake_world";
import { chunks as chunksFrom, kRuns, yieldToRunner } from "../support/fc_runs";

const kSeed = Number(process.env.VARNELL_FC_SEED ?? 20_261_227);
const chunks = (runs: number) => chunksFrom(runs, kSeed);
const kTimeoutMs = 300_000;

const recorded = JSON.parse(readFileSync(new URL("../fixtures/events/stream.json", import.meta.url), "utf8")) as { events: Event[] };
const byKind = (t: EventKind) => recorded.events.find((event) => event.t === t) as Event;
const copy = <T>(value: T): T => structuredClone(value);

describe("the generated event contract", () => {
  it("matches every recorded event of the engine and the shell", () => {
    expect(kEnvelopeVersion).toBe(1);
    for (const event of recorded.events) expect(eventMismatch(event.t, event.d), JSON.stringify(event).slice(0, 200)).toBeUndefined();
    const kinds = new Set(recorded.events.map((event) => event.t));
    for (const kind of ["frame", "status", "session", "tracks", "meta", "standings", "notice", "engineer", "update", "flush", "synced"])
      expect(kinds.has(kind as EventKind), kind).toBe(true);
  });

  it.each([
    ["a key left out", "status", (d: Record<string, unknown>): void => void delete d.state, "d.state: missing"],
    ["a wrong type", "frame", (d: Record<string, unknown>): void => void ((d.v as unknown[])[3] = "7"), "d.v[3]: not a number"],
    ["a text outside its list", "status", (d: Record<string, unknown>): void => void (d.state = "WAITING_FOR_GT7"), "d.state: not one of ConnectionState"],
    ["an unknown notice kind", "notice", (d: Record<string, unknown>): void => void (d.kind = "newKind"), "d: unknown kind newKind"],
    ["a lap without its time", "session", (d: Record<string, unknown>): void => void delete (d.laps as Record<string, unknown>[])[0]!.timeMs, "d.laps[0].timeMs: missing"],
    ["a text map with a number", "meta", (d: Record<string, unknown>): void => void (d["vehicle.class"] = 5), "d.vehicle.class: not a text"],
  ] as const)("refuses %s", (_why, kind, edit, mismatch) => {
    const event = copy(byKind(kind));
    edit(event.d as unknown as Record<string, unknown>);
    const found = eventMismatch(event.t, event.d);
    expect(found && `${found.path}: ${found.what}`).toBe(mismatch);
  });

  it("refuses a kind it does not name, inherited names included", () => {
    for (const t of ["mystery", "__proto__", "constructor", "toString"]) expect(eventMismatch(t, {})).toEqual({ path: "", what: `unknown event ${t}` });
    expect(formMismatch({}, { base: "named", name: "hasOwnProperty" })).toEqual({ path: "", what: "no form named hasOwnProperty" });
  });
});

describe("a payload that leaves its form", () => {
  async function desktopLink() {
    const bridge = new FakeBridge();
    const link = createLink(world({ scope: { __VARNELL_IPC__: bridge }, schedule: () => undefined }));
    await link.connectHost();
    return { bridge, link };
  }

  it("is dropped whole and said once; the store keeps its last good state", async () => {
    const { bridge, link } = await desktopLink();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const notices: unknown[] = [];
    link.onNotice((d) => notices.push(d));
    const status = byKind("status");
    const frame = byKind("frame");
    bridge.push(status);
    bridge.push(frame);
    const values = Array.from(link.telemetry.values);

    const missing = copy(status);
    delete (missing.d as unknown as Record<string, unknown>).source;
    const wrong = copy(frame);
    (wrong.d as unknown as Record<string, unknown>).seq = "9";
    (wrong.d as { v: unknown[] }).v[0] = 12345;
    const unknownKind = { t: "notice", d: { kind: "newKind" } };
    for (let again = 0; again < 2; ++again) for (const event of [missing, wrong, unknownKind, { t: "mystery", d: 1 }]) bridge.push(JSON.stringify(event));
    const warned = warn.mock.calls.map(([text]) => text);
    warn.mockRestore();

    expect(link.telemetry.status).toEqual(status.d);
    expect(Array.from(link.telemetry.values)).toEqual(values);
    expect(link.telemetry.seq).toBe((frame.d as { seq: number }).seq);
    expect(notices).toEqual([]);
    const said = [
      'dropped a "status" event that leaves its form: d.source: missing',
      'dropped a "frame" event that leaves its form: d.seq: not a number',
      'dropped a "notice" event that leaves its form: d: unknown kind newKind',
      'dropped a "mystery" event that leaves its form: unknown event mystery',
    ];
    expect(warned).toEqual(said);
    expect(bridge.requests("log").map((request) => (request.args.params as { message: string }).message)).toEqual(said);
  });
});

// Outside input: any JSON under any kind, and the recorded events with one value changed.
const kinds = fc.constantFrom(...(Object.keys(kEventForms.events) as string[]), "__proto__", "constructor", "mystery");
const kTyped = recorded.events.filter((event) => event.t !== "synced");

// The paths of the leaves (texts, numbers, booleans) of a value.
function leaves(value: unknown, path: (string | number)[] = []): (string | number)[][] {
  if (Array.isArray(value)) return value.flatMap((item, at) => leaves(item, [...path, at]));
  if (typeof value === "object" && value !== null) return Object.entries(value).flatMap(([key, item]) => leaves(item, [...path, key]));
  return value === null ? [] : [path];
}

describe("the payload check over outside input", () => {
  it.each(chunks(kRuns))(
    "never throws, and refuses a recorded event with a leaf turned into an object ($at)",
    async ({ options }) => {
      await yieldToRunner();
      fc.assert(
        fc.property(kinds, fc.jsonValue(), fc.nat(), fc.nat(), (t, d, pick, leaf) => {
          const found = eventMismatch(t, d);
          if (found) expect(mismatchText(t, found)).toContain(t);
          const event = copy(kTyped[pick % kTyped.length] as Event);
          const paths = leaves(event.d);
          if (paths.length === 0) return;
          const path = paths[leaf % paths.length] as (string | number)[];
          let at = event.d as unknown as Record<string | number, unknown>;
          for (const step of path.slice(0, -1)) at = at[step] as Record<string | number, unknown>;
          at[path.at(-1) as string | number] = { changed: true };
          expect(eventMismatch(event.t, event.d)).toBeDefined();
        }),
        options,
      );
    },
    kTimeoutMs,
  );
});
