// The operations on the nodes of one screen: adding, deleting, patching, moving, resizing,
// stacking, grouping and cloning. Each takes the document and a screen position and answers
// a new document (the input is never changed) or the same one when nothing changes.
import type { DashboardDocument, Options, WidgetNode } from "../document/types";
import { newId } from "../uuid";
import { boundingBox, type Clock, nextZ, type Rect, screenAt, withDescendants, withNodes } from "./selection";

export interface NodesResult {
  doc: DashboardDocument;
  ids: string[];
}

const kOptionKeys = ["config", "style", "value", "behavior"] as const;

export type NodePatch = { [K in keyof WidgetNode]?: WidgetNode[K] | undefined };

const clamp = (value: number, low: number, high: number) => Math.max(low, Math.min(value, high));
const finiteOr0 = (value: number) => (Number.isFinite(value) ? value : 0);

// Appends the nodes; a node whose zIndex is 0 takes the next z, each following one the number after.
export function addNodes(clock: Clock, doc: DashboardDocument, at: number, nodes: readonly WidgetNode[]): DashboardDocument {
  const screen = screenAt(doc, at);
  if (screen === undefined || nodes.length === 0) return doc;
  let z = nextZ(screen);
  const added = nodes.map((node) => (node.zIndex === 0 ? { ...node, zIndex: z++ } : node));
  return withNodes(doc, at, [...screen.nodes, ...added], clock);
}

export function deleteNodes(clock: Clock, doc: DashboardDocument, at: number, ids: readonly string[]): DashboardDocument {
  const screen = screenAt(doc, at);
  if (screen === undefined) return doc;
  const gone = withDescendants(screen.nodes, ids);
  return withNodes(
    doc,
    at,
    screen.nodes.filter((node) => !gone.has(node.id)),
    clock,
  );
}

function mergedOptions(own: Options, patch: unknown): Options {
  if (typeof patch !== "object" || patch === null || Array.isArray(patch)) return own;
  let result = own;
  for (const [key, value] of Object.entries(patch)) {
    const has = Object.prototype.hasOwnProperty.call(result, key);
    if (value === undefined ? !has : has && result[key] === value) continue;
    if (result === own) result = { ...own };
    if (value === undefined) delete result[key];
    else Object.defineProperty(result, key, { value, enumerable: true, writable: true, configurable: true });
  }
  return result;
}

function patched(node: WidgetNode, patch: NodePatch): WidgetNode {
  let result = node;
  const set = (key: keyof WidgetNode, value: unknown) => {
    if (result[key] === value) return;
    if (result === node) result = { ...node };
    (result as unknown as Record<string, unknown>)[key] = value;
  };
  for (const [key, value] of Object.entries(patch) as [keyof WidgetNode, unknown][]) {
    // The id is what the patch is keyed by: it never changes here.
    if (key === "id" || value === undefined) continue;
    if ((kOptionKeys as readonly string[]).includes(key)) set(key, mergedOptions(node[key as (typeof kOptionKeys)[number]], value));
    else set(key, value);
  }
  return result;
}

// Shallow-merges each partial node into its node; the option objects key by key, a key given
// without a value removed.
export function patchNodes(clock: Clock, doc: DashboardDocument, at: number, patches: Readonly<Record<string, NodePatch>>): DashboardDocument {
  const screen = screenAt(doc, at);
  if (screen === undefined) return doc;
  const nodes = screen.nodes.map((node) => (Object.prototype.hasOwnProperty.call(patches, node.id) ? patched(node, patches[node.id] as NodePatch) : node));
  return withNodes(doc, at, nodes, clock);
}

export function roundedRect(rect: Rect): Rect {
  return { x: Math.round(rect.x), y: Math.round(rect.y), width: Math.max(4, Math.round(rect.width)), height: Math.max(4, Math.round(rect.height)) };
}

export function setRects(clock: Clock, doc: DashboardDocument, at: number, rects: Readonly<Record<string, Rect>>): DashboardDocument {
  const patches: Record<string, NodePatch> = {};
  for (const [id, rect] of Object.entries(rects)) Object.defineProperty(patches, id, { value: roundedRect(rect), enumerable: true });
  return patchNodes(clock, doc, at, patches);
}

// Moves the unlocked nodes of the selection with descendants; the offset is clamped so that
// the box of the moved widgets stays inside the canvas (the lower limit wins for a box larger
// than the canvas).
export function moveNodes(clock: Clock, doc: DashboardDocument, at: number, ids: readonly string[], dx: number, dy: number): DashboardDocument {
  const screen = screenAt(doc, at);
  if (screen === undefined) return doc;
  const selected = withDescendants(screen.nodes, ids);
  const moving = screen.nodes.filter((node) => selected.has(node.id) && !node.locked);
  let offsetX = finiteOr0(dx);
  let offsetY = finiteOr0(dy);
  const box = boundingBox(moving.filter((node) => node.type !== "group"));
  if (box) {
    offsetX = Math.max(-box.x, Math.min(offsetX, doc.canvas.width - (box.x + box.width)));
    offsetY = Math.max(-box.y, Math.min(offsetY, doc.canvas.height - (box.y + box.height)));
  }
  if (offsetX === 0 && offsetY === 0) return doc;
  const moved = new Set(moving.map((node) => node.id));
  const nodes = screen.nodes.map((node) => (moved.has(node.id) ? { ...node, x: Math.round(node.x + offsetX), y: Math.round(node.y + offsetY) } : node));
  return withNodes(doc, at, nodes, clock);
}

// A widget takes the rectangle; a group takes it inside the canvas and scales every descendant
// with it.
export function resizeNode(clock: Clock, doc: DashboardDocument, at: number, id: string, rect: Rect): DashboardDocument {
  const screen = screenAt(doc, at);
  const node = screen?.nodes.find((each) => each.id === id);
  if (screen === undefined || node === undefined || ![rect.x, rect.y, rect.width, rect.height].every(Number.isFinite)) return doc;
  const wanted = roundedRect(rect);
  if (node.type !== "group")
    return withNodes(
      doc,
      at,
      screen.nodes.map((each) => (each === node ? { ...each, ...wanted } : each)),
      clock,
    );
  const { width: canvasWidth, height: canvasHeight } = doc.canvas;
  const width = Math.min(wanted.width, canvasWidth);
  const height = Math.min(wanted.height, canvasHeight);
  const box = { x: clamp(wanted.x, 0, canvasWidth - width), y: clamp(wanted.y, 0, canvasHeight - height), width, height };
  const scaleX = box.width / (node.width || 1);
  const scaleY = box.height / (node.height || 1);
  const inside = withDescendants(screen.nodes, [id]);
  const nodes = screen.nodes.map((each) => {
    if (each === node) return { ...each, ...box };
    if (!inside.has(each.id)) return each;
    return {
      ...each,
      x: Math.round(box.x + (each.x - node.x) * scaleX),
      y: Math.round(box.y + (each.y - node.y) * scaleY),
      width: Math.max(4, Math.round(each.width * scaleX)),
      height: Math.max(4, Math.round(each.height * scaleY)),
    };
  });
  return withNodes(doc, at, nodes, clock);
}

export type StackMove = "front" | "back" | "forward" | "backward";

// Restacks the selection with descendants; every node's zIndex becomes its place in the new
// order, from 1. An order that does not change leaves the document as it is.
export function reorderNodes(clock: Clock, doc: DashboardDocument, at: number, ids: readonly string[], where: StackMove): DashboardDocument {
  const screen = screenAt(doc, at);
  if (screen === undefined) return doc;
  const moved = withDescendants(screen.nodes, ids);
  const order = screen.nodes.map((node, index) => ({ node, index })).sort((a, b) => a.node.zIndex - b.node.zIndex || a.index - b.index);
  const before = order.map((entry) => entry.node);
  const isMoved = (node: WidgetNode | undefined) => node !== undefined && moved.has(node.id);
  let after = before.slice();
  if (where === "front") after = [...before.filter((node) => !isMoved(node)), ...before.filter(isMoved)];
  else if (where === "back") after = [...before.filter(isMoved), ...before.filter((node) => !isMoved(node))];
  else if (where === "forward") {
    for (let index = after.length - 2; index >= 0; --index)
      if (isMoved(after[index]) && !isMoved(after[index + 1])) [after[index], after[index + 1]] = [after[index + 1] as WidgetNode, after[index] as WidgetNode];
  } else if (where === "backward") {
    for (let index = 1; index < after.length; ++index)
      if (isMoved(after[index]) && !isMoved(after[index - 1])) [after[index], after[index - 1]] = [after[index - 1] as WidgetNode, after[index] as WidgetNode];
  } else return doc;
  if (after.every((node, index) => node === before[index])) return doc;
  const place = new Map(after.map((node, index) => [node.id, index + 1]));
  const nodes = screen.nodes.map((node) => {
    const z = place.get(node.id) as number;
    return node.zIndex === z ? node : { ...node, zIndex: z };
  });
  return withNodes(doc, at, nodes, clock);
}

// Groups the selected top-level nodes (at least two) under a new group node, appended.
export function groupNodes(clock: Clock, doc: DashboardDocument, at: number, ids: readonly string[], name: string): NodesResult {
  const screen = screenAt(doc, at);
  if (screen === undefined) return { doc, ids: [] };
  const wanted = new Set(ids);
  const members = screen.nodes.filter((node) => wanted.has(node.id) && node.parentId === null);
  const box = boundingBox(members);
  if (members.length < 2 || box === undefined) return { doc, ids: [] };
  const group: WidgetNode = {
    id: newId(),
    type: "group",
    name,
    ...box,
    rotation: 0,
    zIndex: Math.max(...members.map((node) => node.zIndex)),
    locked: false,
    hidden: false,
    parentId: null,
    config: {},
    style: {},
    value: {},
    behavior: {},
    rules: [],
  };
  const grouped = new Set(members.map((node) => node.id));
  const nodes = [...screen.nodes.map((node) => (grouped.has(node.id) ? { ...node, parentId: group.id } : node)), group];
  return { doc: withNodes(doc, at, nodes, clock), ids: [group.id] };
}

// Removes the group node; its children become top-level.
export function ungroupNode(clock: Clock, doc: DashboardDocument, at: number, groupId: string): DashboardDocument {
  const screen = screenAt(doc, at);
  if (screen === undefined || !screen.nodes.some((node) => node.id === groupId && node.type === "group")) return doc;
  const nodes = screen.nodes.flatMap((node) => {
    if (node.id === groupId) return [];
    return node.parentId === groupId ? [{ ...node, parentId: null }] : [node];
  });
  return withNodes(doc, at, nodes, clock);
}

export interface Clones {
  nodes: WidgetNode[];
  // The copies whose parent was not copied.
  tops: string[];
}

// Deep copies of the selection with descendants in stacking order: new ids (rules too),
// parents mapped to the copies, shifted, numbered from the first z, unlocked.
export function cloneList(nodes: readonly WidgetNode[], ids: readonly string[], dx: number, dy: number, firstZ: number): Clones {
  const selected = withDescendants(nodes, ids);
  const chosen = nodes
    .map((node, index) => ({ node, index }))
    .filter(({ node }) => selected.has(node.id))
    .sort((a, b) => a.node.zIndex - b.node.zIndex || a.index - b.index)
    .map(({ node }) => node);
  const copyIds = new Map<string, string>();
  for (const node of chosen) if (!copyIds.has(node.id)) copyIds.set(node.id, newId());
  const copies = chosen.map((node, index): WidgetNode => {
    const copy = structuredClone(node) as WidgetNode;
    copy.id = copyIds.get(node.id) as string;
    copy.parentId = node.parentId === null ? null : (copyIds.get(node.parentId) ?? null);
    copy.x = node.x + finiteOr0(dx);
    copy.y = node.y + finiteOr0(dy);
    copy.zIndex = firstZ + index;
    copy.locked = false;
    for (const rule of copy.rules) rule.id = newId();
    return copy;
  });
  // A list with repeated ids (never a read screen's) keeps one copy per id.
  const seen = new Set<string>();
  const unique = copies.filter((copy) => !seen.has(copy.id) && seen.add(copy.id));
  return { nodes: unique, tops: unique.filter((copy) => copy.parentId === null).map((copy) => copy.id) };
}

export function cloneNodes(
  clock: Clock,
  doc: DashboardDocument,
  at: number,
  nodes: readonly WidgetNode[],
  ids: readonly string[],
  dx: number,
  dy: number,
  firstZ: number,
): DashboardDocument {
  const screen = screenAt(doc, at);
  if (screen === undefined) return doc;
  const clones = cloneList(nodes, ids, dx, dy, firstZ);
  if (clones.nodes.length === 0) return doc;
  return withNodes(doc, at, [...screen.nodes, ...clones.nodes], clock);
}

// Appends clones shifted by the offset, numbered from the next z; answers the copies that have
// no copied parent.
export function duplicateNodes(clock: Clock, doc: DashboardDocument, at: number, ids: readonly string[], offset = 16): NodesResult {
  const screen = screenAt(doc, at);
  if (screen === undefined) return { doc, ids: [] };
  const clones = cloneList(screen.nodes, ids, offset, offset, nextZ(screen));
  if (clones.nodes.length === 0) return { doc, ids: [] };
  return { doc: withNodes(doc, at, [...screen.nodes, ...clones.nodes], clock), ids: clones.tops };
}
