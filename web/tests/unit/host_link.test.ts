import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { errorCode, errorText } from "../../src/host/errors";
import { createLink, kLogLimit, makeOriginId } from "../../src/host/link";
import { createNoneHost, documentKey } from "../../src/host/none";
import { bridgeUrl } from "../../src/host/ws";
import { statusPayload } from "../support/event_payloads";
import { FakeBridge, FakeSocket, MemoryStorage, counterRandom, world } from "../support/fake_world";

const kIdleUpdate = {
  phase: "idle",
  currentVersion: "0.7.0",
  available: null,
  downloadedBytes: 0,
  totalBytes: null,
  blocker: null,
  unsupportedReason: null,
  error: null,
  restartRequired: false,
};

const flushPromises = () => new Promise<void>((done) => setImmediate(done));

describe("choosing the host", () => {
  it.each([
    ["?overlay=1", "http:", "ws://192.0.2.1:37850/ws"],
    ["?overlay=1", "https:", "ws://127.0.0.1:37840"],
    ["?overlay=1&devbridge=4000", "http:", "ws://127.0.0.1:4000"],
    ["?devbridge=12345", "https:", "ws://127.0.0.1:12345"],
    ["?devbridge=123", "http:", "ws://127.0.0.1:37840"],
    ["?devbridge=123456", "http:", "ws://127.0.0.1:37840"],
    ["?devbridge=12a4", "http:", "ws://127.0.0.1:37840"],
    ["", "http:", "ws://127.0.0.1:37840"],
  ])("%s over %s bridges to %s", (search, protocol, url) => {
    expect(bridgeUrl({ search, protocol, host: "192.0.2.1:37850" })).toBe(url);
  });

  it("starts on none, shares one attempt, and ends on none when the socket closes unopened", async () => {
    const sockets: FakeSocket[] = [];
    const link = createLink(world({ openSocket: (url) => (sockets.push(new FakeSocket(url)), sockets.at(-1)!) }));
    expect(link.currentHost().kind).toBe("none");
    const first = link.connectHost();
    expect(link.connectHost()).toBe(first);
    sockets[0]!.close();
    const host = await first;
    expect(host.kind).toBe("none");
    expect(sockets).toHaveLength(1);
    await expect(host.call("app_info")).rejects.toThrow("telemetry engine unavailable");
  });

  it("makes 8 lowercase base-36 origin ids", () => {
    expect(makeOriginId(counterRandom)).toMatch(/^[0-9a-z]{8}$/);
    expect(makeOriginId((b) => b.fill(35))).toBe("zzzzzzzz");
  });
});

describe("the desktop host", () => {
  it("subscribes with a channel, forwards calls and acknowledges frames once per animation frame", async () => {
    const bridge = new FakeBridge();
    const scheduled: (() => void)[] = [];
    const link = createLink(world({ scope: { __VARNELL_IPC__: bridge }, schedule: (cb) => scheduled.push(cb) }));
    const host = await link.connectHost();
    expect(host).toMatchObject({ kind: "desktop", native: true });
    expect(bridge.invocations[0]).toEqual({ command: "subscribe", args: { onEvent: bridge.channel } });

    await host.call("app_info");
    expect(bridge.requests("app_info")[0]!.args).toEqual({ method: "app_info", params: {} });

    const frame = { t: "frame", d: { seq: 1, t: 0, cap: 1, source: 1, v: [1, null] } };
    bridge.push(frame);
    bridge.push(JSON.stringify(frame));
    expect(scheduled).toHaveLength(1);
    expect(bridge.requests("frame_ack")).toHaveLength(0);
    scheduled.shift()!();
    expect(bridge.requests("frame_ack")).toEqual([{ command: "request", args: { method: "frame_ack", params: {} } }]);
    bridge.push(frame);
    expect(scheduled).toHaveLength(1);
    bridge.push("not json");
    bridge.push({ t: "status", d: {} });
    expect(scheduled).toHaveLength(1);
  });

  it("rejects with the back end's error text", async () => {
    const bridge = new FakeBridge();
    bridge.answers.version_load = () => {
      throw new Error("no such version");
    };
    const link = createLink(world({ scope: { __VARNELL_IPC__: bridge }, schedule: () => undefined }));
    await link.connectHost();
    await expect(link.call("version_load", { id: "x" })).rejects.toThrow("no such version");
  });

  // The desktop bridge rejects with {code, message} (core/bridge/error_code.cpp writes it); the
  // page's error keeps both, the message the back end's text as it was.
  it.each([
    ["unknownRequest", "unknown request: no_such_method"],
    ["badParams", "missing or invalid driverId"],
    ["notWhileFollowing", "notWhileFollowing"],
    ["busy", "app data is being updated"],
    ["denied", "file access denied: choose the file in the dialog"],
    ["notFound", "session not found"],
    ["unavailable", "Automatic updates are unavailable for this build"],
    ["failed", "the track list could not be read"],
  ] as const)("a %s failure keeps its code and its text %j", async (code, message) => {
    const bridge = new FakeBridge();
    bridge.answers.some_request = () => {
      throw { code, message };
    };
    const link = createLink(world({ scope: { __VARNELL_IPC__: bridge }, schedule: () => undefined }));
    await link.connectHost();
    const failure = await link.call("some_request").catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(Error);
    expect([errorCode(failure), errorText(failure)]).toEqual([code, message]);
  });

  it("a code outside the contract is left out, the text kept", async () => {
    const bridge = new FakeBridge();
    bridge.answers.some_request = () => {
      throw { code: "madeUp", message: "odd" };
    };
    const link = createLink(world({ scope: { __VARNELL_IPC__: bridge }, schedule: () => undefined }));
    await link.connectHost();
    const failure = await link.call("some_request").catch((error: unknown) => error);
    expect([errorCode(failure), errorText(failure)]).toEqual([undefined, "odd"]);
    const none = createNoneHost(undefined);
    const refused = await none.call("app_info").catch((error: unknown) => error);
    expect([errorCode(refused), errorText(refused)]).toEqual(["unavailable", "telemetry engine unavailable"]);
  });
});

describe("event routing", () => {
  it("feeds the store, the listener groups and filters the page's own synced echoes", () => {
    const link = createLink(world());
    const seen: unknown[] = [];
    link.onNotice((d) => seen.push(["notice", d]));
    link.onUpdate((d) => seen.push(["update", d]));
    const off = link.onRemote((e) => seen.push(["remote", e]));
    link.onSynced((what, game) => seen.push(["synced", what, game]));

    link.route({ t: "status", d: statusPayload({ state: "WAITING_FOR_GAME", source: "live" }) });
    expect(link.telemetry.status).toEqual(statusPayload({ state: "WAITING_FOR_GAME", source: "live" }));
    link.route('{"t":"notice","d":{"kind":"connected"}}');
    link.route({ t: "update", d: kIdleUpdate });
    link.route({ t: "driverState", d: 1 });
    off();
    link.route({ t: "engineerScreen", d: 2 });
    link.route({ t: "synced", d: { what: "settings", game: null, origin: link.origin } });
    link.route({ t: "synced", d: { what: "document", game: "acc", origin: "other000" } });
    link.route({ t: "synced" });
    link.route({ t: "mystery", d: 1 });
    link.route("{broken");
    expect(seen).toEqual([
      ["notice", { kind: "connected" }],
      ["update", kIdleUpdate],
      ["remote", { t: "driverState", d: 1 }],
      ["synced", "document", "acc"],
    ]);
  });

  it("a throwing listener does not keep the others from their event", () => {
    const link = createLink(world());
    const seen: unknown[] = [];
    link.onOverlay(() => {
      throw new Error("broken listener");
    });
    link.onOverlay((d) => seen.push(d));
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    link.route({ t: "overlay", d: 5 });
    error.mockRestore();
    expect(seen).toEqual([5]);
  });
});

describe("the save handshake", () => {
  async function desktopLink() {
    const bridge = new FakeBridge();
    const link = createLink(world({ scope: { __VARNELL_IPC__: bridge }, schedule: () => undefined }));
    await link.connectHost();
    return { bridge, link };
  }

  it("runs pane flush listeners before flush listeners and answers ok", async () => {
    const { bridge, link } = await desktopLink();
    const order: string[] = [];
    link.onPaneFlush(async () => {
      await flushPromises();
      order.push("pane");
    });
    link.onFlush(() => order.push("settings"));
    bridge.push({ t: "flush", d: { requestId: 7, pane: true } });
    await vi.waitFor(() => expect(bridge.requests("flushed")).toHaveLength(1));
    expect(order).toEqual(["pane", "settings"]);
    expect(bridge.requests("flushed")[0]!.args.params).toEqual({ requestId: 7, ok: true });
  });

  it("answers ok false when a flush listener fails, and ignores failing pane listeners", async () => {
    const { bridge, link } = await desktopLink();
    link.onPaneFlush(() => {
      throw new Error("pane");
    });
    link.onFlush(() => Promise.resolve());
    const off = link.onFlush(() => Promise.reject(new Error("session still pending")));
    bridge.push({ t: "flush", d: { requestId: 8, pane: true } });
    await vi.waitFor(() => expect(bridge.requests("flushed")).toHaveLength(1));
    expect(bridge.requests("flushed")[0]!.args.params).toEqual({ requestId: 8, ok: false });
    off();
    bridge.push({ t: "flush", d: { requestId: 9 } });
    await vi.waitFor(() => expect(bridge.requests("flushed")).toHaveLength(2));
    expect(bridge.requests("flushed")[1]!.args.params).toEqual({ requestId: 9, ok: true });
  });
});

describe("the log", () => {
  it("sends each text once, stops after 501 distinct texts, and never on the none host", async () => {
    const bridge = new FakeBridge();
    const link = createLink(world({ scope: { __VARNELL_IPC__: bridge }, schedule: () => undefined }));
    link.log("warn", "before the host");
    await link.connectHost();
    link.log("warn", "same");
    link.log("error", "same");
    for (let i = 0; i < kLogLimit + 10; ++i) link.log("info", `text ${i}`);
    const sent = bridge.requests("log").map((r) => (r.args.params as { message: string }).message);
    expect(sent[0]).toBe("same");
    expect(sent).toHaveLength(501);
    expect(sent.at(-1)).toBe("text 499");
  });

  it("reports a failed local network request and answers false; true off the desktop", async () => {
    const bridge = new FakeBridge();
    const link = createLink(world({ scope: { __VARNELL_IPC__: bridge }, schedule: () => undefined }));
    expect(await link.ensureLocalNetwork()).toBe(true);
    await link.connectHost();
    bridge.answers.ensure_local_network = () => ({ granted: false });
    expect(await link.ensureLocalNetwork()).toBe(false);
    bridge.answers.ensure_local_network = () => ({ granted: true });
    expect(await link.ensureLocalNetwork()).toBe(true);
    bridge.answers.ensure_local_network = () => {
      throw new Error("denied by policy");
    };
    expect(await link.ensureLocalNetwork()).toBe(false);
    expect(bridge.requests("log").at(-1)!.args.params).toEqual({
      level: "warn",
      message: "local network permission request failed: denied by policy",
    });
  });
});

describe("the none host", () => {
  it("stores documents and settings under their keys", async () => {
    const storage = new MemoryStorage();
    const link = createLink(world({ storage }));
    await link.connectHost();
    await link.saveDocument('{"a":1}');
    await link.saveDocument('{"b":2}', "acc");
    await link.saveSettings('{"theme":"oled"}');
    expect([...storage.items]).toEqual([
      ["orvane7.document", '{"a":1}'],
      ["orvane7.document.acc", '{"b":2}'],
      ["orvane7.settings", '{"theme":"oled"}'],
    ]);
    expect(await link.call("load_document", { game: "acc" })).toBe('{"b":2}');
    expect(await link.call("load_document", { game: "" })).toBe('{"a":1}');
    expect(await link.call("load_document", { game: "f1" })).toBeNull();
    expect(await link.call("load_app_settings")).toBe('{"theme":"oled"}');
    expect(documentKey(undefined)).toBe("orvane7.document");
  });

  it("gives versions saved in one millisecond unique times and keeps the 30 newest", async () => {
    const host = createNoneHost(new MemoryStorage(), () => 1_700_000_000_000);
    const saved = [];
    for (let i = 0; i < 3; ++i) saved.push(await host.call("version_save", { label: `v${i}`, json: "{}" }));
    expect(saved).toEqual([
      { id: "1700000000000", at: 1_700_000_000_000, label: "v0", bytes: 2 },
      { id: "1700000000001", at: 1_700_000_000_001, label: "v1", bytes: 2 },
      { id: "1700000000002", at: 1_700_000_000_002, label: "v2", bytes: 2 },
    ]);
    for (let i = 3; i < 31; ++i) await host.call("version_save", { json: `[${i}]` });
    const list = (await host.call("version_list")) as { id: string; label: string }[];
    expect(list).toHaveLength(30);
    expect(list[0]!.id).toBe("1700000000030");
    expect(list.at(-1)!.id).toBe("1700000000001");
    expect(list[0]!.label).toBe("");
    expect(await host.call("version_load", { id: "1700000000030" })).toBe("[30]");
    expect(await host.call("version_load", { id: "1700000000000" })).toBeNull();
    await host.call("version_delete", { id: "1700000000030" });
    expect(await host.call("version_list")).toHaveLength(29);
    await expect(host.call("engine_command", {})).rejects.toThrow("telemetry engine unavailable");
    await expect(host.call("__proto__")).rejects.toThrow("telemetry engine unavailable");
  });

  it("pads early times to 13 digits and survives storage that throws", async () => {
    const broken = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("quota");
      },
    };
    const host = createNoneHost(broken, () => 42);
    expect(await host.call("version_save", { json: "" })).toMatchObject({ id: "0000000000042" });
    expect(await host.call("load_app_settings")).toBeNull();
  });
});

describe("the WebSocket host", () => {
  let sockets: FakeSocket[];
  beforeEach(() => {
    vi.useFakeTimers();
    sockets = [];
  });
  afterEach(() => vi.useRealTimers());

  async function connected() {
    const link = createLink(world({ openSocket: (url) => (sockets.push(new FakeSocket(url)), sockets.at(-1)!) }));
    const pending = link.connectHost();
    sockets[0]!.open();
    const host = await pending;
    return { link, host };
  }

  it("numbers requests from 1, resolves replies and routes the other messages", async () => {
    const { link, host } = await connected();
    expect(host).toMatchObject({ kind: "ws", native: false });
    const first = host.call("load_app_settings");
    const second = host.call("version_load", { id: "1" });
    expect(sockets[0]!.sent).toEqual(['{"id":1,"method":"load_app_settings","params":{}}', '{"id":2,"method":"version_load","params":{"id":"1"}}']);
    const socket = sockets[0]!;
    socket.receive('{"t":"reply","id":99,"ok":true,"result":1}');
    socket.receive('{"t":"reply","id":2,"ok":false}');
    socket.receive('{"t":"frame","d":{"cap":2,"seq":5,"t":0,"source":1,"v":[3]}}');
    socket.receive("{oops");
    socket.receive(new ArrayBuffer(4));
    socket.receive('{"t":"reply","id":1,"ok":true,"result":"{}"}');
    await expect(first).resolves.toBe("{}");
    await expect(second).rejects.toThrow(/^error$/);
    expect(link.telemetry.seq).toBe(5);
    expect(link.telemetry.read(0)).toBe(3);
  });

  it("times a call out after 10,000 ms and fails calls on close", async () => {
    const { host } = await connected();
    const slow = host.call("storage_info");
    const check = expect(slow).rejects.toThrow("bridge response timeout: storage_info");
    vi.advanceTimersByTime(9_999);
    await Promise.resolve();
    vi.advanceTimersByTime(1);
    await check;
    const cut = host.call("app_info");
    sockets[0]!.close();
    await expect(cut).rejects.toThrow("bridge disconnected");
    await expect(host.call("app_info")).rejects.toThrow("bridge not connected");
  });

  it("reconnects 1,000 ms after every close once it was open", async () => {
    await connected();
    sockets[0]!.close();
    vi.advanceTimersByTime(999);
    expect(sockets).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(sockets).toHaveLength(2);
    sockets[1]!.close();
    vi.advanceTimersByTime(1_000);
    expect(sockets).toHaveLength(3);
    expect(sockets[2]!.url).toBe("ws://127.0.0.1:37840");
  });
});
