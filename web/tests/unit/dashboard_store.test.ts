// The window's document store and its link: undo steps, saves during changes, game switches
// and versions, on a fake host with fake timers.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { AutoVersions, DashboardStore, DocumentSync, DocumentVersions, kWritesBlocked, type DashboardDocument, type DocumentLink } from "../../src/dashboard/document";
import { defaultDashboard, defaultScreenNames, templateScreenFor } from "../../src/dashboard/templates";
import type { Language } from "../../src/settings/defaults";
import { channelText, channelTextGame } from "../../src/viewer/channel_text";
import { setDocumentGame } from "../../src/viewer/document_game";
import { fuelUnit } from "../../src/viewer/units";

const makeStore = (now: () => number = Date.now) => new DashboardStore({ game: "gt7", screenFor: (at, canvas, game) => templateScreenFor(at, "en", canvas, game), now });

const recolour =
  (colour: string) =>
  (doc: DashboardDocument): DashboardDocument => ({ ...doc, name: colour });

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((done, fail) => {
    resolve = done;
    reject = fail;
  });
  return { promise, resolve, reject };
}

interface FakeHost extends DocumentLink {
  saves: { json: string; game: string }[];
  loads: string[];
  stored: Map<string, string>;
  holdSave?: Promise<void> | undefined;
  holdLoad: Map<string, Promise<void>>;
  logs: string[];
}

function fakeHost(): FakeHost {
  const host: FakeHost = {
    saves: [],
    loads: [],
    stored: new Map(),
    holdLoad: new Map(),
    logs: [],
    async load(game) {
      host.loads.push(game);
      await host.holdLoad.get(game);
      return host.stored.get(game) ?? null;
    },
    async save(json, game) {
      await host.holdSave;
      host.saves.push({ json, game });
      host.stored.set(game, json);
    },
    log: (_level, message) => host.logs.push(message),
  };
  return host;
}

function makeSync(store: DashboardStore, host: FakeHost, extra: { blocked?: () => boolean; toasts?: string[]; gameLoaded?: (game: string) => void } = {}) {
  let game = "gt7";
  const sync = new DocumentSync({
    store,
    link: host,
    toast: (text) => extra.toasts?.push(text),
    language: (): Language => "en",
    defaultDocument: defaultDashboard,
    screenNames: defaultScreenNames,
    writesBlocked: extra.blocked ?? (() => false),
    following: () => false,
    settingsGame: () => game,
    setSettingsGame: (next) => (game = next),
    gameLoaded: extra.gameLoaded,
  });
  return { sync, settingsGame: () => game };
}

describe("DashboardStore", () => {
  it("tops a three-screen document up at load: regular screens from reading, overlays from the templates", () => {
    const store = makeStore();
    const doc = defaultDashboard("en", "gt7");
    store.load({ ...doc, canvas: { width: 1280, height: 720 }, screens: doc.screens.slice(0, 4) }, "gt7");
    const screens = store.doc.value?.screens ?? [];
    expect(screens.map((screen) => screen.name)).toEqual(["Race", "Qualifying", "Engineering", "Strategy", "Game overlay", "Stream overlay"]);
    expect(screens[4]?.background).toBe("transparent");
    const rpm = screens[4]?.nodes.find((node) => node.type === "rpm.bar");
    expect(rpm).toMatchObject({ x: Math.round((700 * 2) / 3), y: 560 });
  });

  it("ten edits of one colour within 1,500 ms of each other are one undo step", () => {
    let now = 1_000;
    const store = makeStore(() => now);
    store.load(defaultDashboard("en", "gt7"), "gt7");
    const original = store.doc.value;
    for (let at = 0; at < 10; ++at) {
      store.commit("edit", recolour(`#00000${at}`), "node-1.color");
      now += 1_400;
    }
    expect(store.past).toHaveLength(1);
    now += 100;
    store.commit("edit", recolour("#ffffff"), "node-1.color");
    expect(store.past).toHaveLength(2);
    store.undo();
    store.undo();
    expect(store.doc.value).toBe(original);
    expect(store.future).toHaveLength(2);
    store.redo();
    expect(store.doc.value?.name).toBe("#000009");
  });

  it("keeps the newest 200 entries and ignores a change that returns the same document", () => {
    const store = makeStore();
    store.load(defaultDashboard("en", "gt7"), "gt7");
    const revision = store.revision.value;
    store.commit("edit", (doc) => doc);
    expect(store.revision.value).toBe(revision);
    expect(store.dirty.value).toBe(false);
    for (let at = 0; at < 205; ++at) store.commit("edit", recolour(String(at)));
    expect(store.past).toHaveLength(200);
    expect(store.past[0]?.after.name).toBe("5");
  });

  it("markSaved leaves the document dirty when it changed meanwhile", () => {
    const store = makeStore();
    store.load(defaultDashboard("en", "gt7"), "gt7");
    store.commit("edit", recolour("a"));
    const revision = store.revision.value;
    store.commit("edit", recolour("b"));
    store.markSaved(5, revision, "gt7");
    expect(store.dirty.value).toBe(true);
    store.markSaved(6, store.revision.value, "acc");
    expect(store.dirty.value).toBe(true);
    store.markSaved(7, store.revision.value, "gt7");
    expect([store.dirty.value, store.lastSavedAt.value]).toEqual([false, 7]);
  });
});

describe("saving", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("saves 800 ms after the last change", async () => {
    const store = makeStore();
    const host = fakeHost();
    makeSync(store, host);
    store.load(defaultDashboard("en", "gt7"), "gt7");
    store.commit("edit", recolour("a"));
    await vi.advanceTimersByTimeAsync(500);
    store.commit("edit", recolour("b"));
    await vi.advanceTimersByTimeAsync(799);
    expect(host.saves).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(host.saves.map((save) => JSON.parse(save.json).name)).toEqual(["b"]);
    expect(store.dirty.value).toBe(false);
  });

  it("a change during a save stays dirty and is saved 800 ms later", async () => {
    const store = makeStore();
    const host = fakeHost();
    const { sync } = makeSync(store, host);
    store.load(defaultDashboard("en", "gt7"), "gt7");
    store.commit("edit", recolour("a"));
    const hold = deferred<void>();
    host.holdSave = hold.promise;
    const saving = sync.saveDocumentNow();
    await vi.advanceTimersByTimeAsync(0);
    expect(store.saving.value).toBe(true);
    store.commit("edit", recolour("b"));
    host.holdSave = undefined;
    hold.resolve();
    await saving;
    expect(store.dirty.value).toBe(true);
    expect(host.saves.map((save) => JSON.parse(save.json).name)).toEqual(["a"]);
    await vi.advanceTimersByTimeAsync(800);
    expect(host.saves.map((save) => JSON.parse(save.json).name)).toEqual(["a", "b"]);
    expect(store.dirty.value).toBe(false);
  });

  it("a failed save shows the back end's text and stays dirty", async () => {
    const store = makeStore();
    const host = fakeHost();
    host.save = () => Promise.reject(new Error("document is too large"));
    const toasts: string[] = [];
    const { sync } = makeSync(store, host, { toasts });
    store.load(defaultDashboard("en", "gt7"), "gt7");
    store.commit("edit", recolour("a"));
    await expect(sync.flushDocument()).rejects.toThrow("document is too large");
    expect(toasts).toEqual(["document is too large"]);
    expect([store.dirty.value, store.saving.value]).toEqual([true, false]);
  });

  it("a flush while writes are blocked fails and a save is skipped", async () => {
    const store = makeStore();
    const host = fakeHost();
    const { sync } = makeSync(store, host, { blocked: () => true });
    store.load(defaultDashboard("en", "gt7"), "gt7");
    store.commit("edit", recolour("a"));
    await expect(sync.flushDocument()).rejects.toThrow(kWritesBlocked);
    await sync.saveDocumentNow();
    await vi.advanceTimersByTimeAsync(1_000);
    expect(host.saves).toHaveLength(0);
  });
});

describe("game documents", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("acc then f1 while lmu loads ends with f1, without loading acc", async () => {
    const store = makeStore();
    const host = fakeHost();
    const { sync, settingsGame } = makeSync(store, host);
    const hold = deferred<void>();
    host.holdLoad.set("lmu", hold.promise);
    const lmu = sync.switchGameDocument("lmu");
    await vi.advanceTimersByTimeAsync(0);
    const acc = sync.switchGameDocument("acc");
    const f1 = sync.switchGameDocument("f1");
    hold.resolve();
    await Promise.all([lmu, acc, f1]);
    expect(host.loads).toEqual(["lmu", "f1"]);
    expect(store.game.value).toBe("f1");
    expect(store.doc.value?.name).toBe("My F1 25 Dashboard");
    expect(settingsGame()).toBe("f1");
  });

  // The window never gave the switch its game hook, so a switch to f1 kept GT7's name in the
  // channel texts and litres as the fuel unit.
  it("a switch sets the game's short name and fuel unit before the store shows the document", async () => {
    const store = makeStore();
    const host = fakeHost();
    const seen: [string, string, string][] = [];
    const { sync } = makeSync(store, host, {
      gameLoaded: (game) => {
        setDocumentGame(game);
        seen.push([game, store.game.value, fuelUnit()]);
      },
    });
    try {
      await sync.switchGameDocument("f1");
      expect(seen).toEqual([["f1", "gt7", "kg"]]);
      expect(channelTextGame()).toBe("f1");
      expect(channelText("Fuel for the GT7 car.")).toBe("Fuel for the F1 25 car.");
      await sync.switchGameDocument("acc");
      expect(fuelUnit()).toBe("L");
      expect(channelTextGame()).toBe("acc");
    } finally {
      setDocumentGame("gt7");
    }
  });

  it("a fresh document is marked dirty and stored; the switch flushes the previous game first", async () => {
    const store = makeStore();
    const host = fakeHost();
    const { sync } = makeSync(store, host);
    await sync.switchGameDocument("acc");
    expect(store.dirty.value).toBe(true);
    store.commit("edit", recolour("acc edit"));
    await sync.switchGameDocument("gt7");
    expect(host.saves.map((save) => [save.game, JSON.parse(save.json).name])).toEqual([["acc", "acc edit"]]);
    await vi.advanceTimersByTimeAsync(800);
    expect(host.saves.map((save) => save.game)).toEqual(["acc", "gt7"]);
  });

  it("an unreadable stored text is logged and replaced in memory, not saved", async () => {
    const store = makeStore();
    const host = fakeHost();
    host.stored.set("gt7", "{broken");
    const { sync } = makeSync(store, host);
    await sync.switchGameDocument("gt7");
    expect(host.logs).toEqual(["dashboard of gt7 could not be read; using the templates"]);
    expect(store.dirty.value).toBe(false);
    expect(store.doc.value?.name).toBe("My GT7 Dashboard");
  });

  it("a failed load keeps the document and shows the load error", async () => {
    const store = makeStore();
    const host = fakeHost();
    const toasts: string[] = [];
    const { sync } = makeSync(store, host, { toasts });
    await sync.switchGameDocument("gt7");
    const held = store.doc.value;
    host.load = () => Promise.reject(new Error("down"));
    await expect(sync.switchGameDocument("acc")).rejects.toThrow("down");
    expect(store.doc.value).toBe(held);
    expect(toasts).toEqual(["Could not load the dashboards. Your current document has been kept."]);
  });

  it("another window's save reloads only a clean store of the same game", async () => {
    const store = makeStore();
    const host = fakeHost();
    const { sync } = makeSync(store, host);
    host.stored.set("gt7", JSON.stringify({ ...defaultDashboard("en", "gt7"), name: "first" }));
    await sync.switchGameDocument("gt7");
    host.stored.set("gt7", JSON.stringify({ ...defaultDashboard("en", "gt7"), name: "other window" }));
    await sync.reloadAfterSync("acc");
    expect(store.doc.value?.name).toBe("first");
    await sync.reloadAfterSync("gt7");
    expect(store.doc.value?.name).toBe("other window");
    store.commit("edit", recolour("mine"));
    await sync.reloadAfterSync("gt7");
    expect(store.doc.value?.name).toBe("mine");
  });
});

describe("versions", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function setUp() {
    let now = 0;
    const store = makeStore(() => now);
    const calls: { method: string; params: Record<string, unknown> }[] = [];
    const logs: string[] = [];
    let fail = false;
    const call = async (method: string, params: Record<string, unknown> = {}) => {
      calls.push({ method, params });
      if (fail) throw new Error("disk full");
      return method === "version_save" ? { id: "1", at: now, label: params.label, bytes: 3 } : null;
    };
    const versions = new DocumentVersions(store, call, (_level, message) => logs.push(message));
    const auto = new AutoVersions(
      store,
      versions,
      () => "en",
      () => now,
    );
    store.load(defaultDashboard("en", "gt7"), "gt7");
    return {
      store,
      calls,
      logs,
      auto,
      versions,
      setNow: (at: number) => (now = at),
      setFail: (value: boolean) => (fail = value),
      labels: () => calls.filter((entry) => entry.method === "version_save").map((entry) => entry.params.label),
    };
  }

  it("saves the document before a theme change once per 5 minutes per label", async () => {
    const world = setUp();
    const stop = world.auto.start();
    const before = world.store.doc.value;
    world.store.commit("theme", recolour("t1"));
    world.store.commit("theme", recolour("t2"));
    world.setNow(299_999);
    world.store.commit("restore template", recolour("t3"));
    world.store.commit("template", recolour("t4"));
    world.store.commit("theme", recolour("t5"));
    world.setNow(300_000);
    world.store.commit("theme", recolour("t6"));
    world.store.commit("move", recolour("t7"));
    await vi.advanceTimersByTimeAsync(0);
    expect(world.labels()).toEqual(["Before changing the colours", "Before loading a template", "Before changing the colours"]);
    expect(JSON.parse(world.calls[0]?.params.json as string)).toEqual(JSON.parse(JSON.stringify(before)));
    stop();
  });

  it("makes the editor version once and a periodic one after ten minutes of changes", async () => {
    const world = setUp();
    const stop = world.auto.start();
    world.auto.editorShown();
    world.auto.editorShown();
    world.store.commit("move", recolour("a"));
    world.setNow(540_000);
    await vi.advanceTimersByTimeAsync(60_000);
    world.setNow(600_000);
    await vi.advanceTimersByTimeAsync(60_000);
    world.setNow(1_300_000);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(world.labels()).toEqual(["When the editor was opened", "Automatic (every 10 minutes)"]);
    stop();
  });

  it("failures: a logged warning, an empty list, no version text", async () => {
    const world = setUp();
    world.setFail(true);
    expect(await world.versions.saveVersion("x")).toBeUndefined();
    expect(world.logs).toEqual(["could not save a dashboard version: disk full"]);
    expect(await world.versions.listVersions()).toEqual([]);
    expect(await world.versions.loadVersion("1")).toBeNull();
    await world.versions.deleteVersion("1");
    expect(world.calls.map((entry) => entry.params.game)).toEqual(["gt7", "gt7", "gt7", "gt7"]);
  });
});
