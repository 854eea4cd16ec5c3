import { describe, expect, it } from "vitest";

import type { DashboardDocument, WidgetNode } from "../../src/dashboard/document/types";
import { defaultDashboard } from "../../src/dashboard/templates";
import { fillFactors, stageScale } from "../../src/viewer/geometry";
import { classifyPress, keyAction, stepScreen } from "../../src/pages/dashboard/gestures";
import { autoReflow } from "../../src/viewer/reflow";
import { rotatedDocument } from "../../src/viewer/rotated";
import { drawOrder } from "../../src/viewer/stacking";

function node(id: string, x: number, y: number, width: number, height: number, patch: Partial<WidgetNode> = {}): WidgetNode {
  return {
    id,
    type: "speed.number",
    name: id,
    x,
    y,
    width,
    height,
    rotation: 0,
    zIndex: 0,
    locked: false,
    hidden: false,
    parentId: null,
    config: {},
    style: {},
    value: {},
    behavior: {},
    rules: [],
    ...patch,
  };
}

const canvas = { width: 1920, height: 1080 };

describe("the fill stretch", () => {
  it.each([
    [{ width: 2560, height: 1080 }, "fill", 1.3333, 1],
    [{ width: 3840, height: 1080 }, "fill", 1.4, 1],
    [{ width: 1920, height: 1440 }, "fill", 1, 1.3333],
    [{ width: 1930, height: 1080 }, "fill", 1, 1],
    [{ width: 2560, height: 1080 }, "fit", 1, 1],
    [{ width: 1080, height: 1920 }, "fill", 1, 1],
  ] as const)("%j with %s", (page, fit, x, y) => {
    const factors = fillFactors(canvas, page, fit);
    expect(factors.x).toBeCloseTo(x, 4);
    expect(factors.y).toBeCloseTo(y, 4);
  });

  it("scales the stage uniformly, 0.5 before the page has a size", () => {
    expect(stageScale(canvas, { width: 960, height: 1080 })).toBe(0.5);
    expect(stageScale(canvas, { width: 3840, height: 2160 })).toBe(2);
    expect(stageScale(canvas, undefined)).toBe(0.5);
  });
});

describe("autoReflow", () => {
  it("puts a unit more than six times wider than high on a line alone in portrait", () => {
    const nodes = [node("a", 0, 0, 300, 200), node("wide", 0, 300, 1800, 100), node("b", 400, 0, 300, 200), node("c", 0, 500, 300, 200)];
    const rects = autoReflow(nodes, 1080, 1920);
    const wide = rects.get("wide");
    const a = rects.get("a");
    const b = rects.get("b");
    const c = rects.get("c");
    if (!wide || !a || !b || !c) throw new Error("missing rectangles");
    expect(a.y).toBe(b.y);
    expect(wide.y).toBeGreaterThan(a.y + a.height - 1);
    expect(c.y).toBeGreaterThan(wide.y + wide.height - 1);
    // The top reserve of 4.5 % in portrait and the 2 % margin.
    expect(a.y).toBe(22 + 86);
    for (const rect of rects.values()) {
      expect(rect.x).toBeGreaterThanOrEqual(0);
      expect(rect.x + rect.width).toBeLessThanOrEqual(1080 + 1);
      expect(rect.y + rect.height).toBeLessThanOrEqual(1920 + 1);
    }
  });

  it("keeps a group's members in place relative to it", () => {
    const nodes = [node("g", 100, 100, 400, 200, { type: "group" }), node("m", 300, 200, 100, 50, { parentId: "g" })];
    const rects = autoReflow(nodes, 1920, 1080);
    const g = rects.get("g");
    const m = rects.get("m");
    if (!g || !m) throw new Error("missing rectangles");
    expect((m.x - g.x) / g.width).toBeCloseTo(0.5, 1);
    expect((m.y - g.y) / g.height).toBeCloseTo(0.5, 1);
  });
});

describe("rotatedDocument", () => {
  it("swaps the canvas, keeps every node inside and is computed once per document", () => {
    const doc: DashboardDocument = defaultDashboard("en", "gt7");
    const rotated = rotatedDocument(doc);
    expect(rotated.canvas).toEqual({ width: 1080, height: 1920 });
    expect(rotatedDocument(doc)).toBe(rotated);
    for (const screen of rotated.screens)
      for (const each of screen.nodes) {
        expect(each.x + each.width).toBeLessThanOrEqual(1080);
        expect(each.y + each.height).toBeLessThanOrEqual(1920);
      }
  });

  it("takes the alt rectangles and places the others below them", () => {
    const doc = defaultDashboard("en", "gt7");
    const screen = doc.screens[0];
    if (!screen) throw new Error("no screen");
    const first = screen.nodes[0] as WidgetNode;
    screen.alt = { [first.id]: { x: 10, y: 20, width: 500, height: 300 } };
    const rotated = rotatedDocument(doc).screens[0];
    const own = rotated?.nodes.find((each) => each.id === first.id);
    expect(own).toMatchObject({ x: 10, y: 20, width: 500, height: 300 });
    for (const other of rotated?.nodes ?? []) if (other.id !== first.id) expect(other.y).toBeGreaterThanOrEqual(320);
  });
});

describe("screen switching", () => {
  const shortcuts = { screens: ["1", "2", "3", "4"], next: "ArrowRight", prev: "ArrowLeft" };

  it.each([
    ["2", 0, { kind: "screen", screen: 1 }],
    ["ArrowRight", 3, { kind: "screen", screen: 0 }],
    ["ArrowLeft", 0, { kind: "screen", screen: 3 }],
    ["f", 0, { kind: "fullscreen" }],
    ["Escape", 0, { kind: "leaveFullscreen" }],
    ["x", 0, undefined],
  ] as const)("key %s on screen %s", (key, current, action) => {
    expect(keyAction(key, shortcuts, current)).toEqual(action);
  });

  it("goes from the fourth screen to the first on an 80 px swipe to the left within 500 ms", () => {
    const gesture = classifyPress({ x: 500, y: 300, at: 0 }, { x: 420, y: 310, at: 500 }, 1000);
    expect(gesture).toBe("next");
    expect(stepScreen(3, "next")).toBe(0);
  });

  it.each([
    ["a slow swipe", { x: 500, y: 300, at: 0 }, { x: 400, y: 300, at: 800 }, undefined],
    ["from the edge", { x: 10, y: 300, at: 0 }, { x: 200, y: 300, at: 200 }, undefined],
    ["mostly vertical", { x: 500, y: 300, at: 0 }, { x: 430, y: 400, at: 200 }, undefined],
    ["to the right", { x: 500, y: 300, at: 0 }, { x: 600, y: 300, at: 200 }, "prev"],
    ["a tap", { x: 500, y: 300, at: 0 }, { x: 502, y: 301, at: 100 }, "tap"],
  ] as const)("%s", (_, start, end, gesture) => {
    expect(classifyPress(start, end, 1000)).toBe(gesture);
  });
});

describe("the drawing order", () => {
  it("orders by stacking path and inherits hidden and opacity from groups", () => {
    const nodes = [
      node("g", 0, 0, 10, 10, { type: "group", zIndex: 1, hidden: true, style: { opacity: 0.5 } }),
      node("in", 0, 0, 10, 10, { parentId: "g", zIndex: 0 }),
      node("top", 0, 0, 10, 10, { zIndex: 2 }),
      node("low", 0, 0, 10, 10, { zIndex: 0 }),
    ];
    const order = drawOrder(nodes);
    expect(order.map((item) => item.node.id)).toEqual(["low", "in", "top"]);
    expect(order[1]).toMatchObject({ hidden: true, opacity: 0.5, path: [1, 0] });
  });
});
