// The editing operations on small documents: each case names the rule it pins, runs on a
// deep-frozen input (an operation that writes into its input throws) and checks that the input
// is left as it was.
import { describe, expect, it } from "vitest";

import type { DashboardDocument, DashboardScreen, WidgetNode } from "../../src/dashboard/document";
import { rotatedDocument } from "../../src/viewer/rotated";
import { copyNodes, customColourCount, editOperations, minimumSize, nextZ, readClipboard, withDescendants, type EditOperations } from "../../src/dashboard/edit";
import { deepFreeze, kEditFixtures, readDocument, storedDocument, type NodeSpec } from "../support/edit_documents";

const kNow = 1_766_000_000_000;
const ops = editOperations(() => kNow);

const fixture = (name: string) => readDocument(kEditFixtures[name]);
const docOf = (nodes: NodeSpec[], alt?: Record<string, unknown>) => readDocument(storedDocument(nodes, alt));
const screen0 = (doc: DashboardDocument) => doc.screens[0] as DashboardScreen;
const node = (doc: DashboardDocument, id: string) => screen0(doc).nodes.find((each) => each.id === id) as WidgetNode;
const ruleOf = (each: WidgetNode) => ({ enabled: true, channel: "vehicle.speed", op: ">" as const, value: 0, value2: 0, actions: {}, id: each.id });
const xs = (doc: DashboardDocument, ids: string[]) => ids.map((id) => node(doc, id).x);

interface Case {
  why: string;
  doc: () => DashboardDocument;
  run: (ops: EditOperations, doc: DashboardDocument) => DashboardDocument | { doc: DashboardDocument; ids: string[] };
  check: (after: DashboardDocument, before: DashboardDocument, ids: string[]) => void;
}

const kCases: Case[] = [
  {
    why: "a box at x 1700, width 200 moved by +100 on a 1920 canvas moves by +20",
    doc: () => fixture("box.json"),
    run: (o, d) => o.moveNodes(d, 0, ["a"], 100, 0),
    check: (after) => expect(node(after, "a").x).toBe(1720),
  },
  {
    why: "a locked node of a moved selection stays while its unlocked children move",
    doc: () =>
      docOf([
        { id: "g", type: "group", x: 0, locked: true },
        { id: "c1", x: 100, parentId: "g" },
        { id: "c2", x: 400, parentId: "g", locked: true },
      ]),
    run: (o, d) => o.moveNodes(d, 0, ["g"], 50, 0),
    check: (after) => expect(xs(after, ["c1", "c2"])).toEqual([150, 400]),
  },
  {
    why: "a box larger than the canvas moves to the lower limit",
    doc: () => readDocument(storedDocument([{ id: "a", x: 300, width: 300 }], undefined, { width: 320, height: 240 })),
    run: (o, d) => o.moveNodes(d, 0, ["a"], 10, 0),
    check: (after, before) => expect(after).toBe(before),
  },
  {
    why: '"forward" on the topmost node changes nothing',
    doc: () => fixture("stack.json"),
    run: (o, d) => o.reorderNodes(d, 0, ["c"], "forward"),
    check: (after, before) => expect(after).toBe(before),
  },
  {
    why: '"back" on two nodes keeps their relative order',
    doc: () => fixture("stack.json"),
    run: (o, d) => o.reorderNodes(d, 0, ["b", "c"], "back"),
    check: (after) => expect(["a", "b", "c"].map((id) => node(after, id).zIndex)).toEqual([3, 1, 2]),
  },
  {
    why: '"forward" swaps a moved node with the unmoved one above it',
    doc: () => fixture("stack.json"),
    run: (o, d) => o.reorderNodes(d, 0, ["a"], "forward"),
    check: (after) => expect(["a", "b", "c"].map((id) => node(after, id).zIndex)).toEqual([2, 1, 3]),
  },
  {
    why: "a child plus a top-level node is one top-level node: no group",
    doc: () => fixture("group.json"),
    run: (o, d) => o.groupNodes(d, 0, ["c1", "t"], "Group"),
    check: (after, before, ids) => {
      expect(after).toBe(before);
      expect(ids).toEqual([]);
    },
  },
  {
    why: "a group takes the box of its members, their largest z, and is appended",
    doc: () => fixture("stack.json"),
    run: (o, d) => o.groupNodes(d, 0, ["a", "b"], "Group"),
    check: (after, _before, ids) => {
      const group = screen0(after).nodes.at(-1) as WidgetNode;
      expect(ids).toEqual([group.id]);
      expect([group.type, group.name, group.x, group.width, group.zIndex]).toEqual(["group", "Group", 0, 500, 2]);
      expect(["a", "b", "c"].map((id) => node(after, id).parentId)).toEqual([group.id, group.id, null]);
    },
  },
  {
    why: "a group resized to 50 % width halves its children's widths and x offsets",
    doc: () => fixture("group.json"),
    run: (o, d) => o.resizeNode(d, 0, "g", { x: 100, y: 100, width: 250, height: 100 }),
    check: (after) => {
      expect(["c1", "c2"].map((id) => [node(after, id).x, node(after, id).width])).toEqual([
        [100, 100],
        [250, 100],
      ]);
      expect(node(after, "g").width).toBe(250);
    },
  },
  {
    why: "children of a group shrunk far stay at least 4 units",
    doc: () => fixture("group.json"),
    run: (o, d) => o.resizeNode(d, 0, "g", { x: 100, y: 100, width: 4, height: 4 }),
    check: (after) => expect(["c1", "c2"].every((id) => node(after, id).width >= 4 && node(after, id).height >= 4)).toBe(true),
  },
  {
    why: "distributing 0/150/900 (width 100) places the middle one at 450",
    doc: () => fixture("distribute.json"),
    run: (o, d) => o.distributeNodes(d, 0, ["a", "b", "c"], "h"),
    check: (after) => expect(xs(after, ["a", "b", "c"])).toEqual([0, 450, 900]),
  },
  {
    why: "distributing needs three unlocked nodes",
    doc: () =>
      docOf([
        { id: "a", x: 0, width: 100 },
        { id: "b", x: 150, width: 100, locked: true },
        { id: "c", x: 900, width: 100 },
      ]),
    run: (o, d) => o.distributeNodes(d, 0, ["a", "b", "c"], "h"),
    check: (after, before) => expect(after).toBe(before),
  },
  {
    why: "aligning several to the right meets the right edge of their box",
    doc: () => fixture("distribute.json"),
    run: (o, d) => o.alignNodes(d, 0, ["a", "b", "c"], "right", { x: 0, y: 0, width: 1920, height: 1080 }),
    check: (after) => expect(xs(after, ["a", "b", "c"])).toEqual([900, 900, 900]),
  },
  {
    why: "one node aligned centre uses the reference rectangle (the canvas)",
    doc: () => fixture("box.json"),
    run: (o, d) => o.alignNodes(d, 0, ["a"], "center", { x: 0, y: 0, width: 1920, height: 1080 }),
    check: (after) => expect(node(after, "a").x).toBe(860),
  },
  {
    why: "1920 × 1080 to 2560 × 1440 scales fontSize 40 to 53.3 and the portrait rectangles with swapped factors",
    doc: () => fixture("canvas.json"),
    run: (o, d) => o.resizeCanvas(d, 0, 2560, 1440),
    check: (after) => {
      expect(node(after, "a").style.fontSize).toBe(53.3);
      expect([node(after, "a").x, node(after, "a").width]).toEqual([133, 267]);
      expect(screen0(after).alt?.a).toEqual({ x: 10 * (1440 / 1080), y: 20 * (2560 / 1920), width: 300 * (1440 / 1080), height: 150 * (2560 / 1920) });
      expect(after.updatedAt).toBe(kNow);
    },
  },
  {
    why: "turning the canvas to 1080 × 1920 drops every alt",
    doc: () => fixture("canvas.json"),
    run: (o, d) => o.resizeCanvas(d, 0, 1080, 1920),
    check: (after) => {
      expect(after.screens.every((screen) => screen.alt === undefined)).toBe(true);
      expect(after.canvas).toEqual({ width: 1080, height: 1920 });
    },
  },
  {
    why: "a canvas size out of range is clamped (320 × 240 at least)",
    doc: () => fixture("box.json"),
    run: (o, d) => o.resizeCanvas(d, 0, 10, 10),
    check: (after) => expect(after.canvas).toEqual({ width: 320, height: 240 }),
  },
  {
    why: "an unchanged canvas size changes nothing",
    doc: () => fixture("box.json"),
    run: (o, d) => o.resizeCanvas(d, 0, 1920, 1080),
    check: (after, before) => expect(after).toBe(before),
  },
  {
    why: "deleting a group takes its descendants",
    doc: () => fixture("group.json"),
    run: (o, d) => o.deleteNodes(d, 0, ["g"]),
    check: (after) => expect(screen0(after).nodes.map((each) => each.id)).toEqual(["t"]),
  },
  {
    why: "ungrouping removes the group and frees its children",
    doc: () => fixture("group.json"),
    run: (o, d) => o.ungroupNode(d, 0, "g"),
    check: (after) =>
      expect(screen0(after).nodes.map((each) => [each.id, each.parentId])).toEqual([
        ["c1", null],
        ["c2", null],
        ["t", null],
      ]),
  },
  {
    why: "added nodes with z 0 take the next z and the numbers after",
    doc: () => fixture("stack.json"),
    run: (o, d) =>
      o.addNodes(d, 0, [
        { ...node(d, "a"), id: "n1", zIndex: 0 },
        { ...node(d, "a"), id: "n2", zIndex: 0 },
      ]),
    check: (after) => expect(["n1", "n2"].map((id) => node(after, id).zIndex)).toEqual([4, 5]),
  },
  {
    why: "patching merges options key by key and removes a key given without a value",
    doc: () => docOf([{ id: "a", x: 0, config: { channel: "speed", label: "SPD" } }]),
    run: (o, d) => o.patchNodes(d, 0, { a: { name: "Speed", config: { label: undefined, decimals: 1 } } }),
    check: (after) => {
      expect(node(after, "a").name).toBe("Speed");
      expect(node(after, "a").config).toEqual({ channel: "speed", decimals: 1 });
    },
  },
  {
    why: "a patch that sets what is there already changes nothing",
    doc: () => fixture("box.json"),
    run: (o, d) => o.patchNodes(d, 0, { a: { x: 1700, locked: false } }),
    check: (after, before) => expect(after).toBe(before),
  },
  {
    why: "setRects rounds and keeps sizes of at least 4",
    doc: () => fixture("box.json"),
    run: (o, d) => o.setRects(d, 0, { a: { x: 10.4, y: 20.6, width: 1.2, height: 50.5 } }),
    check: (after) => expect([node(after, "a").x, node(after, "a").y, node(after, "a").width, node(after, "a").height]).toEqual([10, 21, 4, 51]),
  },
  {
    why: "duplicating copies the group with its children, offset 16, z from the next z, answering the copied group",
    doc: () => fixture("group.json"),
    run: (o, d) => o.duplicateNodes(d, 0, ["g"]),
    check: (after, _before, ids) => {
      const copies = screen0(after).nodes.slice(4);
      expect(copies.map((each) => [each.type, each.x, each.zIndex])).toEqual([
        ["speed.number", 116, 5],
        ["speed.number", 416, 6],
        ["group", 116, 7],
      ]);
      const group = copies[2] as WidgetNode;
      expect(ids).toEqual([group.id]);
      expect(copies.slice(0, 2).every((each) => each.parentId === group.id)).toBe(true);
    },
  },
  {
    why: "cloneNodes copies in stacking order with new ids (rules too), parents mapped or cut, shifted, numbered from the first z, unlocked",
    doc: () => fixture("group.json"),
    run: (o, d) => {
      const source = screen0(d).nodes.map((each) => (each.id === "c2" ? { ...each, locked: true, rules: [{ ...ruleOf(each), id: "r1" }] } : each));
      return o.cloneNodes(d, 1, source, ["c2", "g"], 10, -10, 7);
    },
    check: (after) => {
      const copies = (after.screens[1] as DashboardScreen).nodes;
      const group = copies.find((each) => each.type === "group") as WidgetNode;
      expect(copies.map((each) => [each.type, each.x, each.y, each.zIndex, each.locked])).toEqual([
        ["speed.number", 110, 90, 7, false],
        ["speed.number", 410, 90, 8, false],
        ["group", 110, 90, 9, false],
      ]);
      expect(copies.every((each) => !["g", "c1", "c2"].includes(each.id) && (each.type === "group" || each.parentId === group.id))).toBe(true);
      expect(copies[1]?.rules.map((rule) => rule.id)).not.toEqual(["r1"]);
    },
  },
  {
    why: "cloning another screen copies its nodes and background, z from 1, keeping the target's id and name",
    doc: () => fixture("stack.json"),
    run: (o, d) => o.cloneScreen(o.setBackground(d, 0, "#123456"), 0, 0, 2),
    check: (after) => {
      const target = after.screens[2] as DashboardScreen;
      expect([target.id, target.name, target.background]).toEqual(["screen-2", "Screen 3", "#123456"]);
      expect(target.nodes.map((each) => each.zIndex)).toEqual([1, 2, 3]);
      expect(target.nodes.every((each) => !["a", "b", "c"].includes(each.id))).toBe(true);
    },
  },
  {
    why: "cloning a screen onto itself does nothing",
    doc: () => fixture("stack.json"),
    run: (o, d) => o.cloneScreen(d, 0, 1, 1),
    check: (after, before) => expect(after).toBe(before),
  },
  {
    why: "a screen name is cut to 40 characters",
    doc: () => fixture("box.json"),
    run: (o, d) => o.renameScreen(d, 0, "x".repeat(50)),
    check: (after) => expect(screen0(after).name).toBe("x".repeat(40)),
  },
  {
    why: "clearing a screen removes its nodes and its portrait arrangement with them",
    doc: () => fixture("canvas.json"),
    run: (o, d) => o.clearScreen(d, 0),
    check: (after) => {
      expect(screen0(after).nodes).toEqual([]);
      expect(screen0(after).alt).toBeUndefined();
    },
  },
  {
    why: "dropAlt returns the other orientation to automatic",
    doc: () => fixture("canvas.json"),
    run: (o, d) => o.dropAlt(d, 0),
    check: (after) => expect(screen0(after).alt).toBeUndefined(),
  },
  {
    why: "a replaced screen passes the layout invariants",
    doc: () => fixture("box.json"),
    run: (o, d) => o.replaceScreen(d, 0, { ...screen0(d), nodes: [{ ...node(d, "a"), x: 5000, width: 2.4 }] }),
    check: (after) => expect([node(after, "a").x, node(after, "a").width]).toEqual([1916, 4]),
  },
  {
    why: "a theme clears screen backgrounds and, when asked, the nodes' own colours",
    doc: () => docOf([{ id: "a", x: 0, style: { textColor: "#fff", fontSize: 30 }, config: { barColor: "#f00", channel: "speed" } }]),
    run: (o, d) => o.applyTheme(o.setBackground(d, 0, "#000"), 0, { preset: "neon", border: "off", borderColor: "", borderWidth: 2 }, true),
    check: (after) => {
      expect(after.theme?.preset).toBe("neon");
      expect(screen0(after).background).toBe("");
      expect(node(after, "a").style).toEqual({ fontSize: 30 });
      expect(node(after, "a").config).toEqual({ channel: "speed" });
    },
  },
  {
    why: "an operation on a screen the document does not have changes nothing",
    doc: () => fixture("box.json"),
    run: (o, d) => o.moveNodes(d, 9, ["a"], 10, 10),
    check: (after, before) => expect(after).toBe(before),
  },
];

describe("editing operations", () => {
  for (const item of kCases)
    it(item.why, () => {
      const before = deepFreeze(item.doc());
      const text = JSON.stringify(before);
      const result = item.run(ops, before);
      const [after, ids] = "doc" in result && "ids" in result ? [result.doc, result.ids] : [result as DashboardDocument, []];
      expect(JSON.stringify(before)).toBe(text);
      if (after !== before) expect(after.updatedAt).toBe(kNow);
      item.check(after, before, ids);
    });
});

describe("selection helpers", () => {
  it("the selection with descendants follows nested groups", () => {
    const doc = docOf([
      { id: "g", type: "group", x: 0 },
      { id: "h", type: "group", x: 0, parentId: "g" },
      { id: "a", x: 0, parentId: "h" },
      { id: "b", x: 300 },
    ]);
    expect([...withDescendants(screen0(doc).nodes, ["g"])].sort()).toEqual(["a", "g", "h"]);
  });

  it("the next z is 1 on an empty screen, else one above the largest", () => {
    expect(nextZ(fixture("box.json").screens[1] as DashboardScreen)).toBe(1);
    expect(nextZ(screen0(fixture("stack.json")))).toBe(4);
  });

  it("a handle's minimum is the catalogue entry's, 8 × 8 for an unknown type", () => {
    expect(minimumSize("no.such.widget")).toEqual({ width: 8, height: 8 });
    expect(minimumSize("speed.number").width).toBeGreaterThan(8);
  });

  it("custom colours: a colour style key, or a colour option unlike the catalogue default", () => {
    const doc = docOf([
      { id: "plain", x: 0 },
      { id: "styled", x: 0, style: { glowColor: "#0f0" } },
      { id: "option", x: 0, config: { barColour: "#f00" } },
    ]);
    expect(customColourCount(doc)).toBe(2);
  });
});

describe("the node clipboard", () => {
  it("copies the selection with descendants in screen order", () => {
    const doc = fixture("group.json");
    const text = copyNodes(doc, 0, ["g"]) as string;
    expect(JSON.parse(text).kind).toBe("varnell-dashboard-clipboard");
    expect(readClipboard(text)?.map((each) => each.id)).toEqual(["g", "c1", "c2"]);
    expect(copyNodes(doc, 0, [])).toBeUndefined();
  });

  it("two pastes land 48 from the copied nodes, each selecting its copy", () => {
    const doc = deepFreeze(fixture("paste.json"));
    const first = ops.pasteNodes(doc, 0, copyNodes(doc, 0, ["a"]) as string);
    const second = ops.pasteNodes(first.doc, 0, first.clipboard);
    const copy = node(second.doc, second.ids[0] as string);
    expect([copy.x, copy.y]).toEqual([148, 148]);
    expect(second.ids).toHaveLength(1);
    expect(copy.zIndex).toBe(3);
  });

  it("reads the older kind, cuts loops and dangling parents before cloning", () => {
    const text = JSON.stringify({
      kind: "orvane7-clipboard",
      nodes: [
        { id: "a", type: "speed.number", parentId: "b" },
        { id: "b", type: "group", parentId: "a" },
        { id: "c", type: "speed.number", parentId: "gone" },
      ],
    });
    const nodes = readClipboard(text) as WidgetNode[];
    expect(nodes.map((each) => each.parentId)).toEqual(["b", null, null]);
  });

  it.each([
    ["another application's JSON", JSON.stringify({ kind: "some-other-app", nodes: [{ type: "speed.number" }] })],
    ["plain text", "hello"],
    ["a clipboard kind without a node list", JSON.stringify({ kind: "varnell-dashboard-clipboard", nodes: {} })],
    ["a list of nodes none of which reads", JSON.stringify({ kind: "varnell-dashboard-clipboard", nodes: [1, { type: "" }] })],
  ])("ignores %s, leaving the same document", (_name, text) => {
    const doc = fixture("paste.json");
    const result = ops.pasteNodes(doc, 0, text);
    expect(result.doc).toBe(doc);
    expect(result.ids).toEqual([]);
  });
});

describe("edits made in the other orientation", () => {
  const stored = () => deepFreeze(fixture("distribute.json"));

  it("keeps an untouched screen, and the stored document when nothing changed", () => {
    const doc = stored();
    const rotated = rotatedDocument(doc);
    expect(ops.mergeOrientationEdits(doc, rotated, rotated)).toBe(doc);
    const renamed = ops.renameScreen(rotated, 1, "Other");
    const merged = ops.mergeOrientationEdits(doc, rotated, renamed);
    expect(merged.screens[0]).toBe(doc.screens[0]);
    expect(merged.screens[1]?.name).toBe("Other");
    expect(merged.screens[1]?.alt).toBeUndefined();
  });

  it("keeps the real geometry and records alt from the rotated rectangles", () => {
    const doc = stored();
    const rotated = rotatedDocument(doc);
    const moved = ops.moveNodes(rotated, 0, ["b"], 0, 40);
    const merged = ops.mergeOrientationEdits(doc, rotated, moved);
    expect(merged.canvas).toEqual(doc.canvas);
    expect(xs(merged, ["a", "b", "c"])).toEqual([0, 150, 900]);
    const alt = screen0(merged).alt ?? {};
    for (const each of screen0(moved).nodes) expect(alt[each.id]).toEqual({ x: each.x, y: each.y, width: each.width, height: each.height });
    // Read back in the other orientation, the moved widget is where it was put.
    expect(node(rotatedDocument(merged), "b").y).toBe(node(moved, "b").y);
  });

  it("maps a node added while rotated into the real canvas", () => {
    const doc = stored();
    const rotated = rotatedDocument(doc);
    const added = ops.addNodes(rotated, 0, [{ ...node(rotated, "a"), id: "new", x: 80, y: 1800, width: 1000, height: 100 }]);
    const merged = ops.mergeOrientationEdits(doc, rotated, added);
    const fresh = node(merged, "new");
    // s = min(1, 1920 / 1080, 1080 / 1920) = 0.5625: x = min(1920 − 1000, 80 s) = 45 and
    // y = min(1080 − 100, 1800 s) = 980; the width fits the real canvas as it is.
    expect([fresh.x, fresh.y, fresh.width, fresh.height]).toEqual([45, 980, 1000, 100]);
    expect(screen0(merged).alt?.new).toBeDefined();
  });
});
