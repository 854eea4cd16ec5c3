// Properties of the link's handling and the engineer's tower: any sequence of the five remote
// events keeps following equal to "role is engineer", never lifts the write block before the
// driver's document has loaded, and never throws; any standings give a tower whose rows have
// a text for every column.
import { signal } from "@preact/signals";
import fc from "fast-check";
import { describe, expect, it } from "vitest";

import { towerColumns, towerRows } from "../../src/pages/engineer/tower";
import { RemoteStore, type RemoteWorld } from "../../src/remote/store";
import { rankedCars } from "../../src/widgets/standings";
import { chunks, kRuns, yieldToRunner } from "../support/fc_runs";

const kChunkMs = 120_000;
const games = ["gt7", "acc", "f1", "pong", ""];

const status = fc.oneof(
  fc.constant({ role: "off" }),
  fc.record({
    role: fc.constant("sharing"),
    code: fc.string(),
    engineers: fc.array(fc.record({ id: fc.oneof(fc.string({ maxLength: 2 }), fc.integer()), name: fc.string(), path: fc.constantFrom("direct", "relay", "x") }), { maxLength: 5 }),
  }),
  fc.record({
    role: fc.constant("engineer"),
    state: fc.constantFrom("connecting", "connected", "reconnecting", "bad"),
    driver: fc.string(),
    path: fc.string(),
    error: fc.option(fc.string()),
  }),
  fc.anything(),
);
const event = fc.oneof(
  fc.record({ t: fc.constant("remote"), d: status }),
  fc.record({
    t: fc.constant("driverState"),
    d: fc.oneof(fc.record({ game: fc.constantFrom(...games), screen: fc.oneof(fc.integer({ min: -2, max: 6 }), fc.double()) }), fc.anything()),
  }),
  fc.record({ t: fc.constant("engineerMessage"), d: fc.oneof(fc.record({ text: fc.string({ maxLength: 300 }), kind: fc.string() }), fc.anything()) }),
  fc.record({ t: fc.constant("engineerScreen"), d: fc.oneof(fc.record({ screen: fc.anything() }), fc.anything()) }),
  fc.record({ t: fc.constant("remoteDocument"), d: fc.oneof(fc.record({ game: fc.constantFrom(...games) }), fc.anything()) }),
);

function world(main: boolean, loadedWhileFollowing: { value: boolean }, following: () => boolean): RemoteWorld {
  const state = { game: "acc", dirty: false, screen: 0 };
  return {
    main,
    call: async () => null,
    t: (key) => key,
    knownGame: (g) => ["gt7", "acc", "f1"].includes(g),
    storage: () => undefined,
    remote: () => ({ name: "", beep: true, followScreen: true }),
    settingsGame: () => "acc",
    setSettingsGame: () => undefined,
    lastScreen: () => 0,
    documentGame: () => state.game,
    dirty: () => state.dirty,
    loadGameDocument: async () => ({ doc: { screens: [{}, {}] } as never, fresh: false }),
    flushDocument: async () => {
      state.dirty = false;
    },
    useDocument: (_loaded, game) => {
      state.game = game;
      if (following()) loadedWhileFollowing.value = true;
    },
    markDirty: () => {
      state.dirty = true;
    },
    screen: () => state.screen,
    setScreen: (s) => {
      expect(Number.isInteger(s) && s >= 0 && s <= 3).toBe(true);
      state.screen = s;
    },
    toast: () => undefined,
    notify: () => undefined,
    beep: () => undefined,
    now: () => 0,
  };
}

describe("remote handling properties", () => {
  it.each(chunks(kRuns, 12301, 1_000))(
    "any event sequence keeps following equal to role engineer and the write block until the driver's document loads (chunk $at)",
    async ({ options }) => {
      await fc.assert(
        fc.asyncProperty(fc.boolean(), fc.array(event, { maxLength: 12 }), async (main, events) => {
          const flags = { following: signal(false), writesBlocked: signal(false), driverName: signal(""), linkState: signal("") };
          const loaded = { value: false };
          const store = new RemoteStore(
            world(main, loaded, () => flags.following.value),
            flags,
          );
          for (const next of events) {
            const wasFollowing = flags.following.value;
            store.handleEvent(next as { t: string; d: unknown });
            if (flags.following.value !== wasFollowing) loaded.value = false;
            await Promise.resolve();
            await Promise.resolve();
            expect(flags.following.value).toBe(store.status.value.role === "engineer");
            if (flags.following.value && !flags.writesBlocked.value) expect(loaded.value).toBe(true);
            if (!main && flags.following.value) expect(flags.writesBlocked.value).toBe(true);
            const message = store.message.value;
            if (message) expect(Array.from(message.text).length).toBeLessThanOrEqual(140);
          }
        }),
        options,
      );
      await yieldToRunner();
    },
    kChunkMs,
  );

  it.each(chunks(kRuns, 12302, 2_000))(
    "any standings give rows with a text for every column (chunk $at)",
    async ({ options }) => {
      const field = fc.record({
        position: fc.oneof(fc.integer({ min: -1, max: 60 }), fc.double()),
        name: fc.oneof(fc.string(), fc.anything()),
        number: fc.oneof(fc.string(), fc.integer(), fc.constant(null)),
        team: fc.oneof(fc.string(), fc.constant(null)),
        class: fc.oneof(fc.string(), fc.constant(null)),
        classPosition: fc.oneof(fc.integer(), fc.double(), fc.constant(null)),
        laps: fc.oneof(fc.integer(), fc.constant(null)),
        gapMs: fc.oneof(fc.double(), fc.constant(null)),
        intervalMs: fc.oneof(fc.double(), fc.constant(null)),
        lapsDown: fc.oneof(fc.integer({ min: -3, max: 5 }), fc.double(), fc.constant(null)),
        lastLapMs: fc.oneof(fc.double(), fc.constant(null)),
        bestLapMs: fc.oneof(fc.double(), fc.constant(null)),
        tyre: fc.oneof(fc.string(), fc.constant(null)),
        tyreAgeLaps: fc.oneof(fc.integer(), fc.constant(null)),
        pitStops: fc.oneof(fc.integer(), fc.constant(null)),
        inPit: fc.anything(),
        out: fc.anything(),
      });
      fc.assert(
        fc.property(fc.array(fc.oneof(field, fc.anything()), { maxLength: 70 }), (standings) => {
          const cars = rankedCars(standings);
          const columns = towerColumns(cars);
          const rows = towerRows(cars, columns, (key) => key);
          expect(rows.length).toBe(cars.length);
          for (const row of rows) for (const column of columns) expect(typeof row.cells[column]).toBe("string");
        }),
        options,
      );
      await yieldToRunner();
    },
    kChunkMs,
  );
});
