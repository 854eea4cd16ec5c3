// The collector library sync on a fake collector with fake timers: eligibility, fingerprints,
// the copy memory, the pass (pages, the 1,000 limit, forced and unchanged passes, failures and
// cancellation by token, state and generation), discovery with its retry, and the automatic
// pass with the window's visibility.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { RemoteStatus } from "../../src/remote/status";
import { CopyMemory } from "../../src/remote/sync/copy_memory";
import { fingerprintOf, isEligible, readSyncItem, sameFingerprint, syncFingerprint } from "../../src/remote/sync/items";
import { kInvalidCatalog, kInvalidExport, runPass } from "../../src/remote/sync/pass";
import { readSyncSource } from "../../src/remote/sync/source";
import { kAutoPassMs, kDiscoveryRetryMs, LibrarySyncStore, type SyncWorld } from "../../src/remote/sync/store";

const done = (id: string, extra: Record<string, unknown> = {}) => ({
  id,
  source: "live",
  laps: 3,
  status: "closed",
  endedMs: 5,
  lastActivityMs: 4,
  bestLapMs: 90_000,
  trackName: "T",
  ...extra,
});

describe("which sessions are copied", () => {
  it.each<[Record<string, unknown>, boolean, string]>([
    [done("a"), true, "a closed own live session with laps"],
    [done("a", { status: "interrupted", endedMs: undefined }), true, "interrupted, even without an end time"],
    [done("a", { status: "open" }), false, "still open on the collector, even with an end time"],
    [done("a", { status: "unknown" }), true, "another status with an end time"],
    [done("a", { status: "unknown", endedMs: null }), false, "another status without an end time"],
    [done("a", { laps: 0 }), false, "no laps"],
    [done("a", { laps: "3" }), false, "laps not a number"],
    [done("a", { source: "replay" }), false, "not recorded live"],
    [done("a", { driver: "Guest 2" }), false, "a copy of someone else's session the collector holds"],
    [done("a", { driver: "" }), true, "an empty driver is the collector's own"],
    [done(""), false, "no id"],
    [{ ...done("a"), id: 7 }, false, "an id that is not text"],
  ])("%j → %s (%s)", (raw, eligible, _why) => {
    expect(isEligible(readSyncItem(raw))).toBe(eligible);
  });

  it("reads anything as an item without a throw", () => {
    for (const raw of [null, 5, "x", [], { laps: Number.NaN }, { status: 3 }]) expect(isEligible(readSyncItem(raw))).toBe(false);
  });
});

describe("the fingerprint", () => {
  it("is the JSON list of the driver and the session's fields, absent ones null", () => {
    const item = readSyncItem({
      id: "s",
      laps: 3,
      lastActivityMs: 4,
      endedMs: 5,
      status: "closed",
      bestLapMs: 90_000,
      carName: "C",
      trackName: "T",
      gameId: "gt7",
      carKey: "c",
      trackKey: "t",
    });
    expect(syncFingerprint("Ana", item)).toBe('["Ana",3,4,5,"closed",90000,"C","T","gt7","c","t"]');
    expect(syncFingerprint("Ana", readSyncItem({ id: "s" }))).toBe('["Ana",null,null,null,null,null,null,null,null,null,null]');
  });

  it.each<[Record<string, unknown>, string]>([
    [{ trackName: "Other" }, "the track renamed"],
    [{ status: "interrupted" }, "interrupted → closed"],
    [{ laps: 4 }, "a lap more"],
    [{ bestLapMs: 89_000 }, "a better lap"],
  ])("changes with %j (%s)", (change, _why) => {
    expect(syncFingerprint("A", readSyncItem(done("s", change)))).not.toBe(syncFingerprint("A", readSyncItem(done("s"))));
  });
});

describe("the copy memory", () => {
  it("keeps the newest 1,000 entries, an entry written again becoming the newest", () => {
    const memory = new CopyMemory();
    for (let i = 0; i < 1000; ++i) memory.set(`src:${i}`, ["f"]);
    memory.set("src:0", ["g"]);
    memory.set("src:1000", ["f"]);
    expect(memory.size).toBe(1000);
    expect(memory.get("src:0")).toEqual(["g"]);
    expect(memory.get("src:1")).toBeUndefined();
    expect(memory.get("src:2")).toEqual(["f"]);
  });

  it("reads a stored list leniently", () => {
    expect(CopyMemory.from([["a:1", '["A",3,null]'], ["a:2"], ["a:3", "not json"], ["a:4", '{"x":1}'], ["a:5", "[{}]"], 5, null]).toJSON()).toEqual([["a:1", '["A",3,null]']]);
    expect(CopyMemory.from({}).size).toBe(0);
  });
});

describe("the fingerprint compared field by field", () => {
  it.each<[Record<string, unknown>, boolean, string]>([
    [{}, true, "the same session"],
    [{ laps: 4 }, false, "a lap more"],
    [{ carKey: "other" }, false, "another car key"],
    [{ endedMs: undefined }, false, "the end time gone"],
  ])("%j → same %s (%s)", (change, same, _why) => {
    const before = fingerprintOf("A", readSyncItem(done("s", { carKey: "c" })));
    expect(sameFingerprint(before, fingerprintOf("A", readSyncItem(done("s", { carKey: "c", ...change }))))).toBe(same);
  });
  it("an absent entry is never the same, nor is a list of another length", () => {
    expect(sameFingerprint(undefined, ["A"])).toBe(false);
    expect(sameFingerprint(["A"], ["A", null])).toBe(false);
  });
});

describe("the sync source", () => {
  it.each<[unknown, boolean]>([
    [{ id: "c1", generation: "g1" }, true],
    [{ id: "c1", generation: "" }, true],
    [{ id: "", generation: "g" }, false],
    [{ id: "c1" }, false],
    [{ id: 1, generation: "g" }, false],
    [null, false],
  ])("%j → %s", (answer, valid) => {
    expect(readSyncSource(answer) !== null).toBe(valid);
  });
});

// A collector of `sessions` (newest first) answering the pass's requests.
function collector(sessions: Record<string, unknown>[], options: { total?: number; source?: unknown } = {}) {
  const asked: [string, Record<string, unknown> | undefined][] = [];
  const copies: string[] = [];
  const answers: Partial<Record<string, (params: Record<string, unknown>) => unknown>> = {};
  const call = async (method: string, params?: Record<string, unknown>): Promise<unknown> => {
    asked.push([method, params]);
    const override = answers[method];
    if (override) return override(params ?? {});
    if (method === "remote_sync_source") return options.source ?? { id: "c1", generation: "g1" };
    if (method === "query_sessions") {
      const offset = Number(params?.offset);
      return { items: sessions.slice(offset, offset + 100), total: options.total ?? sessions.length };
    }
    if (method === "export_session") return `{"session":"${String(params?.sessionId)}"}`;
    if (method === "copy_synced_session") {
      copies.push(String(params?.json));
      return null;
    }
    throw new Error(`unexpected ${method}`);
  };
  return { asked, copies, answers, call };
}

const source = { id: "c1", generation: "g1" };

describe("one pass", () => {
  const world = (call: (m: string, p?: Record<string, unknown>) => Promise<unknown>, valid = () => true, progress: unknown[] = []) => ({
    call,
    valid,
    progress: (counts: unknown) => progress.push(counts),
  });

  it("a collector with 1,250 sessions: the newest 1,000 in ten pages, limited", async () => {
    const sessions = Array.from({ length: 1250 }, (_, i) => done(`s${i}`));
    const fake = collector(sessions);
    const progress: unknown[] = [];
    const counts = await runPass(
      world(fake.call, () => true, progress),
      source,
      "Ana",
      false,
      new CopyMemory(),
    );
    expect(counts).toEqual({ scanned: 1000, copied: 1000, total: 1000, limited: true });
    const offsets = fake.asked.filter(([m]) => m === "query_sessions").map(([, p]) => p?.offset);
    expect(offsets).toEqual([0, 100, 200, 300, 400, 500, 600, 700, 800, 900]);
    expect(fake.asked[1]).toEqual(["query_sessions", { filters: { origin: "own" }, offset: 0, limit: 100, sort: "newest" }]);
    expect(progress).toHaveLength(10);
    expect(progress[0]).toEqual({ scanned: 100, copied: 100, total: 1000, limited: true });
  });

  it("an open session and one without laps are scanned, not copied; the export carries the driver", async () => {
    const fake = collector([done("a"), done("b", { status: "open" }), done("c", { laps: 0 })]);
    const counts = await runPass(world(fake.call), source, "Ana", false, new CopyMemory());
    expect(counts).toEqual({ scanned: 3, copied: 1, total: 3, limited: false });
    expect(fake.asked.filter(([m]) => m === "export_session").map(([, p]) => p)).toEqual([{ sessionId: "a", driver: "Ana" }]);
    expect(fake.asked.find(([m]) => m === "copy_synced_session")?.[1]).toEqual({ sourceId: "c1", generation: "g1", json: '{"session":"a"}' });
  });

  it("a second pass copies nothing; one changed session is copied again; a forced pass copies all", async () => {
    const sessions = [done("a", { status: "interrupted" }), done("b"), done("c")];
    const fake = collector(sessions);
    const memory = new CopyMemory();
    expect((await runPass(world(fake.call), source, "Ana", false, memory)).copied).toBe(3);
    expect((await runPass(world(fake.call), source, "Ana", false, memory)).copied).toBe(0);
    sessions[0] = done("a", { status: "closed" });
    sessions[2] = done("c", { trackName: "Other" });
    expect((await runPass(world(fake.call), source, "Ana", false, memory)).copied).toBe(2);
    expect((await runPass(world(fake.call), source, "Ana", true, memory)).copied).toBe(3);
    // Another driver name makes another export, so every copy is made again.
    expect((await runPass(world(fake.call), source, "Bea", false, memory)).copied).toBe(3);
  });

  it("stops after a page shorter than 100, and when the next offset reaches the total", async () => {
    const fake = collector(Array.from({ length: 200 }, (_, i) => done(`s${i}`)));
    await runPass(world(fake.call), source, "A", false, new CopyMemory());
    expect(fake.asked.filter(([m]) => m === "query_sessions")).toHaveLength(2);
    const short = collector(
      Array.from({ length: 150 }, (_, i) => done(`s${i}`)),
      { total: 900 },
    );
    await runPass(world(short.call), source, "A", false, new CopyMemory());
    expect(short.asked.filter(([m]) => m === "query_sessions")).toHaveLength(2);
  });

  it.each<[string, (params: Record<string, unknown>) => unknown, string]>([
    ["query_sessions", () => ({ items: "x", total: 3 }), kInvalidCatalog],
    ["query_sessions", () => ({ items: [], total: Number.POSITIVE_INFINITY }), kInvalidCatalog],
    ["query_sessions", () => null, kInvalidCatalog],
    ["export_session", () => ({ text: "{}" }), kInvalidExport],
    ["remote_sync_source", () => ({ id: "c1", generation: "g2" }), "cancelled"],
    ["remote_sync_source", () => null, "cancelled"],
  ])("%s answering oddly fails with its text (%#)", async (method, answer, text) => {
    const fake = collector([done("a")]);
    fake.answers[method] = answer;
    await expect(runPass(world(fake.call), source, "A", false, new CopyMemory())).rejects.toThrow(text);
  });

  it("a failed copy keeps the fingerprints remembered so far, and the next pass goes on from there", async () => {
    const fake = collector([done("a"), done("b"), done("c")]);
    const memory = new CopyMemory();
    let copies = 0;
    fake.answers.copy_synced_session = () => {
      copies += 1;
      if (copies === 2) throw new Error("disk full");
      return null;
    };
    await expect(runPass(world(fake.call), source, "A", false, memory)).rejects.toThrow("disk full");
    expect(memory.size).toBe(1);
    expect((await runPass(world(fake.call), source, "A", false, memory)).copied).toBe(2);
  });

  it("a pass that stops being valid drops the answer and asks nothing more", async () => {
    const fake = collector([done("a"), done("b")]);
    let valid = true;
    fake.answers.export_session = () => {
      valid = false;
      return "{}";
    };
    await expect(
      runPass(
        world(fake.call, () => valid),
        source,
        "A",
        false,
        new CopyMemory(),
      ),
    ).rejects.toThrow("cancelled");
    expect(fake.asked.map(([m]) => m)).toEqual(["remote_sync_source", "query_sessions", "export_session"]);
  });
});

const engineer = (state: "connected" | "reconnecting" | "connecting" = "connected", driver = "Ana"): RemoteStatus => ({
  role: "engineer",
  state,
  driver,
  path: "direct",
  error: undefined,
});

function storeFixture(sessions: Record<string, unknown>[] = [done("a"), done("b"), done("c")]) {
  const fake = collector(sessions);
  const state = { status: engineer() as RemoteStatus, auto: "", hidden: false };
  const world: SyncWorld = {
    call: fake.call,
    status: () => state.status,
    autoSource: () => state.auto,
    setAutoSource: (id) => {
      state.auto = id;
    },
    hidden: () => state.hidden,
    now: () => Date.now(),
    setTimer: (run, ms) => setTimeout(run, ms),
    clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
  };
  const store = new LibrarySyncStore(world);
  const passes = () => fake.asked.filter(([m]) => m === "query_sessions").length;
  return { fake, state, store, passes };
}

describe("LibrarySyncStore", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(1_800_000_000_000);
  });
  afterEach(() => vi.useRealTimers());

  it("discovers the source once connected, asking again 1 s after each failed attempt", async () => {
    const { fake, store } = storeFixture();
    let attempts = 0;
    fake.answers.remote_sync_source = () => {
      attempts += 1;
      if (attempts === 1) throw new Error("not sharing a library");
      if (attempts === 2) return { id: 5 };
      return { id: "c1", generation: "g1" };
    };
    store.statusChanged();
    await vi.advanceTimersByTimeAsync(0);
    expect(store.error.value).toBe("not sharing a library");
    expect(store.source.value).toBeNull();
    await vi.advanceTimersByTimeAsync(kDiscoveryRetryMs);
    expect(attempts).toBe(2);
    await vi.advanceTimersByTimeAsync(kDiscoveryRetryMs);
    expect(store.source.value).toEqual({ id: "c1", generation: "g1" });
    expect(store.error.value).toBeNull();
    await vi.advanceTimersByTimeAsync(10 * kDiscoveryRetryMs);
    expect(attempts).toBe(3);
  });

  it("asks nothing unless connected, and a status change stops the retries", async () => {
    const { fake, state, store } = storeFixture();
    state.status = engineer("connecting");
    store.statusChanged();
    await vi.advanceTimersByTimeAsync(5000);
    expect(fake.asked).toEqual([]);
    fake.answers.remote_sync_source = () => null;
    state.status = engineer();
    store.statusChanged();
    await vi.advanceTimersByTimeAsync(2 * kDiscoveryRetryMs);
    const asked = fake.asked.length;
    state.status = { role: "off" };
    store.statusChanged();
    await vi.advanceTimersByTimeAsync(5 * kDiscoveryRetryMs);
    expect(fake.asked.length).toBe(asked);
  });

  it("a forced pass over three sessions: progress, result and the last sync time", async () => {
    const { store } = storeFixture();
    store.statusChanged();
    await vi.advanceTimersByTimeAsync(0);
    const pass = store.pass(true);
    expect(store.busy.value).toBe(true);
    await pass;
    expect(store.busy.value).toBe(false);
    expect(store.result.value).toEqual({ scanned: 3, copied: 3, total: 3, limited: false });
    expect(store.progress.value).toEqual({ scanned: 3, copied: 3, total: 3, limited: false });
    expect(store.lastSync.value).toBe(1_800_000_000_000);
  });

  it("nothing without a source, and one pass at a time", async () => {
    const { store, passes } = storeFixture();
    await store.pass(true);
    expect(passes()).toBe(0);
    store.statusChanged();
    await vi.advanceTimersByTimeAsync(0);
    const first = store.pass(true);
    await store.pass(true);
    await first;
    expect(passes()).toBe(1);
  });

  it("a new generation mid-pass ends it as cancelled, its late answers harmless", async () => {
    const { fake, store } = storeFixture();
    store.statusChanged();
    await vi.advanceTimersByTimeAsync(0);
    let release!: () => void;
    fake.answers.export_session = () => new Promise((resolve) => (release = () => resolve("{}")));
    const pass = store.pass(false);
    await vi.advanceTimersByTimeAsync(0);
    store.source.value = { id: "c1", generation: "g2" };
    release();
    await pass;
    expect(fake.copies).toEqual([]);
    expect(store.result.value).toBeNull();
    expect(store.busy.value).toBe(false);
  });

  it("a cancel keeps a new pass's state: the old pass ending late changes nothing", async () => {
    const { fake, store } = storeFixture([done("a")]);
    store.statusChanged();
    await vi.advanceTimersByTimeAsync(0);
    const releases: (() => void)[] = [];
    fake.answers.export_session = () => new Promise((resolve) => releases.push(() => resolve("{}")));
    const old = store.pass(false);
    await vi.advanceTimersByTimeAsync(0);
    store.cancel();
    const next = store.pass(true);
    await vi.advanceTimersByTimeAsync(0);
    releases[0]?.();
    await old;
    expect(store.busy.value).toBe(true);
    releases[1]?.();
    await next;
    expect(store.result.value).toEqual({ scanned: 1, copied: 1, total: 1, limited: false });
    expect(fake.copies).toHaveLength(1);
  });

  it("a failed pass shows its text and leaves no result", async () => {
    const { fake, store } = storeFixture();
    store.statusChanged();
    await vi.advanceTimersByTimeAsync(0);
    fake.answers.query_sessions = () => ({ total: 1 });
    await store.pass(false);
    expect(store.error.value).toBe("invalid session catalog");
    expect(store.result.value).toBeNull();
  });

  it("the link leaving connected mid-pass cancels it; a status change resets the store", async () => {
    const { fake, state, store } = storeFixture();
    store.statusChanged();
    await vi.advanceTimersByTimeAsync(0);
    await store.pass(true);
    expect(store.lastSync.value).not.toBeNull();
    fake.answers.export_session = () => {
      state.status = engineer("reconnecting");
      return "{}";
    };
    await store.pass(true);
    expect(store.error.value).toBeNull();
    store.statusChanged();
    expect([store.source.value, store.result.value, store.lastSync.value]).toEqual([null, null, null]);
  });

  it("automatic sync: a pass now and every 60 s, stopped while hidden, at once when visible again", async () => {
    const { state, store, passes } = storeFixture();
    store.statusChanged();
    await vi.advanceTimersByTimeAsync(0);
    store.setAuto(true);
    expect(state.auto).toBe("c1");
    await vi.advanceTimersByTimeAsync(0);
    expect(passes()).toBe(1);
    await vi.advanceTimersByTimeAsync(kAutoPassMs);
    expect(passes()).toBe(2);
    state.hidden = true;
    store.visibilityChanged();
    await vi.advanceTimersByTimeAsync(5 * kAutoPassMs);
    expect(passes()).toBe(2);
    state.hidden = false;
    store.visibilityChanged();
    await vi.advanceTimersByTimeAsync(0);
    expect(passes()).toBe(3);
    store.setAuto(false);
    expect(state.auto).toBe("");
    await vi.advanceTimersByTimeAsync(5 * kAutoPassMs);
    expect(passes()).toBe(3);
  });

  it("the setting naming another source leaves automatic sync off; switching the setting on twice runs one schedule", async () => {
    const { state, store, passes } = storeFixture();
    state.auto = "other";
    store.statusChanged();
    await vi.advanceTimersByTimeAsync(2 * kAutoPassMs);
    expect(passes()).toBe(0);
    state.auto = "c1";
    store.updateAuto();
    store.updateAuto();
    await vi.advanceTimersByTimeAsync(0);
    await vi.advanceTimersByTimeAsync(kAutoPassMs);
    expect(passes()).toBe(2);
  });

  it("a path switch is not a status change: a pass keeps going", async () => {
    const { state, store } = storeFixture();
    store.statusChanged();
    await vi.advanceTimersByTimeAsync(0);
    state.status = { role: "engineer", state: "connected", driver: "Ana", path: "relay", error: undefined };
    store.statusChanged();
    expect(store.source.value).toEqual({ id: "c1", generation: "g1" });
  });
});
