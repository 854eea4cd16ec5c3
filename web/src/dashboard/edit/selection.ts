// What the operations share: the selection with its descendants, the next stacking number,
// bounding boxes, and replacing one screen's nodes under the layout invariants.
import { layoutScreen } from "../document/layout";
import { filterAlt } from "../document/read_screen";
import type { DashboardDocument, DashboardScreen, WidgetNode } from "../document/types";

// Milliseconds since the epoch; injected so that a test fixes `updatedAt`.
export type Clock = () => number;

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

// The ids given plus, repeatedly, every node whose parent is in the set.
export function withDescendants(nodes: readonly WidgetNode[], ids: Iterable<string>): Set<string> {
  const children = new Map<string, string[]>();
  for (const node of nodes)
    if (node.parentId !== null) {
      const list = children.get(node.parentId);
      if (list) list.push(node.id);
      else children.set(node.parentId, [node.id]);
    }
  const set = new Set<string>();
  const queue = [...ids];
  while (queue.length > 0) {
    const id = queue.pop() as string;
    if (set.has(id)) continue;
    set.add(id);
    for (const child of children.get(id) ?? []) queue.push(child);
  }
  return set;
}

// 1 + the largest stacking number of the screen (1 for an empty screen).
export function nextZ(screen: DashboardScreen): number {
  let most = -Infinity;
  for (const node of screen.nodes) most = Math.max(most, node.zIndex);
  return most === -Infinity ? 1 : most + 1;
}

export function boundingBox(rects: Iterable<Rect>): Rect | undefined {
  let left = Infinity;
  let top = Infinity;
  let right = -Infinity;
  let bottom = -Infinity;
  for (const rect of rects) {
    left = Math.min(left, rect.x);
    top = Math.min(top, rect.y);
    right = Math.max(right, rect.x + rect.width);
    bottom = Math.max(bottom, rect.y + rect.height);
  }
  if (left === Infinity) return undefined;
  return { x: left, y: top, width: right - left, height: bottom - top };
}

// The screen at a position, or undefined for a position the document does not have.
export function screenAt(doc: DashboardDocument, at: number): DashboardScreen | undefined {
  return Number.isInteger(at) ? doc.screens[at] : undefined;
}

function sameNode(a: WidgetNode, b: WidgetNode): boolean {
  if (a === b) return true;
  const keys = Object.keys(a) as (keyof WidgetNode)[];
  return keys.length === Object.keys(b).length && keys.every((key) => a[key] === b[key]);
}

// The document with one screen replaced; `updatedAt` now.
export function withScreen(doc: DashboardDocument, at: number, screen: DashboardScreen, clock: Clock): DashboardDocument {
  const screens = doc.screens.slice();
  screens[at] = screen;
  return { ...doc, screens, updatedAt: clock() };
}

// The screen with new nodes under the layout invariants (its `alt` kept to the nodes it still
// has), or the same document when the nodes come out as they were.
export function withNodes(doc: DashboardDocument, at: number, nodes: WidgetNode[], clock: Clock): DashboardDocument {
  const screen = screenAt(doc, at);
  if (screen === undefined) return doc;
  const laid = layoutScreen({ ...screen, nodes }, doc.canvas);
  if (laid.nodes.length === screen.nodes.length && laid.nodes.every((node, index) => sameNode(node, screen.nodes[index] as WidgetNode))) return doc;
  // `laid` is a fresh object either way: the spread above or layoutScreen's own result.
  filterAlt(laid);
  return withScreen(doc, at, laid, clock);
}
