import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { autoConnect } from "../../src/app/auto_connect";
import { runStartUp, type StartWorld } from "../../src/app/start_up";
import { UiStore } from "../../src/app/ui_store";
import { windowMode, type WindowMode } from "../../src/app/window_mode";
import type { EngineStatus } from "../../src/host/telemetry";
import { defaultSettings, type AppSettings } from "../../src/settings/defaults";
import { statusPayload } from "../support/event_payloads";

interface Sent {
  at: number;
  what: string;
  params?: unknown;
}

// A start-up world on a fake host: every request and engine command lands in `sent` with the
// fake clock's time.
function fakeWorld(patch: Partial<AppSettings> = {}, options: { mode?: WindowMode; restoreReload?: boolean } = {}) {
  const settings: AppSettings = { ...defaultSettings("en"), wizardDone: true, ...patch };
  const sent: Sent[] = [];
  let status: EngineStatus | null = null;
  const statusListeners = new Set<() => void>();
  const ui = new UiStore();
  const world: StartWorld = {
    mode: options.mode ?? { kind: "main" },
    connectHost: async () => ({ kind: "desktop" }),
    call: async (method, params) => {
      sent.push({ at: Date.now(), what: method, params });
      return null;
    },
    platform: async () => "linux",
    loadSettings: async () => {
      sent.push({ at: Date.now(), what: "load_app_settings" });
    },
    settings: () => settings,
    status: () => status,
    onStatus: (listener) => {
      statusListeners.add(listener);
      return () => statusListeners.delete(listener);
    },
    loadDocument: async () => {
      sent.push({ at: Date.now(), what: "load_document" });
    },
    ui,
    restoreReload: options.restoreReload ?? false,
    openPane: async (page) => {
      sent.push({ at: Date.now(), what: "open_window", params: { page } });
    },
    log: (level, message) => sent.push({ at: Date.now(), what: `log ${level}`, params: message }),
    translate: (key) => key,
    setTitle: (title) => sent.push({ at: Date.now(), what: "title", params: title }),
    engineCommand: (cmd) => sent.push({ at: Date.now(), what: cmd.type, params: cmd }),
    ensureLocalNetwork: async () => {
      sent.push({ at: Date.now(), what: "ensure_local_network" });
      return true;
    },
  };
  const pushStatus = (next: EngineStatus) => {
    status = next;
    for (const listener of statusListeners) listener();
  };
  return { world, sent, ui, pushStatus };
}

const names = (sent: Sent[]) => sent.map((entry) => entry.what);

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
});
afterEach(() => {
  vi.useRealTimers();
});

describe("window mode", () => {
  it.each([
    ["", undefined, undefined, { kind: "main" }],
    ["?window=online", undefined, undefined, { kind: "main" }],
    ["?window=inspector", undefined, undefined, { kind: "pane", page: "inspector" }],
    ["?window=nowhere", undefined, undefined, { kind: "main" }],
    ["?window=sessions", undefined, "tools", { kind: "pane", page: "tools" }],
    ["?overlay=1&window=tools", undefined, undefined, { kind: "overlay" }],
    ["", true, undefined, { kind: "overlay" }],
    // The game overlay window's marker is an object: any true value counts.
    ["", { screen: 5, native: true }, undefined, { kind: "overlay" }],
    ["", 0, "tools", { kind: "pane", page: "tools" }],
  ])("%s (overlay marker %s, pane marker %s)", (search, overlayMarker, paneMarker, expected) => {
    expect(windowMode({ search, overlayMarker, paneMarker })).toEqual(expected);
  });
});

describe("start-up", () => {
  it.each([
    [-1, 7, 3],
    [-1, -4, 0],
    [2, 0, 2],
    [2, 3, 2],
    [9, 1, 3],
  ])("defaultScreen %i with lastScreen %i opens screen %i", async (defaultScreen, lastScreen, screen) => {
    const { world, ui } = fakeWorld({ defaultScreen, lastScreen, autoConnect: false });
    const done = runStartUp(world);
    await vi.runAllTimersAsync();
    await done;
    expect(ui.screen.value).toBe(screen);
  });

  it("sends the first start's requests in order, auto-connects after 1,500 ms and asks for a snapshot again", async () => {
    const { world, sent, pushStatus } = fakeWorld({ retentionDays: 30, gameAuto: true, psIp: "" });
    setTimeout(() => pushStatus(statusPayload({ source: "live", state: "WAITING_FOR_GAME" })), 1600);
    const done = runStartUp(world);
    await vi.runAllTimersAsync();
    await done;
    expect(names(sent)).toEqual([
      "load_app_settings",
      "load_document",
      "setSettings",
      "setAutoRecord",
      "apply_retention",
      "requestSnapshot",
      "ensure_local_network",
      "detectGame",
      "requestSnapshot",
    ]);
    expect(sent.find((entry) => entry.what === "apply_retention")?.params).toEqual({ days: 30 });
    const detect = sent.find((entry) => entry.what === "detectGame");
    expect(detect?.params).toEqual({ type: "detectGame", f1Port: 20777, forzaPort: 5300 });
    expect(detect?.at).toBe(1500);
    expect(sent.at(-1)?.at).toBe(1500);
  });

  it("does not auto-connect when a live status arrives in time", async () => {
    const { world, sent, pushStatus } = fakeWorld({ gameAuto: true });
    setTimeout(() => pushStatus(statusPayload({ source: "live", state: "CONNECTED" })), 200);
    const done = runStartUp(world);
    await vi.runAllTimersAsync();
    await done;
    expect(names(sent)).not.toContain("detectGame");
    expect(sent.at(-1)).toEqual({ at: 200, what: "requestSnapshot", params: { type: "requestSnapshot" } });
  });

  it("skips retention and auto-connect once after a restore reload", async () => {
    const { world, sent } = fakeWorld({ retentionDays: 30, gameAuto: true }, { restoreReload: true });
    const done = runStartUp(world);
    await vi.runAllTimersAsync();
    await done;
    expect(names(sent)).not.toContain("apply_retention");
    expect(names(sent)).not.toContain("detectGame");
    const next = fakeWorld({ retentionDays: 30 });
    const again = runStartUp(next.world);
    await vi.runAllTimersAsync();
    await again;
    expect(names(next.sent)).toContain("apply_retention");
  });

  it("a pane loads its document and page and sends no engine command", async () => {
    const { world, sent, ui } = fakeWorld(
      { lastScreen: 9, overlay: { ...defaultSettings("en").overlay, enabled: true }, pitwall: { windows: ["tools"], reopen: true } },
      { mode: { kind: "pane", page: "inspector" } },
    );
    const done = runStartUp(world);
    await vi.runAllTimersAsync();
    await done;
    expect(names(sent)).toEqual(["load_app_settings", "load_document", "title"]);
    expect(sent.at(-1)?.params).toBe("Varnell — nav.inspector");
    expect(ui.page.value).toBe("inspector");
    expect(ui.screen.value).toBe(3);
  });

  it("reopens the pit-wall panes in order, logging and skipping one that fails", async () => {
    const { world, sent } = fakeWorld({ autoConnect: false, pitwall: { windows: ["tools", "online", "tracks", "analysis"], reopen: true } });
    world.openPane = async (page) => {
      if (page === "tracks") throw new Error("no window");
      sent.push({ at: Date.now(), what: "open_window", params: { page } });
    };
    const done = runStartUp(world);
    await vi.runAllTimersAsync();
    await done;
    const tail = sent.filter((entry) => entry.what === "open_window" || entry.what === "log warn");
    expect(tail.map((entry) => entry.params)).toEqual([{ page: "tools" }, "pit wall: tracks: no window", { page: "analysis" }]);
  });

  it("asks for the overlay with the phone key only when the phone page is on and the key is valid", async () => {
    const overlay = { ...defaultSettings("en").overlay, enabled: true, phone: true, phoneKey: "abcdefABCDEF0123" };
    const { world, sent } = fakeWorld({ autoConnect: false, overlay });
    const done = runStartUp(world);
    await vi.runAllTimersAsync();
    await done;
    expect(sent.find((entry) => entry.what === "overlay_start")?.params).toEqual({ lanKey: "abcdefABCDEF0123" });
  });
});

describe("auto-connect", () => {
  const run = async (patch: Partial<AppSettings>, granted = true) => {
    const sent: unknown[] = [];
    const settings = { ...defaultSettings("en"), ...patch };
    await autoConnect(settings, {
      engineCommand: (cmd) => sent.push(cmd),
      ensureLocalNetwork: async () => {
        sent.push("permission");
        return granted;
      },
    });
    return sent;
  };
  const conn = { f1Port: 20777, forzaPort: 5300, acIp: "" };

  it.each<[string, Partial<AppSettings>, unknown[]]>([
    [
      "gt7 fixed with an address",
      { game: "gt7", gameAuto: false, psIp: "192.168.1.20", packetMode: "AUTO" },
      ["permission", { type: "connectLive", ip: "192.168.1.20", mode: "AUTO" }],
    ],
    ["gt7 fixed without an address", { game: "gt7", gameAuto: false, psIp: "" }, []],
    ["gt7 automatic with an address", { game: "gt7", gameAuto: true, psIp: "10.0.0.2", packetMode: "B" }, ["permission", { type: "connectLive", ip: "10.0.0.2", mode: "B" }]],
    ["gt7 automatic without an address", { game: "gt7", gameAuto: true, psIp: "" }, ["permission", { type: "detectGame", f1Port: 20777, forzaPort: 5300 }]],
    ["ac without an address", { game: "ac", gameAuto: false, gameConn: conn }, []],
    [
      "ac with an address",
      { game: "ac", gameAuto: false, gameConn: { ...conn, acIp: "10.0.0.9" } },
      ["permission", { type: "connectGame", game: "ac", ip: "10.0.0.9", port: null }],
    ],
    ["f1", { game: "f1", gameAuto: false, gameConn: conn }, ["permission", { type: "connectGame", game: "f1", ip: null, port: 20777 }]],
    ["fh", { game: "fh", gameAuto: false, gameConn: conn }, ["permission", { type: "connectGame", game: "fh", ip: null, port: 5300 }]],
  ])("%s", async (_name, patch, expected) => {
    expect(await run(patch)).toEqual(expected);
  });

  it("stops when the permission is refused, except for shared-memory games", async () => {
    expect(await run({ game: "f1", gameAuto: false }, false)).toEqual(["permission"]);
    expect(await run({ game: "acc", gameAuto: false }, false)).toEqual([{ type: "connectGame", game: "acc", ip: null, port: null }]);
  });
});
