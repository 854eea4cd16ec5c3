// The overlay and backup sections' pure parts: addresses, the access key, the warning
// translation, the preview reader and the shortcut registration.
import { signal } from "@preact/signals";
import { describe, expect, it } from "vitest";

import { backupWarnings } from "../../src/app/backup_warnings";
import { failedCombos, registerOverlayShortcuts } from "../../src/app/overlay_shortcuts";
import { readBackupPreview } from "../../src/pages/settings/backup_preview";
import { kKeyLength, newAccessKey, obsAddress, overlayPort, phoneAddress, readOverlayStatus, validAccessKey, widgetAddress } from "../../src/pages/settings/overlay_addresses";

describe("the overlay's addresses", () => {
  it.each<[string, string, string]>([
    [obsAddress(37850, -1), "http://127.0.0.1:37850/?overlay=1", "following the app's screen: no screen"],
    [obsAddress(37850, 0), "http://127.0.0.1:37850/?overlay=1&screen=1", "index 0 is screen 1"],
    [obsAddress(37850, 5), "http://127.0.0.1:37850/?overlay=1&screen=6", "index 5 is screen 6"],
    [phoneAddress("192.168.0.5", 37850, -1, "K") as string, "http://192.168.0.5:37850/?overlay=1&phone=1&screen=1&key=K", "following: phone screen 1"],
    [phoneAddress("192.168.0.5", 37850, 3, "K") as string, "http://192.168.0.5:37850/?overlay=1&phone=1&screen=4&key=K", "a chosen screen"],
    [widgetAddress(37850, 0, "a b&c/d"), "http://127.0.0.1:37850/?overlay=1&screen=1&widget=a+b%26c%2Fd", "the widget id is encoded"],
  ])("%s (%s)", (built, expected) => {
    expect(built).toBe(expected);
  });

  it.each<[string, string]>([
    ["192.168.0.5/evil?x=", "a path or query in the LAN address"],
    ["user@192.168.0.5", "a user part"],
    ["", "no host"],
    ["exa mple", "a blank"],
  ])("the phone address refuses the LAN address %j (%s)", (lanIp) => {
    expect(phoneAddress(lanIp, 37850, 0, "K")).toBeNull();
  });

  it.each<[unknown, number | null]>([
    [37850, 37850],
    [1, 1],
    [65535, 65535],
    [0, null],
    [65536, null],
    [80.5, null],
    ["37850", null],
    [null, null],
  ])("port %j → %j", (value, port) => {
    expect(overlayPort(value)).toBe(port);
  });

  it("reads a status answer, a stopped server and a bad answer", () => {
    expect(readOverlayStatus({ port: 37850, lanIp: "192.168.0.5" })).toEqual({ port: 37850, lanIp: "192.168.0.5" });
    expect(readOverlayStatus({ port: null, lanIp: null })).toEqual({ port: null, lanIp: null });
    expect(readOverlayStatus({ port: "x", lanIp: 3 })).toEqual({ port: null, lanIp: null });
    expect(readOverlayStatus(null)).toEqual({ port: null, lanIp: null });
  });
});

describe("the phone page's access key", () => {
  it.each<[unknown, boolean, string]>([
    ["abcdefghijABCDEFGHIJ", true, "a stored 20-character key is kept"],
    ["a".repeat(16), true, "16 is the shortest"],
    ["a".repeat(64), true, "64 is the longest"],
    ["a".repeat(15), false, "too short"],
    ["a".repeat(65), false, "too long"],
    ["abcdefghijABCDEFGHI-", false, "a sign"],
    ["", false, "empty"],
    [42, false, "not a text"],
  ])("valid(%j) = %j (%s)", (key, valid) => {
    expect(validAccessKey(key)).toBe(valid);
  });

  it("makes 24 letters and digits", () => {
    const key = newAccessKey();
    expect(key).toHaveLength(kKeyLength);
    expect(key).toMatch(/^[A-Za-z0-9]{24}$/);
    expect(validAccessKey(key)).toBe(true);
  });

  // Regression: a byte modulo 62 favoured the first eight characters (bytes 248..255 fold
  // onto them); such bytes are drawn again.
  it("draws bytes of 248 and more again", () => {
    let call = 0;
    const key = newAccessKey((bytes) => {
      bytes.fill(call++ === 0 ? 255 : 248 + (call % 8));
      if (call > 2) for (let at = 0; at < bytes.length; ++at) bytes[at] = at;
      return bytes;
    });
    expect(key).toBe("ABCDEFGHIJKLMNOPQRSTUVWX");
  });
});

describe("the backup warnings", () => {
  const address = "Settings can contain local connection addresses.";
  it.each<{ list: unknown[]; lang: "en" | "pt-BR"; shown: boolean; want: string[]; why: string }>([
    {
      list: ["Kept the local asset at /x/y."],
      lang: "pt-BR",
      shown: false,
      want: ["O arquivo local em /x/y foi mantido."],
      why: "a kept asset in Portuguese with its path",
    },
    {
      list: [address, address],
      lang: "en",
      shown: false,
      want: ["Settings may include local connection addresses. Share backup files only with people you trust."],
      why: "the address warning once",
    },
    { list: [address], lang: "en", shown: true, want: [], why: "not repeated when already on screen" },
    { list: ["Kept local configuration file a.json."], lang: "en", shown: false, want: ["Kept local configuration file a.json."], why: "configuration" },
    {
      list: ["Created a local safety backup before replacing settings: /b/{detail}.zip."],
      lang: "en",
      shown: false,
      want: ["Created a local safety backup before replacing settings: /b/{detail}.zip."],
      why: "a path with braces is kept as it is",
    },
    {
      list: ["Database data was merged, but /d/gt7.db could not be replaced; retry the restore to finish it: busy"],
      lang: "en",
      shown: false,
      want: ["Database data was merged, but /d/gt7.db could not be replaced; retry the restore to finish it: busy"],
      why: "the partial restore with path and detail",
    },
    { list: ["Something new.", 3, null], lang: "pt-BR", shown: false, want: ["Something new."], why: "an unknown text as it comes; no text dropped" },
    { list: ["Kept the local asset at ."], lang: "en", shown: false, want: ["Kept the local asset at ."], why: "no path: shown as it comes" },
  ])("$why", ({ list, lang, shown, want }) => {
    expect(backupWarnings(list, lang, shown)).toEqual(want);
  });
});

describe("the backup preview answer", () => {
  it("reads the counts, the conflicts and the warnings", () => {
    const preview = readBackupPreview({
      token: "t1",
      preview: { manifest: { counts: { sessions: 1, laps: 3, settings: 1, dashboards: 0, tracks: -1 } }, conflictingSessions: ["a", "b"], warnings: ["w", 5] },
    });
    expect(preview?.token).toBe("t1");
    expect(preview?.counts).toMatchObject({ sessions: 1, laps: 3, settings: 1, dashboards: 0, tracks: 0, versions: 0 });
    expect(preview?.conflictingSessions).toBe(2);
    expect(preview?.warnings).toEqual(["w"]);
  });

  // The fault: the back end's manifest carries `settings` as a boolean; read as a count it was
  // always 0, so "Replace settings" stayed disabled for a backup that holds settings.
  it.each<[unknown, number]>([
    [true, 1],
    [false, 0],
    [2, 1],
    [0, 0],
    ["yes", 0],
    [undefined, 0],
  ])("the manifest's settings %j → %d", (settings, expected) => {
    const preview = readBackupPreview({ token: "t", preview: { manifest: { counts: { sessions: 1, settings } } } });
    expect(preview?.counts.settings).toBe(expected);
  });

  it.each([null, {}, { token: "" }, { token: 3 }])("no token, no preview: %j", (answer) => {
    expect(readBackupPreview(answer)).toBeNull();
  });
});

describe("the overlay shortcuts", () => {
  const combos = { toggle: "Ctrl+Shift+O", edit: "Ctrl+Shift+E" };
  it.each<[unknown, string[]]>([
    [{ failed: [] }, []],
    [{ failed: ["toggle"] }, ["Ctrl+Shift+O"]],
    [{ failed: ["edit", "toggle", "edit", "other", 1] }, ["Ctrl+Shift+E", "Ctrl+Shift+O"]],
    [{}, []],
    [null, []],
  ])("failed %j → warnings for %j", (answer, warned) => {
    expect(failedCombos(answer, combos)).toEqual(warned);
  });

  it("registers at start and again on each change, warning per failed entry", async () => {
    const shortcuts = signal(combos);
    const calls: unknown[] = [];
    const warned: string[] = [];
    const stop = registerOverlayShortcuts({
      combos: () => shortcuts.value,
      call: async (method, params) => {
        calls.push([method, params]);
        return { failed: ["edit"] };
      },
      warn: (combo) => warned.push(combo),
    });
    shortcuts.value = { ...combos, edit: "Ctrl+Alt+E" };
    shortcuts.value = { ...combos, edit: "Ctrl+Alt+E" };
    await Promise.resolve();
    await Promise.resolve();
    stop();
    expect(calls).toEqual([
      ["overlay_shortcuts", combos],
      ["overlay_shortcuts", { ...combos, edit: "Ctrl+Alt+E" }],
    ]);
    expect(warned).toEqual(["Ctrl+Shift+E", "Ctrl+Alt+E"]);
  });
});
