// The window's side of the peer link on a fake world: status steps, the following flags and the
// pane mend, the driver-document loads, the own game, messages, screens and the error texts.
import { signal } from "@preact/signals";
import { describe, expect, it } from "vitest";

import type { LoadedDocument } from "../../src/dashboard/document";
import { linkErrorKey } from "../../src/remote/link_error";
import { kOwnGameKey } from "../../src/remote/own_game";
import { pathBadge } from "../../src/remote/path_badge";
import { readRemoteStatus } from "../../src/remote/status";
import { remoteSteps } from "../../src/remote/steps";
import { RemoteStore, type RemoteWorld } from "../../src/remote/store";
import { pillOf } from "../../src/pages/engineer/link_pill";
import { beepTones } from "../../src/remote/beep";

const t = (key: string, values?: Record<string, string | number>) => (values ? `${key}${JSON.stringify(values)}` : key);
const known = new Set(["gt7", "acc", "f1"]);

class MemoryStorage {
  readonly map = new Map<string, string>();
  getItem(key: string) {
    return this.map.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.map.set(key, value);
  }
  removeItem(key: string) {
    this.map.delete(key);
  }
}

function doc(screens: number): LoadedDocument {
  return { doc: { screens: Array.from({ length: screens }, () => ({})) } as never, fresh: false };
}

function fixture(options: { main?: boolean; storage?: MemoryStorage; settingsGame?: string; lastScreen?: number } = {}) {
  const state = { game: "acc", dirty: false, screen: 0, settingsGame: options.settingsGame ?? "acc" };
  const calls: [string, unknown][] = [];
  const toasts: [string, string][] = [];
  const notes: [string, string, string][] = [];
  const beeps: string[] = [];
  const loads: string[] = [];
  const flushes: number[] = [];
  const answers = new Map<string, () => Promise<unknown>>();
  const loadGate: { hold?: Promise<void> | undefined } = {};
  const storage = options.storage ?? new MemoryStorage();
  const world: RemoteWorld = {
    main: options.main ?? true,
    call: (method, params) => {
      calls.push([method, params]);
      return answers.get(method)?.() ?? Promise.resolve(null);
    },
    t,
    knownGame: (g) => known.has(g),
    storage: () => storage as unknown as Storage,
    remote: () => ({ name: "Me", beep: true, followScreen: true }),
    settingsGame: () => state.settingsGame,
    setSettingsGame: (g) => {
      state.settingsGame = g;
    },
    lastScreen: () => options.lastScreen ?? 1,
    documentGame: () => state.game,
    dirty: () => state.dirty,
    loadGameDocument: async (g) => {
      loads.push(`start ${g}`);
      if (loadGate.hold) await loadGate.hold;
      loads.push(`end ${g}`);
      return doc(3);
    },
    flushDocument: async () => {
      flushes.push(1);
      state.dirty = false;
    },
    useDocument: (_loaded, g) => {
      state.game = g;
    },
    markDirty: () => {
      state.dirty = true;
    },
    screen: () => state.screen,
    setScreen: (s) => {
      state.screen = s;
    },
    toast: (text, tone) => toasts.push([text, tone]),
    notify: (kind, title, body) => notes.push([kind, title, body]),
    beep: (kind) => beeps.push(kind),
    now: () => 1000,
  };
  const flags = { following: signal(false), writesBlocked: signal(false), driverName: signal(""), linkState: signal("") };
  const store = new RemoteStore(world, flags);
  return { store, flags, state, calls, toasts, notes, beeps, loads, flushes, answers, loadGate, storage };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const sharing = (engineers: { id: string; name: string }[]) => ({ role: "sharing", code: "c", engineers: engineers.map((e) => ({ ...e, path: "direct" })) });
const engineer = (state: string, extra: Record<string, unknown> = {}) => ({ role: "engineer", state, driver: "Ana", path: "direct", ...extra });

describe("the link's error text", () => {
  it.each<[string, string | undefined, string]>([
    ["badCode", "remote.err.badCode", "a known code"],
    ["full", "remote.err.full", "four engineers already"],
    ["version", "remote.err.version", "another version"],
    ["timeout", "remote.err.unreachable", "the timeout reads as unreachable"],
    ["sharingStopped", "remote.err.sharingStopped", "the driver stopped"],
    ["gaveUp", "remote.err.gaveUp", "reconnect gave up"],
    ["busy", "remote.err.busy", "busy"],
    ["notWhileFollowing", "remote.err.notWhileFollowing", "following"],
    ["cancelled", "remote.err.cancelled", "cancelled"],
    ["unreachable: timeout", "remote.err.unreachable", "any text beginning with unreachable"],
    ["unreachable", "remote.err.unreachable", "the bare word"],
    ["stop sharing your own session first", undefined, "other texts are shown unchanged"],
    ["Unreachable", undefined, "the prefix is matched exactly"],
    ["toString", undefined, "an object's own property is no code"],
  ])("%j → %s (%s)", (text, key) => {
    expect(linkErrorKey(text)).toBe(key);
  });
});

describe("the status read as outside input", () => {
  it.each<[unknown, string, string]>([
    [null, "off", "nothing"],
    [{ role: "nonsense" }, "off", "an unknown role"],
    [{ role: "sharing", code: 5, engineers: "x" }, "sharing", "a sharing status with bad fields"],
    [{ role: "engineer", state: "weird" }, "engineer", "an unknown state is connecting"],
  ])("%j is role %s (%s)", (value, role) => {
    expect(readRemoteStatus(value).role).toBe(role);
  });

  it("drops engineers without an id and reads names and paths as text", () => {
    const read = readRemoteStatus({ role: "sharing", code: "c", engineers: [{ id: "1", name: 7 }, { name: "x" }, null, { id: 2, name: "B", path: "relay" }] });
    expect(read).toEqual({
      role: "sharing",
      code: "c",
      engineers: [
        { id: "1", name: "", path: "" },
        { id: "2", name: "B", path: "relay" },
      ],
    });
    expect(readRemoteStatus({ role: "engineer", state: "connecting" })).toMatchObject({ state: "connecting", error: undefined });
  });
});

describe("the status steps", () => {
  it("two engineers joining and one leaving in one change give two joined and one left", () => {
    const steps = remoteSteps(
      readRemoteStatus(sharing([{ id: "1", name: "E1" }])),
      readRemoteStatus(
        sharing([
          { id: "2", name: " E2 " },
          { id: "3", name: "  " },
        ]),
      ),
      t,
    );
    expect(steps.notifications.map((n) => [n.kind, n.title])).toEqual([
      ["engineers", 'notify.joined{"name":"E2"}'],
      ["engineers", 'notify.joined{"name":"notify.someone"}'],
      ["engineers", 'notify.left{"name":"E1"}'],
    ]);
  });

  it.each<[unknown, unknown, Partial<ReturnType<typeof remoteSteps>>, string]>([
    [{ role: "off" }, engineer("connecting"), { startFollowing: true, stopFollowing: false, sendDriverState: false }, "following starts"],
    [engineer("connected"), { role: "off" }, { startFollowing: false, stopFollowing: true }, "following ends"],
    [engineer("connecting"), engineer("connected"), { startFollowing: false, stopFollowing: false }, "a state change within following"],
    [{ role: "off" }, sharing([]), { sendDriverState: true }, "sharing starts"],
    [sharing([]), sharing([]), { sendDriverState: false, notifications: [] }, "sharing goes on"],
    [engineer("connected"), engineer("reconnecting"), { notifications: [{ kind: "driverLink", title: "notify.driverLost", body: "notify.driverLostBody" }] }, "the link drops"],
    [engineer("connecting"), engineer("reconnecting"), { notifications: [] }, "no loss before it connected"],
  ])("%j → %j (%s)", (previous, next, expected) => {
    expect(remoteSteps(readRemoteStatus(previous), readRemoteStatus(next), t)).toMatchObject(expected);
  });
});

describe("the path badge", () => {
  it.each<[string, string | undefined]>([
    ["direct", "remote.path.direct"],
    ["relay", "remote.path.relay"],
    ["punching", "remote.path.connecting"],
    ["", undefined],
  ])("%j → %s", (path, label) => {
    expect(pathBadge(path, t)?.label).toBe(label);
  });
});

describe("RemoteStore", () => {
  it("following equals role engineer, and writes stay blocked until the driver's document loads", async () => {
    const f = fixture();
    f.store.handleEvent({ t: "remote", d: engineer("connecting") });
    expect([f.flags.following.value, f.flags.writesBlocked.value, f.flags.driverName.value, f.flags.linkState.value]).toEqual([true, true, "Ana", "connecting"]);
    f.store.handleEvent({ t: "driverState", d: { game: "gt7", screen: 2 } });
    await settle();
    expect([f.state.game, f.state.screen, f.flags.writesBlocked.value]).toEqual(["gt7", 2, false]);
    f.store.handleEvent({ t: "remote", d: { role: "off" } });
    await settle();
    expect([f.flags.following.value, f.flags.writesBlocked.value, f.flags.driverName.value]).toEqual([false, false, ""]);
  });

  it("pane mend: a pane's flags follow the status and its writes stay blocked while following", async () => {
    const f = fixture({ main: false });
    f.store.handleEvent({ t: "remote", d: engineer("connected") });
    f.store.handleEvent({ t: "driverState", d: { game: "gt7", screen: 1 } });
    f.store.handleEvent({ t: "engineerMessage", d: { text: "BOX", kind: "box" } });
    await settle();
    expect([f.flags.following.value, f.flags.writesBlocked.value]).toEqual([true, true]);
    expect([f.loads, f.beeps, f.notes, f.store.message.value]).toEqual([[], [], [], null]);
    f.store.handleEvent({ t: "remote", d: { role: "off" } });
    await settle();
    expect([f.flags.following.value, f.flags.writesBlocked.value, f.loads]).toEqual([false, false, []]);
  });

  it("a driver state known before following is applied when following starts", async () => {
    const f = fixture();
    f.store.handleEvent({ t: "driverState", d: { game: "gt7", screen: 3 } });
    expect(f.store.driver.value).toEqual({ game: "gt7", screen: 3 });
    expect(f.loads).toEqual([]);
    f.store.handleEvent({ t: "remote", d: engineer("connecting") });
    await settle();
    expect([f.state.game, f.state.screen]).toEqual(["gt7", 3]);
  });

  it("a driver state for an unknown game keeps the document and only follows the screen", async () => {
    const f = fixture();
    f.store.handleEvent({ t: "remote", d: engineer("connected") });
    f.store.handleEvent({ t: "driverState", d: { game: "pong", screen: 2 } });
    await settle();
    expect([f.state.game, f.state.screen, f.loads, f.flags.writesBlocked.value]).toEqual(["acc", 2, [], true]);
    expect(f.store.driver.value).toEqual({ game: null, screen: 2 });
  });

  it("one driver-document load at a time, and a second of the same game does nothing", async () => {
    const f = fixture();
    let release: () => void = () => undefined;
    f.loadGate.hold = new Promise((resolve) => {
      release = resolve;
    });
    f.store.handleEvent({ t: "remote", d: engineer("connected") });
    f.store.handleEvent({ t: "driverState", d: { game: "gt7", screen: 0 } });
    f.store.handleEvent({ t: "driverState", d: { game: "f1", screen: 0 } });
    f.store.handleEvent({ t: "driverState", d: { game: "f1", screen: 0 } });
    await settle();
    expect(f.loads).toEqual(["start gt7"]);
    f.loadGate.hold = undefined;
    release();
    await settle();
    await settle();
    expect(f.loads).toEqual(["start gt7", "end gt7", "start f1", "end f1"]);
    expect(f.state.game).toBe("f1");
  });

  it("a load that ends after following stopped leaves the document alone", async () => {
    const f = fixture();
    let release: () => void = () => undefined;
    f.loadGate.hold = new Promise((resolve) => {
      release = resolve;
    });
    f.store.handleEvent({ t: "remote", d: engineer("connected") });
    f.store.handleEvent({ t: "driverState", d: { game: "gt7", screen: 0 } });
    await settle();
    f.loadGate.hold = undefined;
    f.store.handleEvent({ t: "remote", d: { role: "off" } });
    release();
    await settle();
    await settle();
    expect(f.state.game).toBe("acc");
    expect(f.flags.writesBlocked.value).toBe(false);
  });

  it("the own game is restored with lastScreen clamped, and forgotten after", async () => {
    const storage = new MemoryStorage();
    const f = fixture({ storage, lastScreen: 9, settingsGame: "f1" });
    await f.store.connect(" CODE ");
    expect(storage.map.get(kOwnGameKey)).toBe("acc");
    expect(f.calls.at(-1)).toEqual(["remote_connect", { code: "CODE", name: "Me" }]);
    f.store.handleEvent({ t: "remote", d: engineer("connected") });
    f.store.handleEvent({ t: "driverState", d: { game: "gt7", screen: 0 } });
    await settle();
    f.store.handleEvent({ t: "remote", d: { role: "off" } });
    await settle();
    expect([f.state.game, f.state.settingsGame, f.state.screen]).toEqual(["acc", "acc", 3]);
    expect(storage.map.has(kOwnGameKey)).toBe(false);
    expect(f.store.driver.value).toEqual({ game: null, screen: null });
  });

  it.each<[string | undefined, string, string]>([
    ["gt7", "gt7", "a known stored game after a reload"],
    ["pong", "f1", "an unknown stored value falls back to the game setting"],
    [undefined, "f1", "nothing stored"],
  ])("the restore after a reload with %j stored uses %s (%s)", async (stored, expected) => {
    const storage = new MemoryStorage();
    if (stored !== undefined) storage.setItem(kOwnGameKey, stored);
    const f = fixture({ storage, settingsGame: "f1" });
    f.store.handleEvent({ t: "remote", d: engineer("connected") });
    f.store.handleEvent({ t: "remote", d: { role: "off" } });
    await settle();
    expect(f.state.game).toBe(expected);
  });

  it("a failed connect forgets the own game and shows the mapped error", async () => {
    const storage = new MemoryStorage();
    const f = fixture({ storage });
    f.answers.set("remote_connect", () => Promise.reject(new Error("unreachable: no route")));
    expect(await f.store.connect("x")).toBe(false);
    expect(storage.map.has(kOwnGameKey)).toBe(false);
    expect(f.toasts.at(-1)).toEqual(["remote.err.unreachable", "error"]);
  });

  it("connect flushes a dirty document first and toasts the driver's name", async () => {
    const f = fixture();
    f.state.dirty = true;
    f.answers.set("remote_connect", () => Promise.resolve("Ana"));
    expect(await f.store.connect("x")).toBe(true);
    expect(f.flushes.length).toBe(1);
    expect(f.toasts.at(-1)).toEqual(['remote.connectedTo{"name":"Ana"}', "success"]);
  });

  it.each<[string, string | null, string]>([
    ["x".repeat(200), "x".repeat(140), "a message of 200 characters is cut to 140"],
    ["  PUSH  ", "PUSH", "trimmed"],
    ["   ", null, "nothing is sent when empty"],
  ])("send message %#: %s", async (text, sent) => {
    const f = fixture();
    await f.store.sendMessage(text, "push");
    expect(f.calls.find((c) => c[0] === "remote_message")?.[1] ?? null).toEqual(sent === null ? null : { text: sent, kind: "push" });
  });

  it.each<[unknown, { text: string; kind: string } | null, string]>([
    [{ text: "y".repeat(200), kind: "box" }, { text: "y".repeat(140), kind: "box" }, "cut to 140"],
    [{ text: "hi", kind: "launch" }, { text: "hi", kind: "info" }, "an unknown kind is info"],
    [{ text: 5, kind: "box" }, null, "a text that is no string"],
    ["nonsense", null, "no object"],
  ])("engineerMessage %j (%s)", (payload, expected) => {
    const f = fixture();
    f.store.handleEvent({ t: "engineerMessage", d: payload });
    expect(f.store.message.value === null ? null : { text: f.store.message.value.text, kind: f.store.message.value.kind }).toEqual(expected);
    if (expected) {
      expect(f.beeps).toEqual([expected.kind]);
      expect(f.notes).toEqual([["engineerMessage", "notify.msgTitle", expected.text]]);
    }
  });

  it("a dismiss clears the message and each message has a new id", () => {
    const f = fixture();
    f.store.handleEvent({ t: "engineerMessage", d: { text: "a", kind: "box" } });
    f.store.handleEvent({ t: "engineerMessage", d: { text: "b", kind: "box" } });
    expect(f.store.message.value?.id).toBe(2);
    f.store.dismiss();
    expect(f.store.message.value).toBeNull();
  });

  it.each<[unknown, number, string]>([
    [2, 2, "a dashboard screen"],
    [4, 0, "screen 4 (the game overlay's) is ignored"],
    [-1, 0, "below range"],
    [1.5, 0, "not whole"],
    ["1", 0, "not a number"],
  ])("engineerScreen %j → %d (%s)", (screen, expected) => {
    const f = fixture();
    f.store.handleEvent({ t: "engineerScreen", d: { screen } });
    expect(f.state.screen).toBe(expected);
  });

  it.each<[string, boolean, string, [string, string] | undefined, string]>([
    ["acc", true, "acc", ["remote.docConflict", "warning"], "unsaved edits are kept"],
    ["acc", false, "acc", ["remote.docUpdated", "info"], "a clean store takes the new document"],
    ["gt7", false, "acc", undefined, "another game is ignored"],
    ["pong", false, "acc", undefined, "an unknown game is ignored"],
  ])("remoteDocument for %s, dirty %s (%s)", async (game, dirty, held, toast) => {
    const f = fixture();
    f.state.dirty = dirty;
    f.state.screen = 3;
    await f.store.handleRemoteDocument({ game });
    expect(f.state.game).toBe(held);
    expect(f.toasts.at(-1)).toEqual(toast);
    if (toast?.[0] === "remote.docUpdated") expect(f.state.screen).toBe(2);
    if (dirty) expect(f.loads).toEqual([]);
  });

  it("sharing starts: the driver state is sent; joins notify; nothing is sent while off", async () => {
    const f = fixture();
    f.store.sendDriverState();
    expect(f.calls).toEqual([]);
    f.state.game = "gt7";
    f.state.screen = 1;
    f.store.handleEvent({ t: "remote", d: sharing([]) });
    expect(f.calls).toEqual([["remote_driver_state", { game: "gt7", screen: 1 }]]);
    f.store.handleEvent({ t: "remote", d: sharing([{ id: "1", name: "E1" }]) });
    expect(f.notes).toEqual([["engineers", 'notify.joined{"name":"E1"}', ""]]);
  });

  it("a failed remote_status leaves the role off", async () => {
    const f = fixture();
    f.answers.set("remote_status", () => Promise.reject(new Error("unavailable")));
    await f.store.askStatus();
    expect(f.store.status.value).toEqual({ role: "off" });
    f.answers.set("remote_status", () => Promise.resolve(sharing([])));
    await f.store.askStatus();
    expect(f.store.status.value.role).toBe("sharing");
  });

  it("disconnect flushes only once the driver's document is loaded", async () => {
    const f = fixture();
    f.store.handleEvent({ t: "remote", d: engineer("connected") });
    f.state.dirty = true;
    await f.store.disconnect();
    expect(f.flushes.length).toBe(0);
    f.store.handleEvent({ t: "driverState", d: { game: "gt7", screen: 0 } });
    await settle();
    f.state.dirty = true;
    await f.store.disconnect();
    expect(f.flushes.length).toBeGreaterThan(0);
    expect(f.calls.filter((c) => c[0] === "remote_disconnect").length).toBe(2);
  });

  it("the beep: three tones for box, two for the others", () => {
    expect(beepTones("box")).toEqual([880, 880, 880]);
    expect(beepTones("fuel")).toEqual([660, 990]);
  });
});

describe("the link pill", () => {
  it.each<[unknown, { tone: string; text: string } | null, string]>([
    [{ role: "off" }, null, "hidden while off"],
    [
      sharing([
        { id: "1", name: "A" },
        { id: "2", name: "B" },
      ]),
      { tone: "sharing", text: 'remote.pill.sharing{"n":2}' },
      "the engineer count",
    ],
    [engineer("connected"), { tone: "engineer", text: 'remote.pill.engineer{"name":"Ana"}' }, "following, connected"],
    [engineer("reconnecting", { driver: " " }), { tone: "warning", text: 'remote.pill.reconnecting{"name":"remote.driver"}' }, "no name: the word driver"],
    [engineer("connecting"), { tone: "warning", text: 'remote.pill.reconnecting{"name":"Ana"}' }, "not yet connected"],
  ])("%j (%s)", (status, expected) => {
    expect(pillOf(readRemoteStatus(status), t)).toEqual(expected);
  });
});
