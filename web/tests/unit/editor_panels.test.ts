import { describe, expect, it } from "vitest";

import { lookupWidget } from "../../src/dashboard/catalogue";
import { DashboardStore } from "../../src/dashboard/document/store";
import type { DashboardDocument, WidgetNode } from "../../src/dashboard/document/types";
import { applyTheme, customColourCount, kCanvasWidth, patchNodes, resizeCanvas } from "../../src/dashboard/edit";
import { parseDashboard } from "../../src/dashboard/document";
import { defaultDashboard, defaultScreenNames, templateScreenFor } from "../../src/dashboard/templates";
import { channelById } from "../../src/registry";
import { restoreVersion, startOverDocument } from "../../src/pages/editor/dialogs/version_actions";
import { currentTheme, presetTheme } from "../../src/pages/editor/dialogs/theme_choice";
import { checkImage, imageDataUrl, readImageFile } from "../../src/pages/editor/panels/image_check";
import { layerIndent, layerRows } from "../../src/pages/editor/panels/layers";
import { multiBackgroundKey, nodeColourKey } from "../../src/pages/editor/panels/merge_keys";
import { colourTargets, multiBackground, patchEach } from "../../src/pages/editor/panels/multi";
import { readNumberText, stepNumber } from "../../src/pages/editor/panels/numbers";
import { mainChannelOf } from "../../src/pages/editor/panels/option_rules";
import { newRule, ruleUnit } from "../../src/pages/editor/panels/rules";
import { importedScreen, kCanvasPresets } from "../../src/pages/editor/panels/screen_actions";
import { streamPatch, streamPercent, streamSetting } from "../../src/pages/editor/panels/stream";
import { formatChannelValue } from "../../src/viewer/format";
import { resolveValueOptions } from "../../src/viewer/style";
import { kThemePresets, type ThemePreset } from "../../src/viewer/themes";
import { widget } from "../support/editor_documents";

function docWith(nodes: WidgetNode[], canvas = { width: 1920, height: 1080 }): DashboardDocument {
  const doc = defaultDashboard("en", "gt7");
  return { ...doc, canvas, screens: doc.screens.map((screen, at) => (at === 0 ? { ...screen, nodes } : screen)) };
}

function storeWith(doc: DashboardDocument, clock: { now: number }): DashboardStore {
  const store = new DashboardStore({ game: "gt7", screenFor: (at, canvas, game) => templateScreenFor(at, "en", canvas, game), now: () => clock.now });
  store.load(doc, "gt7");
  return store;
}

describe("the panels' merge keys", () => {
  // A drag of a colour picker sends a commit per step; each run of one field is one undo step.
  it.each([
    ["three value-colour changes 400 ms apart", ["valueColor", "valueColor", "valueColor"], 400, 1],
    ["value colour then text colour", ["valueColor", "textColor"], 100, 2],
    ["value colour again after the merge window", ["valueColor", "valueColor"], 1_600, 2],
  ] as const)("%s → %i undo steps", (_why, fields, gap, steps) => {
    const clock = { now: 1_000 };
    const store = storeWith(docWith([widget("a", 0, 0)]), clock);
    fields.forEach((field, at) => {
      clock.now += gap;
      const colour = `#00000${at}`;
      store.commit("edit", (doc) => patchNodes(doc, 0, { a: { style: { [field]: colour } } }), nodeColourKey("a", field));
    });
    expect(store.past.length).toBe(steps);
    store.undo();
    if (steps === 1) expect(store.doc.value?.screens[0]?.nodes[0]?.style).toEqual({});
  });
});

describe("number fields", () => {
  it.each([
    ["a comma is the decimal point", "1,5", {}, null, 1.5],
    ["clamped to the maximum", "9", { min: 0, max: 6 }, null, 6],
    ["Decimals emptied gives null", "", { min: 0, max: 6 }, null, null],
    ["an emptied X counts as 0", " ", {}, 0, 0],
    ["canvas W 100 is raised to 320", "100", kCanvasWidth, "keep", 320],
  ] as const)("%s", (_why, text, bounds, emptied, expected) => {
    expect(readNumberText(text, bounds, emptied)).toEqual({ kind: "value", value: expected });
  });

  it("an emptied W keeps the stored size and nonsense commits nothing", () => {
    expect(readNumberText("", { min: 4 }, "keep")).toEqual({ kind: "keep" });
    expect(readNumberText("abc", {}, 0)).toEqual({ kind: "keep" });
  });

  it.each([
    [0.5, 1, false, { min: 0, max: 1, step: 0.05 }, 0.55],
    [0.5, 1, true, { min: 0, max: 1, step: 0.05 }, 1],
    [null, -1, false, { min: 6, max: 600 }, 6],
    [0.3, -1, false, { step: 0.1 }, 0.2],
  ] as const)("from %s a step of %i (shift %s) in %o gives %d", (from, direction, shift, bounds, expected) => {
    expect(stepNumber(from, direction, shift, bounds)).toBe(expected);
  });

  it("Decimals stored as null show the automatic decimals", () => {
    const doc = patchNodes(docWith([widget("s", 0, 0, { type: "speed.number", value: { decimals: 2 } })]), 0, { s: { value: { decimals: null } } });
    const node = doc.screens[0]?.nodes[0] as WidgetNode;
    expect(node.value.decimals).toBeNull();
    const context = { units: { speed: "kmh", temperature: "c", pressure: "psi" }, lang: "en", translate: () => undefined, source: { readText: () => undefined }, game: "gt7" };
    const shown = formatChannelValue(channelById("vehicle.speed"), 50, resolveValueOptions(node), context as never);
    expect(shown.text).toBe("180");
  });
});

function png(size: number): Uint8Array {
  const bytes = new Uint8Array(size);
  bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  return bytes;
}

const text = (value: string) => new TextEncoder().encode(value);

describe("the image option's file check", () => {
  it.each([
    ["a PNG of 2,000,001 bytes", png(2_000_001), false, null],
    ["a PNG of 1.9 MB", png(1_900_000), true, "image/png"],
    ["a JPEG", new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0, 0]), true, "image/jpeg"],
    ["a WebP", text("RIFF\u0000\u0000\u0000\u0000WEBPVP8 "), true, "image/webp"],
    ["an SVG after white space and an XML declaration", text(' \n<?xml version="1.0"?>\n<svg xmlns="http://www.w3.org/2000/svg"/>'), true, "image/svg+xml"],
    ["an HTML file", text("<!doctype html><html><script>alert(1)</script></html>"), false, null],
    ["HTML with an svg inside", text("<html><svg></svg></html>"), false, null],
    ["a GIF, which the option does not take", text("GIF89a\u0001\u0000"), false, null],
    ["an empty file", new Uint8Array(0), false, null],
  ] as const)("%s", (_why, bytes, ok, mime) => {
    expect(checkImage(bytes)).toEqual({ ok, mime, bytes: bytes.length });
    const url = imageDataUrl(bytes);
    if (ok) expect(url?.startsWith(`data:${mime};base64,`)).toBe(true);
    else expect(url).toBeNull();
  });

  it("reads the type from the bytes, not the name", async () => {
    const outcomes: string[] = [];
    const read = (bytes: Uint8Array, name: string) =>
      readImageFile(
        new File([bytes as Uint8Array<ArrayBuffer>], name),
        (url) => outcomes.push(`${name}: ${url.slice(0, url.indexOf(";"))}`),
        () => outcomes.push(`${name}: refused`),
      );
    await read(png(64), "picture.svg");
    await read(text("<html></html>"), "picture.png");
    await read(png(2_000_001), "big.png");
    expect(outcomes).toEqual(["picture.svg: data:image/png", "picture.png: refused", "big.png: refused"]);
  });

  it("a 1.9 MB PNG is stored as a data URL the document keeps", () => {
    const url = imageDataUrl(png(1_900_000)) as string;
    const doc = patchNodes(docWith([widget("i", 0, 0, { type: "deco.image" })]), 0, { i: { config: { src: url } } });
    expect(doc.screens[0]?.nodes[0]?.config.src).toBe(url);
    // and reads back from the stored text as it was written
    const back = parseDashboard(JSON.stringify(doc), defaultScreenNames("en"));
    expect(back.ok && back.value.screens[0]?.nodes[0]?.config.src).toBe(url);
    expect(url.length).toBe("data:image/png;base64,".length + Math.ceil(1_900_000 / 3) * 4);
  });
});

describe("the multiple-selection colours", () => {
  const nodes = [widget("g", 0, 0, { type: "group" }), widget("c1", 0, 0, { parentId: "g" }), widget("c2", 0, 0, { parentId: "g" }), widget("b", 0, 0), widget("x", 0, 0)];
  it.each([
    ["#abcd", null],
    ["#A1B2C3", { background: "#A1B2C3" }],
    ["#a1b2c3", { background: "#a1b2c3" }],
    ["", { background: undefined }],
    ["#A1B2C3F", null],
    ["A1B2C3", null],
  ] as const)("%s commits %o", (typed, expected) => {
    expect(multiBackground(typed)).toEqual(expected);
  });

  it("reaches every selected node and descendant that is not a group", () => {
    const targets = colourTargets(nodes, ["g", "b"]);
    expect(targets.map((node) => node.id)).toEqual(["c1", "c2", "b"]);
    const doc = patchNodes(
      docWith(nodes),
      0,
      patchEach(targets, () => ({ style: { background: "#A1B2C3" } })),
    );
    const backgrounds = Object.fromEntries(doc.screens[0]?.nodes.map((node) => [node.id, node.style.background]) ?? []);
    expect(backgrounds).toEqual({ g: undefined, c1: "#A1B2C3", c2: "#A1B2C3", b: "#A1B2C3", x: undefined });
    expect(multiBackgroundKey(["g", "b"])).toBe("multi:g,b:bg");
  });
});

describe("rules", () => {
  it('"Add rule" on a widget without a channel makes an rpm rule that colours the text', () => {
    const node = widget("t", 0, 0, { type: "deco.text" });
    const entry = lookupWidget("deco.text");
    if (!entry) throw new Error("no text widget");
    expect(newRule(mainChannelOf(node, entry), "r1")).toEqual({ id: "r1", enabled: true, channel: "engine.rpm", op: ">", value: 0, value2: 0, actions: { textColor: "#ffb020" } });
  });

  it("a new rule on a speed widget reads its channel", () => {
    const entry = lookupWidget("speed.number");
    if (!entry) throw new Error("no speed widget");
    expect(newRule(mainChannelOf(widget("s", 0, 0, { type: "speed.number" }), entry)).channel).toBe("vehicle.speed");
  });

  it.each([
    ["timing.lastLap", "kmh", "s"],
    ["vehicle.speed", "kmh", "km/h"],
    ["vehicle.speed", "mph", "mph"],
    ["", "kmh", ""],
    ["no.such.channel", "kmh", ""],
  ])("the unit beside a rule on %s with speed in %s is %s", (channel, speed, unit) => {
    expect(ruleUnit(channel, { speed, temperature: "c", pressure: "psi" })).toBe(unit);
  });
});

describe("the Screen panel", () => {
  const fileText = (canvas: unknown, nodes: unknown[]) => JSON.stringify({ kind: "orvane7-screen", canvas, screen: { id: "theirs", name: "Theirs", nodes } });

  it("scales a 1280 × 720 screen into 1920 × 1080 by 1.5 and keeps the current id", () => {
    const screen = importedScreen(fileText({ width: 1280, height: 720 }, [widget("a", 100, 40, { width: 200, height: 60 })]), { width: 1920, height: 1080 }, { id: "mine" });
    expect(screen?.id).toBe("mine");
    expect(screen?.nodes.map(({ x, y, width, height }) => ({ x, y, width, height }))).toEqual([{ x: 150, y: 60, width: 300, height: 90 }]);
  });

  // A file canvas of width 0 once scaled by an infinite factor.
  it("imports a width-0 screen file as 1920 wide", () => {
    const screen = importedScreen(fileText({ width: 0, height: 1080 }, [widget("a", 100, 40)]), { width: 1920, height: 1080 }, { id: "mine" });
    expect(screen?.nodes[0]).toMatchObject({ x: 100, y: 40, width: 200, height: 100 });
  });

  it("refuses what is not a screen file", () => {
    expect(importedScreen("{", { width: 1920, height: 1080 }, { id: "mine" })).toBeNull();
    expect(importedScreen('{"kind":"orvane7-dashboard"}', { width: 1920, height: 1080 }, { id: "mine" })).toBeNull();
  });

  it("the iPad preset resizes every screen by its factors", () => {
    const ipad = kCanvasPresets.find((preset) => preset.label === "2048 × 1536 (4:3 · iPad)");
    if (!ipad) throw new Error("no iPad preset");
    const doc = docWith([widget("a", 192, 108, { width: 384, height: 216 })]);
    const resized = resizeCanvas(doc, 0, ipad.width, ipad.height);
    expect(resized.canvas).toEqual({ width: 2048, height: 1536 });
    const node = resized.screens[0]?.nodes[0];
    // Across by 2048 / 1920 and down by 1536 / 1080, rounded by the layout pass.
    expect([node?.x, node?.y, node?.width, node?.height]).toEqual([192 * (2048 / 1920), 108 * (1536 / 1080), 384 * (2048 / 1920), 216 * (1536 / 1080)].map(Math.round));
  });
});

describe("the colour dialog", () => {
  const paddock = kThemePresets.find((preset) => preset.id === "paddock") as ThemePreset;
  const doc = docWith([widget("a", 0, 0, { style: { valueColor: "#ff0000" } })]);

  it.each([
    [false, "#ff0000"],
    [true, undefined],
  ])("a card with the checkbox %s leaves the widget's value colour %s", (clear, colour) => {
    const themed = applyTheme(doc, 0, presetTheme(currentTheme(doc), paddock), clear);
    expect(themed.theme).toEqual({ preset: "paddock", border: "category", borderWidth: 3, borderColor: "" });
    expect(themed.screens[0]?.nodes[0]?.style.valueColor).toBe(colour);
    expect(customColourCount(themed)).toBe(clear ? 0 : customColourCount(doc));
  });
});

describe("the version dialog", () => {
  it("start over keeps the theme and the canvas and replaces the rest", () => {
    const theme = { preset: "amber", border: "accent", borderColor: "#123456", borderWidth: 4 } as const;
    const doc = { ...docWith([widget("a", 0, 0)], { width: 1280, height: 720 }), name: "Mine", theme, alerts: [] };
    const fresh = startOverDocument(doc, "en", "gt7", 42);
    expect(fresh.theme).toEqual(theme);
    expect(fresh.canvas).toEqual({ width: 1280, height: 720 });
    expect(fresh.name).toBe("My GT7 Dashboard");
    expect(fresh.alerts.length).toBeGreaterThan(0);
    expect(fresh.screens[0]?.nodes.some((node) => node.id === "a")).toBe(false);
    const right = Math.max(...(fresh.screens[0]?.nodes.map((node) => node.x + node.width) ?? []));
    expect(right).toBeLessThanOrEqual(1280);
  });

  it.each([
    ["the same game", "gt7", "gt7", "restored", 1],
    ["a game switched while it loaded", "gt7", "acc", "dropped", 0],
  ] as const)("a restore with %s is %s", async (_why, listed, after, outcome, commits) => {
    const clock = { now: 1 };
    const store = storeWith(docWith([widget("a", 0, 0)]), clock);
    const text = JSON.stringify(docWith([widget("v", 0, 0)]));
    const world = {
      store,
      lang: "en" as const,
      now: () => 7,
      loadVersion: async () => {
        store.game.value = after;
        return text;
      },
    };
    expect(await restoreVersion(world, "id", listed)).toBe(outcome);
    expect(store.past.length).toBe(commits);
  });

  it("a version that does not parse is broken and changes nothing", async () => {
    const store = storeWith(docWith([]), { now: 1 });
    const world = { store, lang: "en" as const, now: () => 7, loadVersion: async () => "{" };
    expect(await restoreVersion(world, "id", "gt7")).toBe("broken");
    expect(store.past.length).toBe(0);
  });
});

describe("the Layers panel", () => {
  it("lists higher z first, a group above a lower widget and its children indented under it", () => {
    const nodes = [
      widget("low", 0, 0, { zIndex: 1 }),
      widget("g", 0, 0, { type: "group", zIndex: 5 }),
      widget("c1", 0, 0, { parentId: "g", zIndex: 1 }),
      widget("c2", 0, 0, { parentId: "g", zIndex: 2 }),
      widget("top", 0, 0, { zIndex: 9 }),
    ];
    expect(layerRows(nodes).map((row) => [row.node.id, row.depth, layerIndent(row.depth)])).toEqual([
      ["top", 1, 22],
      ["g", 1, 22],
      ["c2", 2, 36],
      ["c1", 2, 36],
      ["low", 1, 22],
    ]);
    expect(layerRows(nodes, new Set(["g"])).map((row) => row.node.id)).toEqual(["top", "g", "low"]);
  });

  it("shows a node whose parent is missing at the top level", () => {
    expect(layerRows([widget("orphan", 0, 0, { parentId: "gone" })]).map((row) => row.depth)).toEqual([1]);
  });
});

describe("the stream-transparency slider", () => {
  const settings = { overlay: { enabled: false, screen: -1, bgOpacity: 1, gameOpacity: 0.55, phone: false, phoneKey: "" } };
  it.each([
    [4, "gameOpacity", 55],
    [5, "bgOpacity", 100],
    [0, "bgOpacity", 100],
  ] as const)("on screen %i it edits %s", (screen, key, shown) => {
    expect(streamSetting(screen)).toBe(key);
    expect(streamPercent(settings.overlay[key])).toBe(shown);
    expect(streamPatch(settings, screen, 35).overlay).toEqual({ ...settings.overlay, [key]: 0.35 });
  });

  it.each([
    [Number.NaN, 100],
    [1.7, 100],
    [-1, 0],
    [0.333, 33],
  ])("a stored %d shows %i %", (value, shown) => {
    expect(streamPercent(value)).toBe(shown);
  });
});
