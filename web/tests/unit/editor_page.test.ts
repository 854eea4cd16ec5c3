import { describe, expect, it } from "vitest";

import type { DashboardDocument, WidgetNode } from "../../src/dashboard/document/types";
import { widget } from "../support/editor_documents";
import { defaultDashboard } from "../../src/dashboard/templates";
import { obsAddress, gameBarControls } from "../../src/pages/editor/bars";
import { type CommandId, type CommandState, isAvailable, nudgeStep } from "../../src/pages/editor/commands";
import { editAltFor, editAltForDevice, editedOrientation } from "../../src/pages/editor/editing_view";
import { keyAction } from "../../src/pages/editor/keyboard";
import { lookupWidget } from "../../src/dashboard/catalogue";
import { itemFacts, libraryList } from "../../src/pages/editor/library";
import { saveStatus } from "../../src/pages/editor/save_status";

function state(nodes: WidgetNode[], selection: string[], clipboard: string | null = null): CommandState {
  const doc = defaultDashboard("en", "gt7");
  const screens = doc.screens.map((screen, at) => (at === 0 ? { ...screen, nodes } : screen));
  return { doc: { ...doc, screens } as DashboardDocument, screen: 0, selection, clipboard, canUndo: false, canRedo: true };
}

describe("editor commands", () => {
  const nodes = [widget("a", 0, 0), widget("b", 0, 0), widget("c", 0, 0), widget("g", 0, 0, { type: "group" }), widget("k", 0, 0, { parentId: "g" })];
  const cases: [string, CommandState, Partial<Record<CommandId, boolean>>][] = [
    ["nothing selected", state(nodes, []), { delete: false, copy: false, group: false, selectAll: true, save: true, paste: false, undo: false, redo: true, template: false }],
    ["one selected", state(nodes, ["a"]), { delete: true, lock: true, alignLeft: true, group: false, ungroup: false, distributeH: false }],
    ["two selected", state(nodes, ["a", "b"]), { group: true, distributeV: false }],
    ["three selected", state(nodes, ["a", "b", "c"]), { distributeH: true, distributeV: true }],
    ["a group selected", state(nodes, ["g"]), { ungroup: true }],
    ["a clipboard", state(nodes, [], "{}"), { paste: true }],
    ["an empty screen", state([], []), { template: true, selectAll: true }],
  ];
  it.each(cases)("%s", (_name, given, expected) => {
    for (const [id, want] of Object.entries(expected)) expect([id, isAvailable(id as CommandId, given)]).toEqual([id, want]);
  });

  it.each([
    [false, true, 10, 1],
    [true, true, 10, 20],
    [true, false, 10, 10],
    [true, true, 8, 16],
  ])("shift %s, snap %s, grid %i nudges by %i", (shift, snap, grid, step) => {
    expect(nudgeStep(shift, snap, grid)).toBe(step);
  });
});

describe("editor keyboard", () => {
  const press = (key: string, mods: Partial<{ ctrl: boolean; meta: boolean; shift: boolean; alt: boolean }> = {}) => ({
    key,
    ctrl: false,
    meta: false,
    shift: false,
    alt: false,
    ...mods,
  });
  const free = { typing: false, dialog: false };
  it.each([
    [press("z", { ctrl: true }), { kind: "command", id: "undo" }],
    [press("Z", { meta: true, shift: true }), { kind: "command", id: "redo" }],
    [press("y", { ctrl: true }), { kind: "command", id: "redo" }],
    [press("d", { meta: true }), { kind: "command", id: "duplicate" }],
    [press("a", { ctrl: true }), { kind: "command", id: "selectAll" }],
    [press("G", { ctrl: true, shift: true }), { kind: "command", id: "ungroup" }],
    [press("}", { ctrl: true, shift: true }), { kind: "command", id: "front" }],
    [press("[", { meta: true }), { kind: "command", id: "backward" }],
    [press("4", { ctrl: true }), { kind: "screen", screen: 3 }],
    [press("5", { ctrl: true }), undefined],
    [press("Backspace"), { kind: "command", id: "delete" }],
    [press("Escape"), { kind: "clear" }],
    [press("ArrowLeft", { shift: true }), { kind: "nudge", dx: -1, dy: 0, shift: true }],
    [press("a"), undefined],
  ])("%o", (given, expected) => {
    expect(keyAction(given, free)).toEqual(expected);
  });

  it("ignores keys while typing or while a dialog is open", () => {
    expect(keyAction(press("z", { ctrl: true }), { typing: true, dialog: false })).toBeUndefined();
    expect(keyAction(press("Delete"), { typing: false, dialog: true })).toBeUndefined();
  });
});

describe("editor library", () => {
  const options = {
    game: "gt7",
    lang: "en" as const,
    favorites: [],
    recent: ["gear.large", "rpm.bar", "nope", "shift.lights", "delta.number", "map.simple", "speed.number"],
    showSingleSource: true,
  };
  it("lists the DRS value under the game's unavailable values for drs, nothing for ab", () => {
    const drs = libraryList("drs", options);
    const ab = libraryList("ab", options);
    expect(drs.kind === "search" && drs.notSent.map((value) => value.id)).toEqual(["gt7.aero.drs"]);
    expect(ab.kind === "search" && ab.notSent).toEqual([]);
  });
  it("lists no unavailable values for a game without the list", () => {
    const list = libraryList("drs", { ...options, game: "acc" });
    expect(list.kind === "search" && list.notSent).toEqual([]);
  });
  it("shows the first five known recent types", () => {
    const list = libraryList("", options);
    expect(list.kind === "browse" && list.recent.map((entry) => entry.type)).toEqual(["gear.large", "rpm.bar", "shift.lights", "delta.number", "map.simple"]);
    expect(list.kind === "browse" && list.groups[0]?.category).toBe("Essentials");
  });
});

describe("editor library items", () => {
  const entry = (type: string) => {
    const found = lookupWidget(type);
    if (!found) throw new Error(type);
    return found;
  };
  it("shows Packet B+ for GT7 and dims it while packet A frames arrive", () => {
    const wheel = entry("steering.wheel");
    expect(itemFacts(wheel, "gt7", { hasData: false, cap: 0 })).toMatchObject({ level: "packet.B", unavailableNow: false });
    expect(itemFacts(wheel, "gt7", { hasData: true, cap: 1 })).toMatchObject({ level: "packet.B", unavailableNow: true });
    expect(itemFacts(wheel, "gt7", { hasData: true, cap: 2 }).unavailableNow).toBe(false);
  });
  it("gives no packet level on a game without packets", () => {
    expect(itemFacts(entry("steering.wheel"), "acc", { hasData: true, cap: 1 })).toMatchObject({ level: undefined, unavailableNow: false });
    expect(itemFacts(entry("delta.number"), "acc", { hasData: false, cap: 0 }).source).toBe("DERIVED");
  });
});

describe("editor orientation", () => {
  const landscape = { width: 1920, height: 1080 };
  const portrait = { width: 1080, height: 1920 };
  it("maps the buttons on a portrait canvas the other way round", () => {
    expect(editAltFor("portrait", landscape)).toBe(true);
    expect(editAltFor("portrait", portrait)).toBe(false);
    expect(editAltFor("landscape", portrait)).toBe(true);
    expect(editedOrientation(false, portrait)).toBe("portrait");
    expect(editedOrientation(true, portrait)).toBe("landscape");
    expect(editAltForDevice(true, portrait)).toBe(false);
    expect(editAltForDevice(false, portrait)).toBe(true);
  });
});

describe("editor save status", () => {
  const saved = (seconds: number) => saveStatus({ saving: false, dirty: false, lastSavedAt: 0 }, seconds * 1000);
  it.each([
    [4, { key: "editor.saved", ago: { key: "time.justNow" } }],
    [59, { key: "editor.saved", ago: { key: "time.secondsAgo", n: 59 } }],
    [61, { key: "editor.saved", ago: { key: "time.minutesAgo", n: 1 } }],
  ])("%i s after a save", (seconds, expected) => {
    expect(saved(seconds)).toEqual(expected);
  });
  it("puts saving over unsaved over saved", () => {
    expect(saveStatus({ saving: true, dirty: true, lastSavedAt: 0 }, 0)).toEqual({ key: "editor.saving" });
    expect(saveStatus({ saving: false, dirty: true, lastSavedAt: 0 }, 0)).toEqual({ key: "editor.unsaved" });
    expect(saveStatus({ saving: false, dirty: false, lastSavedAt: null }, 0)).toBeNull();
  });
});

describe("editor overlay bars", () => {
  it("shows the game overlay's buttons only in the desktop app off phones", () => {
    expect(gameBarControls("desktop", false)).toBe(true);
    expect(gameBarControls("ws", false)).toBe(false);
    expect(gameBarControls("desktop", true)).toBe(false);
  });
  it.each([
    [{ port: 37850 }, "http://127.0.0.1:37850/?overlay=1&screen=6"],
    [{ port: null }, undefined],
    [{ port: "x" }, undefined],
    [{ port: 70000 }, undefined],
    [{ port: 0 }, undefined],
    [{ port: 80.5 }, undefined],
    [null, undefined],
  ])("overlay_status %o", (status, expected) => {
    expect(obsAddress(status)).toBe(expected);
  });
});
