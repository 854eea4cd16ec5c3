// Mutated dashboard texts for the property tests: the fixture documents, screen file and
// clipboard text with their JSON edited (values replaced, keys deleted, parents pointed at
// other nodes, ids duplicated, nodes turned into groups) or their characters damaged, and the
// checks every document read from them must pass.
import { readFileSync } from "node:fs";

import fc from "fast-check";
import { expect } from "vitest";

import { kMaxDepth, kMaxText, type Canvas, type DashboardDocument, type DashboardScreen } from "../../src/dashboard/document";

const fixture = (name: string): unknown => JSON.parse(readFileSync(new URL(`../fixtures/dashboard/${name}`, import.meta.url), "utf8"));
export const kFixtures = ["document.json", "legacy.json", "screen.gt7screen.json", "clipboard.json"].map(fixture);

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };

const replacement = fc.oneof(
  fc.jsonValue({ maxDepth: 2 }) as fc.Arbitrary<Json>,
  fc.constantFrom<Json>("", "group", "#2FD46B", "data:image/png;base64,AAAA", "https://x", "__proto__", 0, -1, 4, 1e308, 2, 1, "x".repeat(kMaxText + 1)),
);

interface Edit {
  path: number[];
  op: "set" | "delete" | "parent" | "duplicate" | "group";
  value: Json;
  from: number;
  to: number;
}

const edits = fc.array(
  fc.record({
    path: fc.array(fc.nat(), { maxLength: 6 }),
    op: fc.constantFrom<Edit["op"]>("set", "delete", "parent", "duplicate", "group"),
    value: replacement,
    from: fc.nat(),
    to: fc.nat(),
  }),
  { maxLength: 8 },
);

function nodeLists(value: Json): Json[][] {
  const lists: Json[][] = [];
  const walk = (at: Json, depth: number) => {
    if (depth > 6 || at === null || typeof at !== "object") return;
    if (Array.isArray(at)) for (const item of at) walk(item, depth + 1);
    else
      for (const [key, inner] of Object.entries(at)) {
        if (key === "nodes" && Array.isArray(inner)) lists.push(inner);
        walk(inner, depth + 1);
      }
  };
  walk(value, 0);
  return lists;
}

function applyEdit(root: Json, edit: Edit): Json {
  if (edit.op === "parent" || edit.op === "duplicate" || edit.op === "group") {
    const lists = nodeLists(root).filter((list) => list.length > 0);
    const list = lists[edit.from % Math.max(1, lists.length)];
    if (!list) return root;
    const a = list[edit.from % list.length];
    const b = list[edit.to % list.length];
    if (!a || !b || typeof a !== "object" || typeof b !== "object" || Array.isArray(a) || Array.isArray(b)) return root;
    if (edit.op === "parent") a.parentId = b.id ?? null;
    else if (edit.op === "duplicate") a.id = b.id ?? "x";
    else a.type = "group";
    return root;
  }
  if (edit.path.length === 0) return edit.op === "set" ? edit.value : root;
  let parent: Json = root;
  for (let depth = 0; depth < edit.path.length; ++depth) {
    if (parent === null || typeof parent !== "object") return root;
    const step = edit.path[depth] as number;
    const keys = Array.isArray(parent) ? parent.map((_, at) => at) : Object.keys(parent);
    if (keys.length === 0) return root;
    const key = keys[step % keys.length] as string | number;
    const last = depth === edit.path.length - 1;
    if (last) {
      if (Array.isArray(parent)) {
        if (edit.op === "delete") parent.splice(key as number, 1);
        else parent[key as number] = edit.value;
      } else if (edit.op === "delete") delete parent[key];
      else parent[key] = edit.value;
      return root;
    }
    parent = (Array.isArray(parent) ? parent[key as number] : parent[key]) as Json;
  }
  return root;
}

export const mutated = fc.tuple(fc.constantFrom(...kFixtures), edits).map(([base, list]) => {
  let doc = structuredClone(base) as Json;
  for (const edit of list) doc = applyEdit(doc, edit);
  return JSON.stringify(doc);
});

// The fixture texts with characters cut, replaced or inserted: mostly not JSON any more.
export const damaged = fc
  .tuple(
    fc.constantFrom(...kFixtures.map((value) => JSON.stringify(value))),
    fc.array(fc.tuple(fc.nat(), fc.nat({ max: 3 }), fc.string({ maxLength: 3 })), { minLength: 1, maxLength: 4 }),
  )
  .map(([text, cuts]) => {
    let out = text;
    for (const [where, cut, insert] of cuts) {
      const at = where % (out.length + 1);
      out = out.slice(0, at) + insert + out.slice(at + cut);
    }
    return out;
  });

export const anyText = fc.oneof({ weight: 6, arbitrary: mutated }, { weight: 2, arbitrary: damaged }, { weight: 1, arbitrary: fc.string() });

export function checkScreen(screen: DashboardScreen, canvas: Canvas | undefined): void {
  expect(typeof screen.id === "string" && screen.id !== "").toBe(true);
  expect(screen.name.length).toBeGreaterThan(0);
  const byId = new Map(screen.nodes.map((node) => [node.id, node]));
  expect(byId.size).toBe(screen.nodes.length);
  for (const node of screen.nodes) {
    expect(node.type.length >= 1 && node.type.length <= 100).toBe(true);
    expect(node.name.length).toBeLessThanOrEqual(kMaxText);
    expect(node.width >= 4 && node.height >= 4).toBe(true);
    let depth = 0;
    const seen = new Set([node.id]);
    for (let at = node.parentId; at !== null; at = byId.get(at)?.parentId ?? null) {
      expect(byId.has(at)).toBe(true);
      expect(seen.has(at)).toBe(false);
      seen.add(at);
      expect(++depth).toBeLessThanOrEqual(kMaxDepth);
    }
    if (canvas === undefined) continue;
    if (node.type === "group") expect(screen.nodes.some((child) => child.parentId === node.id)).toBe(true);
    else {
      expect(Number.isInteger(node.width) || node.width === canvas.width).toBe(true);
      expect(node.width <= canvas.width && node.height <= canvas.height).toBe(true);
      expect(node.x >= 0 && node.x <= canvas.width - node.width + 1e-9).toBe(true);
      expect(node.y >= 0 && node.y <= canvas.height - node.height + 1e-9).toBe(true);
    }
  }
  for (const id of Object.keys(screen.alt ?? {})) expect(byId.has(id)).toBe(true);
}

export function checkDocument(doc: DashboardDocument): void {
  expect(doc.screens.length >= 4 && doc.screens.length <= 6).toBe(true);
  expect(doc.canvas.width >= 320 && doc.canvas.height >= 240).toBe(true);
  expect(doc.name.length).toBeLessThanOrEqual(kMaxText);
  for (const screen of doc.screens) checkScreen(screen, doc.canvas);
  for (const profile of doc.profiles) {
    expect(profile.screens.length).toBeLessThanOrEqual(4);
    for (const screen of profile.screens) checkScreen(screen, doc.canvas);
  }
  for (const alert of doc.alerts) {
    expect(["warning", "critical"]).toContain(alert.severity);
    if (alert.showSec !== undefined) expect(alert.showSec >= 0 && alert.showSec <= 120).toBe(true);
  }
}
