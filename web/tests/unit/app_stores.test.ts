import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { isFixVersion } from "../../src/app/fix_rule";
import { cleanText, makeIncident } from "../../src/app/incident";
import { applyNotice, readRestoreReport, takeRestoreReload } from "../../src/app/notices";
import { PersistenceStore } from "../../src/app/persistence";
import { ToastStore } from "../../src/app/toasts";
import { UpdaterStore, type UpdaterStatus } from "../../src/app/updater";
import { gameFollower } from "../../src/app/game_following";
import { statusPayload } from "../support/event_payloads";

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
});
afterEach(() => {
  vi.useRealTimers();
});

describe("the fix rule", () => {
  it.each([
    ["0.7.0", "0.7.2", true],
    ["0.7.0", "0.8.0", false],
    ["0.7.0", "0.7.2-beta", false],
    ["0.7.0", " v0.7.2 ", true],
    ["v0.7.3", "0.7.2", false],
    ["0.7.2", "0.7.2", false],
    ["1.7.0", "0.7.2", false],
    ["0.7", "0.7.2", false],
    ["0.7.0", "0.7.10", true],
  ])("%s → %s: %s", (current, available, fix) => {
    expect(isFixVersion(current, available)).toBe(fix);
  });
});

function status(patch: Partial<UpdaterStatus>): UpdaterStatus {
  return {
    phase: "idle",
    currentVersion: "0.7.0",
    available: null,
    downloadedBytes: 0,
    totalBytes: 0,
    blocker: null,
    unsupportedReason: null,
    restartRequired: false,
    error: null,
    ...patch,
  };
}

function fakeUpdater(answers: Record<string, () => Promise<unknown>>) {
  const calls: string[] = [];
  const logs: string[] = [];
  let push: (value: unknown) => void = () => undefined;
  const store = new UpdaterStore({
    call: (method) => {
      calls.push(method);
      return answers[method]?.() ?? Promise.resolve(null);
    },
    onUpdate: (listener) => {
      push = listener;
    },
    log: (level, message) => logs.push(`${level} ${message}`),
    supported: true,
  });
  return { store, calls, logs, push: (value: unknown) => push(value) };
}

describe("the updater", () => {
  it("an update event during updater_check wins over the check's answer", async () => {
    let answer: (value: unknown) => void = () => undefined;
    const { store, push } = fakeUpdater({
      updater_check: () => new Promise((resolve) => (answer = resolve)),
    });
    store.start();
    await vi.advanceTimersByTimeAsync(0);
    const running = store.run("check", true);
    push(status({ phase: "available", available: { version: "0.7.2", notes: "" } }));
    answer(status({ phase: "idle" }));
    await running;
    expect(store.snapshot.value?.phase).toBe("available");
  });

  it("installs a fix at launch after 30 s, then checks silently every 6 hours", async () => {
    const available = status({ phase: "available", available: { version: "0.7.2", notes: "<b>x</b>" } });
    const { store, calls, logs } = fakeUpdater({
      updater_status: async () => status({}),
      updater_check: async () => available,
      updater_apply: async () => status({ phase: "downloading", available: available.available }),
    });
    store.start();
    await vi.advanceTimersByTimeAsync(29_999);
    expect(calls).toEqual(["updater_status"]);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls).toEqual(["updater_status", "updater_check", "updater_apply"]);
    expect(logs).toContain("info updater: installing fix 0.7.2 at launch");
    store.snapshot.value = status({});
    await vi.advanceTimersByTimeAsync(21_600_000);
    expect(calls.slice(3)).toEqual(["updater_check"]);
  });

  it("does not install a minor release at launch", async () => {
    const { store, calls } = fakeUpdater({
      updater_check: async () => status({ phase: "available", available: { version: "0.8.0", notes: "" } }),
    });
    store.start();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(calls).not.toContain("updater_apply");
  });

  it("a failed check the user started becomes a network error; a silent one is only logged", async () => {
    const { store, logs } = fakeUpdater({ updater_check: async () => Promise.reject(new Error("offline")) });
    store.snapshot.value = status({ available: { version: "0.7.2", notes: "" } });
    await store.run("check", false);
    expect(store.snapshot.value.phase).toBe("idle");
    await store.run("check", true);
    expect(store.snapshot.value).toEqual(status({ phase: "error", available: { version: "0.7.2", notes: "" }, error: { code: "network", detail: "offline" } }));
    expect(logs).toEqual(["warn updater: offline", "warn updater: offline", "warn updater network: offline"]);
  });

  it("refuses operations while busy, unsupported, or applying with nothing available", async () => {
    const { store, calls } = fakeUpdater({});
    store.snapshot.value = status({ phase: "downloading" });
    await store.run("check", true);
    store.snapshot.value = status({ unsupportedReason: "development" });
    await store.run("check", true);
    store.snapshot.value = status({});
    await store.run("apply", true);
    await store.restart();
    expect(calls).toEqual([]);
  });
});

describe("session persistence", () => {
  it("a saved notice for a key that is not pending only raises the revision", () => {
    const store = new PersistenceStore();
    store.apply({ kind: "persistence", sessionId: 4, state: "pending" });
    store.apply({ kind: "persistence", sessionId: 4, lapId: 9, state: "saved" });
    expect([...store.pending.value.keys()]).toEqual(["4:session"]);
    expect(store.revision.value).toBe(1);
    store.apply({ kind: "persistence", sessionId: 4, state: "saved" });
    expect(store.pending.value.size).toBe(0);
    expect(store.revision.value).toBe(2);
  });

  it("the wait fails with 'Session not saved' on an error and 'Session save timed out' at 9,500 ms", async () => {
    const failing = new PersistenceStore();
    failing.apply({ sessionId: 1, lapId: 2, state: "pending" });
    const first = failing.wait();
    const seen = first.catch((error: Error) => error.message);
    await vi.advanceTimersByTimeAsync(100);
    failing.apply({ sessionId: 1, lapId: 2, state: "error", detail: "disk full" });
    await vi.advanceTimersByTimeAsync(50);
    expect(await seen).toBe("Session not saved");

    const slow = new PersistenceStore();
    slow.apply({ sessionId: 1, state: "pending" });
    const timed = slow.wait().catch((error: Error) => `${error.message} at ${Date.now()}`);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(await timed).toBe(`Session save timed out at ${150 + 9500}`);

    const done = new PersistenceStore();
    done.apply({ sessionId: 1, state: "pending" });
    const ok = done.wait();
    done.apply({ sessionId: 1, state: "saved" });
    await vi.advanceTimersByTimeAsync(50);
    await expect(ok).resolves.toBeUndefined();
  });
});

describe("toasts", () => {
  const make = () => {
    const logs: string[] = [];
    return { store: new ToastStore({ where: () => "sessions", log: (_level, message) => logs.push(message) }), logs };
  };

  it("keeps at most 5, ignores a text already shown, and times out at 3,500 ms or 12,000 ms", async () => {
    const { store } = make();
    for (const text of ["a", "b", "c", "d", "e", "f"]) store.push(text);
    store.push("f");
    expect(store.toasts.value.map((toast) => toast.text)).toEqual(["b", "c", "d", "e", "f"]);
    store.push("with action", "info", { label: "Undo", run: () => undefined });
    await vi.advanceTimersByTimeAsync(3500);
    expect(store.toasts.value.map((toast) => toast.text)).toEqual(["with action"]);
    await vi.advanceTimersByTimeAsync(8499);
    expect(store.toasts.value).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(store.toasts.value).toHaveLength(0);
  });

  it("an error toast gets an incident on the current page, logged once", async () => {
    const { store, logs } = make();
    store.push("Could not save\nthe dashboard", "error");
    const incident = store.toasts.value[0]?.incident;
    expect(incident?.id).toMatch(/^vn-[0-9a-f-]{36}$/);
    expect(incident?.where).toBe("sessions");
    expect(logs).toEqual([`[${incident?.id}] sessions: Could not save the dashboard`]);
    await vi.advanceTimersByTimeAsync(11_999);
    expect(store.toasts.value).toHaveLength(1);
  });

  it("the action button dismisses the toast and runs the action", () => {
    const { store } = make();
    const run = vi.fn();
    store.push("Saved", "success", { label: "Undo", run });
    store.runAction(store.toasts.value[0]?.id ?? "");
    expect(run).toHaveBeenCalledOnce();
    expect(store.toasts.value).toEqual([]);
  });

  it("incident texts lose control characters and are cut", () => {
    expect(cleanText("\u0007 a\tb \n", 80)).toBe("a b");
    expect(makeIncident(new TypeError("x".repeat(700)), "w".repeat(100)).message).toHaveLength(600);
    expect(makeIncident(undefined, "page").message).toBe("Unknown error");
  });
});

describe("notices and the restore report", () => {
  const storage = () => {
    const items = new Map<string, string>();
    return {
      items,
      getItem: (key: string) => items.get(key) ?? null,
      setItem: (key: string, value: string) => void items.set(key, value),
      removeItem: (key: string) => void items.delete(key),
    };
  };

  it("dataRestored stores the flags and reloads; the next load reads the flag once", () => {
    const store = storage();
    const reload = vi.fn();
    applyNotice({ kind: "dataRestored", report: { sessionsAdded: 1 } }, { main: true, persistence: new PersistenceStore(), storage: store, reload });
    expect(reload).toHaveBeenCalledOnce();
    expect(store.items.get("varnell.restoreReport")).toBe('{"sessionsAdded":1}');
    expect(takeRestoreReload(store)).toBe(true);
    expect(takeRestoreReload(store)).toBe(false);
  });

  it.each<[string, boolean]>([
    ['{"sessionsAdded":1,"lapsAdded":2,"referencesAdded":0,"eventsAdded":0,"filesAdded":3,"skipped":0,"warnings":[]}', true],
    ['{"sessionsAdded":1,"lapsAdded":2,"referencesAdded":0,"eventsAdded":0,"filesAdded":3,"skipped":0,"setupsAdded":4,"warnings":["w"]}', true],
    ['{"sessionsAdded":-1,"lapsAdded":2,"referencesAdded":0,"eventsAdded":0,"filesAdded":3,"skipped":0,"warnings":[]}', false],
    ['{"sessionsAdded":1.5,"lapsAdded":2,"referencesAdded":0,"eventsAdded":0,"filesAdded":3,"skipped":0,"warnings":[]}', false],
    ['{"sessionsAdded":1,"lapsAdded":2,"referencesAdded":0,"eventsAdded":0,"filesAdded":3,"skipped":0,"setupsAdded":"4","warnings":[]}', false],
    ['{"sessionsAdded":1,"lapsAdded":2,"referencesAdded":0,"eventsAdded":0,"filesAdded":3,"skipped":0,"warnings":[7]}', false],
    ['{"sessionsAdded":1e300,"lapsAdded":2,"referencesAdded":0,"eventsAdded":0,"filesAdded":3,"skipped":0,"warnings":[]}', false],
    ["not json", false],
  ])("report %s shown: %s", (text, shown) => {
    expect(readRestoreReport(text) !== null).toBe(shown);
  });
});

describe("game following", () => {
  it("switches for demo and replay always, for live sources only with gameAuto, once per change", () => {
    const switched: string[] = [];
    let auto = false;
    const follow = gameFollower({ documentGame: () => "gt7", gameAuto: () => auto, following: () => false, switchGame: (game) => switched.push(game) });
    follow(statusPayload({ source: "live", state: "CONNECTED", game: "f1" }));
    follow(statusPayload({ source: "live", state: "WAITING_FOR_GAME", game: "acc" }));
    follow(statusPayload({ source: "demo", state: "CONNECTED", game: "acc" }));
    follow(statusPayload({ source: "demo", state: "CONNECTED", game: "acc" }));
    auto = true;
    follow(statusPayload({ source: "live", state: "PACKETS_RECEIVED", game: "lmu" }));
    follow(statusPayload({ source: "replay", state: "CONNECTED", game: "gt7" }));
    expect(switched).toEqual(["acc", "lmu"]);
  });
});
