import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { defaultSettings, defaultTrackLayout, type AppSettings } from "../../src/settings/defaults";
import { driverColor, normalizeTrackLayout, readFloatPos, updateLearnedPitLoss, updateManualPitLoss } from "../../src/settings/helpers";
import { readSettings } from "../../src/settings/hydrate";
import { SettingsSaver } from "../../src/settings/saving";
import { SettingsStore } from "../../src/settings/store";

// A path into the document and the value it reads as.
type Row = [stored: string, path: string, value: unknown];

function at(settings: AppSettings, path: string): unknown {
  return path.split(".").reduce<unknown>((value, key) => (value as Record<string, unknown>)[key], settings);
}

const pitLoss = (seconds: number, key = "k") => ({ key, trackName: "T", seconds, stops: 1, sessions: ["s"], at: 1 });

describe("reading a stored settings document", () => {
  it.each<Row>([
    ['{"voice":{"local":false}}', "voice.output", "discord"],
    ['{"voice":{"local":false}}', "voice.volume", 0.9],
    ['{"voice":{"local":true}}', "voice.output", "app"],
    ['{"voice":{"output":"both"}}', "voice.output", "discord"],
    ['{"voice":{"output":"radio"}}', "voice.output", "app"],
    ['{"voice":{"lang":"fr"}}', "voice.lang", "pt-BR"],
    ['{"voice":{"lang":"en"}}', "voice.lang", "en"],
    ['{"voice":{"volume":1.2}}', "voice.volume", 0.9],
    ['{"voice":{"max":{"enabled":"true","comments":"no"}}}', "voice.max", { enabled: false, comments: true }],
    ['{"voice":{"max":{"enabled":true,"comments":false}}}', "voice.max", { enabled: true, comments: false }],
    ['{"fullscreenMonitor":"2"}', "fullscreenMonitor", null],
    ['{"fullscreenMonitor":2}', "fullscreenMonitor", 2],
    ['{"favorites":["gear.large",3]}', "favorites", defaultSettings().favorites],
    ['{"favorites":["a"]}', "favorites", ["a"]],
    ['{"retentionDays":1e400}', "retentionDays", 0],
    ['{"retentionDays":3650}', "retentionDays", 3650],
    ['{"retentionDays":3651}', "retentionDays", 0],
    ['{"retentionDays":-1}', "retentionDays", 0],
    ['{"game":"xyz"}', "game", "gt7"],
    ['{"game":"acc"}', "game", "acc"],
    ['{"game":"__proto__"}', "game", "gt7"],
    ['{"overlay":{"phone":"true","phoneKey":"abcde"}}', "overlay.phone", false],
    ['{"overlay":{"phone":"true","phoneKey":"abcde"}}', "overlay.phoneKey", ""],
    ['{"overlay":{"phone":true,"phoneKey":"abcdefghij012345"}}', "overlay.phoneKey", "abcdefghij012345"],
    ['{"overlay":{"phoneKey":"abcdefghij01234-"}}', "overlay.phoneKey", ""],
    ['{"overlay":{"screen":4}}', "overlay.screen", -1],
    ['{"overlay":{"screen":5}}', "overlay.screen", 5],
    ['{"overlay":{"bgOpacity":1.5,"gameOpacity":-0.1}}', "overlay", defaultSettings().overlay],
    ['{"engine":{"engineerLevel":"loud","fuelWindow":5}}', "engine", { ...defaultSettings().engine, fuelWindow: 5 }],
    ['{"engine":{"engineerLevel":"essential","fuelWindow":500}}', "engine.fuelWindow", 500],
    ['{"engine":{"engineerLevel":"essential"}}', "engine.engineerLevel", "essential"],
    ['{"uiScale":3}', "uiScale", 1],
    ['{"uiScale":1.25}', "uiScale", 1.25],
    ['{"units":{"speed":"knots","pressure":"bar"}}', "units", { speed: "kmh", temperature: "c", pressure: "bar" }],
    ['{"packetMode":"D"}', "packetMode", "AUTO"],
    ['{"packetMode":"TILDE"}', "packetMode", "TILDE"],
    ['{"theme":"light"}', "theme", "dark"],
    ['{"viewerFps":90}', "viewerFps", 60],
    ['{"viewerFps":120}', "viewerFps", 120],
    ['{"viewerFit":"x","viewerRotate":"x","viewerNav":"x","fullscreenStyle":"x"}', "viewerNav", "auto"],
    ['{"viewerFit":"x","viewerRotate":"x","viewerNav":"x","fullscreenStyle":"x"}', "fullscreenStyle", "fullscreen"],
    ['{"gameConn":{"f1Port":1023,"forzaPort":65536}}', "gameConn", { f1Port: 20777, forzaPort: 5300, acIp: "" }],
    ['{"gameConn":{"f1Port":1024,"forzaPort":65535,"acIp":"10.0.0.2"}}', "gameConn", { f1Port: 1024, forzaPort: 65535, acIp: "10.0.0.2" }],
    ['{"gameConn":{"f1Port":2000.5}}', "gameConn.f1Port", 20777],
    ['{"gameConn":{"acIp":"10.0.0.256"}}', "gameConn.acIp", ""],
    ['{"gameConn":{"acIp":" 10.0.0.2"}}', "gameConn.acIp", ""],
    ['{"viewerFit":"x","viewerRotate":"x"}', "viewerFit", "fill"],
    ['{"viewerFit":"x","viewerRotate":"x"}', "viewerRotate", "adapt"],
    ['{"viewerFit":"fit","viewerRotate":"keep","viewerNav":"hidden","fullscreenStyle":"borderless"}', "viewerRotate", "keep"],
    ['{"overlay":{"bgOpacity":0,"gameOpacity":1}}', "overlay.gameOpacity", 1],
    ['{"units":{"temperature":"k"}}', "units.temperature", "c"],
    ['{"psIp":"192.168.1.300"}', "psIp", ""],
    ['{"psIp":"192.168.1.30"}', "psIp", "192.168.1.30"],
    ['{"psIp":"ps5.local"}', "psIp", ""],
    ['{"psIp":"01.2.3.4"}', "psIp", ""],
    ['{"recent":["a","b","c","d","e","f","g","h"]}', "recent", ["a", "b", "c", "d", "e", "f", "g", "h"]],
    ['{"recent":["a","b","c","d","e","f","g","h","i"]}', "recent", []],
    ['{"shortcuts":{"screens":["1","2","3"],"next":"n"}}', "shortcuts.screens", ["1", "2", "3", "4"]],
    ['{"shortcuts":{"screens":["1","2","3"],"next":"n"}}', "shortcuts.next", "n"],
    ['{"language":"de"}', "language", "en"],
    ['{"language":"pt-BR"}', "language", "pt-BR"],
    ['{"unknown":1,"technical":true}', "technical", true],
    ['{"technical":"yes"}', "technical", false],
    ['{"notify":{"enabled":false,"kinds":{"bestLap":false,"other":true}}}', "notify.kinds.bestLap", false],
    ['{"notify":{"enabled":false}}', "notify.enabled", false],
    [`{"pitLosses":[${JSON.stringify(pitLoss(600))},${JSON.stringify(pitLoss(600.1))}]}`, "pitLosses", [pitLoss(600)]],
    ['{"pitLosses":[{"key":"k","trackName":"T","seconds":5,"stops":1.5,"sessions":[],"at":1}]}', "pitLosses", []],
    ['{"pitLossManual":[{"key":"k","trackName":"T","seconds":5,"stops":2,"at":1}]}', "pitLossManual", [{ key: "k", trackName: "T", seconds: 5, at: 1 }]],
    ['{"floatPos":{"hud.a":{"x":0.5,"y":1},"Bad":{"x":0,"y":0},"b":{"x":2,"y":0},"c":{"x":"0","y":0}}}', "floatPos", { "hud.a": { x: 0.5, y: 1 } }],
    ["not json", "theme", "dark"],
    ["[1,2]", "game", "gt7"],
    ["null", "retentionDays", 0],
  ])("%s reads %s as %j", (stored, path, value) => {
    expect(at(readSettings(stored, "en"), path)).toEqual(value);
  });

  it("keeps 400 of 401 valid pit losses, the last ones", () => {
    const list = Array.from({ length: 401 }, (_, i) => pitLoss(10, `k${i}`));
    const read = readSettings(JSON.stringify({ pitLosses: list }), "en").pitLosses;
    expect(read).toHaveLength(400);
    expect(read[0]!.key).toBe("k1");
  });

  it("reads only the first 20 floating positions", () => {
    const stored = Object.fromEntries(Array.from({ length: 25 }, (_, i) => [`p${i}`, { x: 0, y: 0 }]));
    expect(Object.keys(readFloatPos(stored))).toHaveLength(20);
  });

  it("takes the browser language when the document names none, and writes keys in document order", () => {
    expect(readSettings(null, "pt-PT").language).toBe("pt-BR");
    expect(readSettings("{}", "en-GB").language).toBe("en");
    expect(Object.keys(readSettings('{"notify":{},"language":"en"}', "en"))).toEqual(Object.keys(defaultSettings()));
  });
});

describe("pit-loss updates", () => {
  it("sets manual losses rounded to 0.1 and removes them with null", () => {
    let list = updateManualPitLoss([], "k", "Track", 12.34, 5);
    expect(list).toEqual([{ key: "k", trackName: "Track", seconds: 12.3, at: 5 }]);
    list = updateManualPitLoss(list, "k", "Track", 20, 6);
    expect(list).toEqual([{ key: "k", trackName: "Track", seconds: 20, at: 6 }]);
    expect(updateManualPitLoss(list, "k", "Track", null, 7)).toEqual([]);
    expect(updateManualPitLoss(list, "other", "Track", null, 7)).toBe(list);
    expect(updateManualPitLoss(list, "", "Track", 3, 7)).toBe(list);
    expect(updateManualPitLoss(list, "k", "Track", 601, 7)).toBe(list);
    expect(updateManualPitLoss(list, "k", "x".repeat(200), 9, 7)[0]!.trackName).toHaveLength(160);
  });

  it("averages learned losses by stops and counts a session once", () => {
    const start = [{ key: "k", trackName: "T", seconds: 20, stops: 2, sessions: ["a"], at: 1 }];
    const next = updateLearnedPitLoss(start, "k", "T2", "b", { seconds: 26, stops: 1 }, 9);
    expect(next).toEqual([{ key: "k", trackName: "T2", seconds: 22, stops: 3, sessions: ["a", "b"], at: 9 }]);
    expect(updateLearnedPitLoss(next, "k", "T2", "b", { seconds: 26, stops: 1 }, 10)).toBe(next);
    expect(updateLearnedPitLoss(next, "k", "T2", "c", { seconds: 0, stops: 1 }, 10)).toBe(next);
    const other = updateLearnedPitLoss(next, "m", "M", "c", { seconds: 30.04, stops: 2 }, 11);
    expect(other.map((e) => [e.key, e.seconds])).toEqual([
      ["k", 22],
      ["m", 30],
    ]);
    expect(updateLearnedPitLoss(other, "k", "T", "d", { seconds: 22, stops: 1 }, 12).map((e) => e.key)).toEqual(["m", "k"]);
  });
});

describe("the lap study layout", () => {
  it.each<[unknown, unknown]>([
    ["nope", defaultTrackLayout()],
    [[], defaultTrackLayout()],
    [[{ type: "sofa" }, null, 3], defaultTrackLayout()],
    [
      [
        { id: "map", type: "map" },
        { id: "map", type: "map", laps: "c", lines: "colors" },
      ],
      [
        { id: "map", type: "map", w: 6, h: 8, laps: "both", lines: "styles" },
        { id: "map+", type: "map", w: 6, h: 8, laps: "both", lines: "colors" },
      ],
    ],
    [[{ type: "chart", w: 20, h: 1.4, channel: "brake", strips: "no" }], [{ id: "chart", type: "chart", w: 12, h: 3, channel: "brake", strips: true }]],
    [[{ id: "x".repeat(50), type: "gg", w: 2.6, h: 99 }], [{ id: "x".repeat(40), type: "gg", w: 3, h: 16 }]],
  ])("normalises %j", (stored, layout) => {
    expect(normalizeTrackLayout(stored)).toEqual(layout);
  });

  it("reads no more than 24 panels", () => {
    expect(normalizeTrackLayout(Array.from({ length: 30 }, () => ({ type: "laps" })))).toHaveLength(24);
  });
});

describe("driver colours", () => {
  it("takes valid entries and falls back to the default of index mod 8", () => {
    expect(driverColor(["#123456", "red"], 0)).toBe("#123456");
    expect(driverColor(["#123456", "red"], 1)).toBe("#3d8bff");
    expect(driverColor([], 9)).toBe("#3d8bff");
  });
});

describe("the settings store", () => {
  it("toggles favourites, keeps 8 recent types newest first, and merges patches shallowly", () => {
    const store = new SettingsStore();
    expect(store.loaded.value).toBe(false);
    store.toggleFavorite("rpm.bar");
    store.toggleFavorite("new.widget");
    expect(store.value.favorites).toEqual(["gear.large", "shift.lights", "delta.number", "map.simple", "new.widget"]);
    for (const id of ["a", "b", "c", "d", "e", "f", "g", "h", "i", "c"]) store.pushRecent(id);
    expect(store.value.recent).toEqual(["c", "i", "h", "g", "f", "e", "d", "b"]);
    store.set({ units: { speed: "mph", temperature: "f", pressure: "bar" } });
    expect(store.snapshot().units).toEqual({ speed: "mph", temperature: "f", pressure: "bar" });
    store.hydrate('{"theme":"oled"}', "en");
    expect([store.loaded.value, store.value.theme, store.value.recent]).toEqual([true, "oled", []]);
  });
});

describe("saving the settings", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function saver(save: (json: string) => Promise<unknown> = () => Promise.resolve(null), load = () => Promise.resolve<unknown>(null)) {
    const store = new SettingsStore();
    const saves: string[] = [];
    const instance = new SettingsSaver(store, {
      save: (json) => {
        saves.push(json);
        return save(json);
      },
      load,
    });
    return { store, saves, instance };
  }

  it("saves nothing before the first hydrate and nothing for the loaded text", async () => {
    const { store, saves, instance } = saver();
    store.set({ theme: "oled" });
    await vi.advanceTimersByTimeAsync(1_000);
    expect(saves).toEqual([]);
    instance.hydrate('{"theme":"contrast"}', "en");
    await vi.advanceTimersByTimeAsync(1_000);
    expect(saves).toEqual([]);
  });

  it("sends one save 400 ms after the second of two changes 300 ms apart", async () => {
    const { store, saves, instance } = saver();
    instance.hydrate(null, "en");
    store.set({ theme: "oled" });
    await vi.advanceTimersByTimeAsync(300);
    store.set({ uiScale: 1.1 });
    await vi.advanceTimersByTimeAsync(399);
    expect(saves).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(saves).toHaveLength(1);
    expect(JSON.parse(saves[0]!)).toMatchObject({ theme: "oled", uiScale: 1.1 });
  });

  it("sends nothing for a change back to the saved text", async () => {
    const { store, saves, instance } = saver();
    instance.hydrate(null, "en");
    store.set({ theme: "oled" });
    store.set({ theme: "dark" });
    await vi.advanceTimersByTimeAsync(1_000);
    expect(saves).toEqual([]);
  });

  it("retries after a failed save, one save at a time", async () => {
    let fail = true;
    let inFlight = 0;
    let most = 0;
    const { store, saves, instance } = saver(async () => {
      most = Math.max(most, ++inFlight);
      await new Promise((done) => setTimeout(done, 50));
      --inFlight;
      if (fail) throw new Error("disk full");
    });
    instance.hydrate(null, "en");
    store.set({ theme: "oled" });
    const failed = expect(instance.save()).rejects.toThrow("disk full");
    await vi.advanceTimersByTimeAsync(100);
    await failed;
    fail = false;
    const a = instance.save();
    const b = instance.save();
    await vi.advanceTimersByTimeAsync(200);
    await Promise.all([a, b]);
    expect(saves).toHaveLength(2);
    expect(most).toBe(1);
  });

  it("reloads another window's document and keeps its own when the load fails", async () => {
    let answer: () => Promise<unknown> = () => Promise.resolve('{"theme":"oled","game":"acc"}');
    const { store, saves, instance } = saver(undefined, () => answer());
    instance.hydrate('{"language":"pt-BR"}', "en");
    await instance.reload();
    expect([store.value.theme, store.value.game, store.value.language]).toEqual(["oled", "acc", "pt-BR"]);
    answer = () => Promise.reject(new Error("gone"));
    await instance.reload();
    expect(store.value.theme).toBe("oled");
    await vi.advanceTimersByTimeAsync(1_000);
    expect(saves).toEqual([]);
  });
});
