// Property tests of the editing operations and the node clipboard. Random documents come from
// the mutated fixture documents; random operation sequences run on them, each step on a
// deep-frozen input (an operation that writes into its input throws) and each step committed
// to a DashboardStore and undone and redone there. After every step the document keeps its
// invariants: unique ids, parents that exist and do not loop, every widget inside the canvas
// with a size of at least 4. Any text, mutated clipboards and copies of mutated documents go
// through readClipboard and pasteNodes: nothing throws, what is pasted keeps the invariants and
// a refused text leaves the same document object. A fixed seed makes a failure repeatable;
// VARNELL_FC_RUNS sets the number of runs (20,000 by default), VARNELL_FC_SEED the seed.
import fc from "fast-check";
import { describe, expect, it } from "vitest";

import { DashboardStore, parseDashboard, type Canvas, type DashboardDocument, type DashboardScreen, type WidgetNode } from "../../src/dashboard/document";
import { copyNodes, editOperations, kClipboardKind, kOlderClipboardKind, readClipboard } from "../../src/dashboard/edit";
import { defaultScreenNames, templateScreenFor } from "../../src/dashboard/templates";
import { newId } from "../../src/dashboard/uuid";
import { rotatedDocument } from "../../src/viewer/rotated";
import { anyText, kFixtures, mutated, type Json } from "../support/dashboard_mutations";
import { deepFreeze } from "../support/edit_documents";
import { chunks, kRuns, yieldToRunner } from "../support/fc_runs";

const kSeed = Number(process.env.VARNELL_FC_SEED ?? 20_261_227);
const kTimeoutMs = 600_000;
// A sequence run costs about a millisecond: smaller chunks keep each test well inside the
// runner's time-out.
const kSequenceChunk = 1_000;

const names = defaultScreenNames("en");
const ops = editOperations(() => 1_766_000_000_000);

const documents = mutated
  .map((text) => parseDashboard(text, names))
  .filter((result) => result.ok)
  .map((result) => (result as { value: DashboardDocument }).value);

const amount = fc.oneof(
  { weight: 6, arbitrary: fc.integer({ min: -3000, max: 3000 }) },
  { weight: 2, arbitrary: fc.double({ min: -1e4, max: 1e4, noNaN: true }) },
  { weight: 1, arbitrary: fc.constantFrom(Number.NaN, Number.POSITIVE_INFINITY, -0, 1e308, 0.5) },
);

const kOpNames = [
  "addNodes",
  "deleteNodes",
  "patchNodes",
  "setRects",
  "moveNodes",
  "resizeNode",
  "reorderNodes",
  "groupNodes",
  "ungroupNode",
  "cloneNodes",
  "duplicateNodes",
  "alignNodes",
  "distributeNodes",
  "renameScreen",
  "replaceScreen",
  "clearScreen",
  "cloneScreen",
  "setBackground",
  "applyTheme",
  "resizeCanvas",
  "dropAlt",
  "pasteNodes",
] as const;

interface Step {
  op: (typeof kOpNames)[number];
  // The step is made on the other orientation and written back with mergeOrientationEdits.
  rotated: boolean;
  screen: number;
  picks: number[];
  numbers: number[];
  flag: boolean;
  word: string;
  choice: number;
}

const step: fc.Arbitrary<Step> = fc.record({
  op: fc.constantFrom(...kOpNames),
  rotated: fc.boolean(),
  screen: fc.nat({ max: 6 }),
  picks: fc.array(fc.nat(), { maxLength: 4 }),
  numbers: fc.array(amount, { minLength: 4, maxLength: 4 }),
  flag: fc.boolean(),
  word: fc.string({ maxLength: 50 }),
  choice: fc.nat(),
});

// The named choices of reorderNodes and alignNodes, and one that is none of them.
const kStackMoves = ["front", "back", "forward", "backward", "sideways"] as const;
const kEdges = ["left", "center", "right", "top", "middle", "bottom", "nowhere"] as const;

// Ids of the screen's nodes chosen by the picks; a pick past the list names no node.
function chosen(screen: DashboardScreen | undefined, picks: number[]): string[] {
  const nodes = screen?.nodes ?? [];
  return picks.map((pick) => nodes[pick % (nodes.length + 1)]?.id ?? "no-such-node");
}

function apply(doc: DashboardDocument, s: Step): DashboardDocument {
  const screen = doc.screens[s.screen];
  const ids = chosen(screen, s.picks);
  const [a, b, c, d] = s.numbers as [number, number, number, number];
  const first = screen?.nodes[(s.picks[0] ?? 0) % Math.max(1, screen.nodes.length)];
  switch (s.op) {
    case "addNodes":
      return ops.addNodes(doc, s.screen, first ? [{ ...structuredClone(first), id: newId(), parentId: null, zIndex: s.flag ? 0 : a }] : []);
    case "deleteNodes":
      return ops.deleteNodes(doc, s.screen, ids);
    case "patchNodes": {
      const patch: Partial<WidgetNode> = s.flag
        ? { locked: true, hidden: !first?.hidden, name: s.word }
        : { x: a, width: b, config: { label: s.word, barColor: "#fff" }, style: { fontSize: c } };
      return ops.patchNodes(doc, s.screen, Object.fromEntries(ids.map((id) => [id, patch])));
    }
    case "setRects":
      return ops.setRects(doc, s.screen, Object.fromEntries(ids.map((id) => [id, { x: a, y: b, width: c, height: d }])));
    case "moveNodes":
      return ops.moveNodes(doc, s.screen, ids, a, b);
    case "resizeNode":
      return ops.resizeNode(doc, s.screen, ids[0] ?? "", { x: a, y: b, width: c, height: d });
    case "reorderNodes":
      return ops.reorderNodes(doc, s.screen, ids, kStackMoves[s.choice % kStackMoves.length] as "front");
    case "groupNodes":
      return ops.groupNodes(doc, s.screen, ids, s.word).doc;
    case "ungroupNode":
      return ops.ungroupNode(doc, s.screen, ids[0] ?? "");
    case "cloneNodes": {
      const source = doc.screens[(s.picks[1] ?? 0) % doc.screens.length]?.nodes ?? [];
      return ops.cloneNodes(doc, s.screen, source, chosen({ nodes: source } as DashboardScreen, s.picks), a, b, c);
    }
    case "duplicateNodes":
      return ops.duplicateNodes(doc, s.screen, ids, s.flag ? 16 : a).doc;
    case "alignNodes":
      return ops.alignNodes(doc, s.screen, ids, kEdges[s.choice % kEdges.length] as "left", { x: a, y: b, width: c, height: d });
    case "distributeNodes":
      return ops.distributeNodes(doc, s.screen, ids, s.flag ? "h" : "v");
    case "renameScreen":
      return ops.renameScreen(doc, s.screen, s.word);
    case "replaceScreen": {
      const other = doc.screens[(s.picks[0] ?? 0) % doc.screens.length];
      return other ? ops.replaceScreen(doc, s.screen, structuredClone(other)) : doc;
    }
    case "clearScreen":
      return ops.clearScreen(doc, s.screen);
    case "cloneScreen":
      return ops.cloneScreen(doc, s.screen, (s.picks[0] ?? 0) % 7, (s.picks[1] ?? 0) % 7);
    case "setBackground":
      return ops.setBackground(doc, s.screen, s.word);
    case "applyTheme":
      return ops.applyTheme(doc, s.screen, { preset: s.flag ? "neon" : "carbon", border: "accent", borderColor: "", borderWidth: 2 }, s.flag);
    case "resizeCanvas":
      return ops.resizeCanvas(doc, s.screen, Math.abs(a) * 3, Math.abs(b) * 3);
    case "dropAlt":
      return ops.dropAlt(doc, s.screen);
    case "pasteNodes":
      return ops.pasteNodes(doc, s.screen, copyNodes(doc, (s.picks[0] ?? 0) % 6, ids) ?? s.word).doc;
    default:
      return doc;
  }
}

// The step as the editor makes it: on the stored document, or on its other orientation and
// written back.
function edit(doc: DashboardDocument, s: Step): DashboardDocument {
  if (!s.rotated) return apply(doc, s);
  const rotated = rotatedDocument(doc);
  return ops.mergeOrientationEdits(doc, rotated, apply(rotated, s));
}

// The first broken invariant of a screen, or undefined: unique ids, parents that exist without
// loops, widgets inside the canvas with whole sizes of at least 4, groups that have children,
// `alt` entries only for nodes of the screen. (A screen name may be empty after a rename;
// reading fills it.) Written without an expect per node: it runs after every step.
function screenFault(screen: DashboardScreen, canvas: Canvas): string | undefined {
  const byId = new Map(screen.nodes.map((node) => [node.id, node]));
  if (byId.size !== screen.nodes.length) return "repeated id";
  const parents = new Set<string>();
  for (const node of screen.nodes) {
    if (node.parentId !== null) parents.add(node.parentId);
    const seen = new Set([node.id]);
    for (let at = node.parentId; at !== null; at = byId.get(at)?.parentId ?? null) {
      if (!byId.has(at)) return `${node.id}: missing parent ${at}`;
      if (seen.has(at)) return `${node.id}: parent loop`;
      seen.add(at);
    }
    if (node.type === "group") continue;
    const { x, y, width, height } = node;
    if (!Number.isInteger(width) || !Number.isInteger(height) || width < 4 || height < 4) return `${node.id}: size ${width} × ${height}`;
    if (width > canvas.width || height > canvas.height || x < 0 || y < 0 || x + width > canvas.width || y + height > canvas.height) return `${node.id}: outside at ${x}, ${y}`;
  }
  for (const node of screen.nodes) if (node.type === "group" && !parents.has(node.id)) return `${node.id}: empty group`;
  for (const id of Object.keys(screen.alt ?? {})) if (!byId.has(id)) return `alt of missing ${id}`;
  return undefined;
}

function checkEdited(doc: DashboardDocument): void {
  expect(doc.screens.length >= 4 && doc.screens.length <= 6).toBe(true);
  expect(doc.canvas.width >= 320 && doc.canvas.height >= 240).toBe(true);
  for (const screen of [...doc.screens, ...doc.profiles.flatMap((profile) => profile.screens)]) expect(screenFault(screen, doc.canvas)).toBeUndefined();
}

const makeStore = () => new DashboardStore({ game: "gt7", screenFor: (at, canvas, game) => templateScreenFor(at, "en", canvas, game) });

describe("editing operations on random documents", () => {
  for (const { at, options } of chunks(kRuns, kSeed, kSequenceChunk))
    it(
      `operation sequences keep the invariants, change no input and undo to the same object (chunk ${at})`,
      async () => {
        await yieldToRunner();
        fc.assert(
          fc.property(documents, fc.array(step, { minLength: 1, maxLength: 8 }), (doc, steps) => {
            const store = makeStore();
            store.load(deepFreeze(doc), "gt7");
            for (const s of steps) {
              const before = store.doc.value as DashboardDocument;
              store.commit("edit", (current) => deepFreeze(edit(current, s)));
              const after = store.doc.value as DashboardDocument;
              checkEdited(after);
              if (after === before) continue;
              store.undo();
              expect(store.doc.value).toBe(before);
              store.redo();
              expect(store.doc.value).toBe(after);
            }
          }),
          options,
        );
      },
      kTimeoutMs,
    );
});

const asJson = (value: unknown) => JSON.parse(JSON.stringify(value)) as Json;

// Clipboards of either kind around node lists of the mutated fixtures, or the fixture
// clipboard itself mutated.
const clipboards = fc.oneof(
  { weight: 3, arbitrary: mutated },
  {
    weight: 3,
    arbitrary: fc.tuple(documents, fc.nat(), fc.boolean()).map(([doc, pick, older]) => {
      const screen = doc.screens[pick % doc.screens.length] as DashboardScreen;
      return JSON.stringify({ kind: older ? kOlderClipboardKind : kClipboardKind, nodes: asJson(screen.nodes) });
    }),
  },
  { weight: 2, arbitrary: anyText },
);

const target = (() => {
  const result = parseDashboard(JSON.stringify(kFixtures[0]), names);
  if (!result.ok) throw new Error(result.error);
  return deepFreeze(result.value);
})();

describe("the node clipboard on any text", () => {
  for (const { at, options } of chunks(kRuns, kSeed + 7))
    it(
      `readClipboard and pasteNodes never throw, paste within the invariants and refuse without a change (chunk ${at})`,
      async () => {
        await yieldToRunner();
        fc.assert(
          fc.property(clipboards, fc.nat({ max: 6 }), (text, screen) => {
            const nodes = readClipboard(text);
            const result = ops.pasteNodes(target, screen, text);
            if (nodes === undefined || target.screens[screen] === undefined) {
              expect(result.doc).toBe(target);
              expect(result.ids).toEqual([]);
              return;
            }
            checkEdited(result.doc);
            const before = target.screens[screen] as DashboardScreen;
            const pasted = result.doc.screens[screen] as DashboardScreen;
            // Groups left without children are removed by the layout rules.
            const added = pasted.nodes.length - before.nodes.length;
            expect(added >= 0 && added <= nodes.length).toBe(true);
            expect(pasted.nodes.slice(0, before.nodes.length)).toEqual(before.nodes);
            expect(readClipboard(result.clipboard)?.length ?? 0).toBe(added);
            for (const id of result.ids) expect(pasted.nodes.find((node) => node.id === id)?.parentId).toBeNull();
          }),
          options,
        );
      },
      kTimeoutMs,
    );
});

describe("the random steps reach the operations", () => {
  it("every operation changes some sampled document, on both orientations", () => {
    const changed = new Set<string>();
    for (const [doc, s] of fc.sample(fc.tuple(documents, step), { numRuns: 3_000, seed: kSeed })) if (edit(doc, s) !== doc) changed.add(`${s.op}${s.rotated ? " rotated" : ""}`);
    for (const name of kOpNames) expect([name, changed.has(name)]).toEqual([name, true]);
    expect(changed.size).toBeGreaterThan(kOpNames.length + 10);
  });
});
