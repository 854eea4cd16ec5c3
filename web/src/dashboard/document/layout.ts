// The layout invariants: widgets inside the canvas with whole sizes of at least 4, every group
// the box of its direct children, and no empty groups.
import { filterAlt } from "./read_screen";
import type { Canvas, DashboardDocument, DashboardScreen, WidgetNode } from "./types";

const clamp = (value: number, low: number, high: number) => Math.min(Math.max(value, low), high);

function placed(node: WidgetNode, canvas: Canvas): WidgetNode {
  const width = Number.isFinite(node.width) ? clamp(Math.round(node.width), 4, canvas.width) : 4;
  const height = Number.isFinite(node.height) ? clamp(Math.round(node.height), 4, canvas.height) : 4;
  const x = Number.isFinite(node.x) ? clamp(Math.round(node.x), 0, canvas.width - width) : 0;
  const y = Number.isFinite(node.y) ? clamp(Math.round(node.y), 0, canvas.height - height) : 0;
  if (x === node.x && y === node.y && width === node.width && height === node.height) return node;
  return { ...node, x, y, width, height };
}

export function layoutNodes(nodes: readonly WidgetNode[], canvas: Canvas): WidgetNode[] {
  let current = nodes.map((node) => (node.type === "group" ? node : placed(node, canvas)));
  // Removing an empty group can empty its own parent group: repeat until none is left.
  for (;;) {
    const parents = new Set<string>();
    for (const node of current) if (node.parentId !== null) parents.add(node.parentId);
    const kept = current.filter((node) => node.type !== "group" || parents.has(node.id));
    if (kept.length === current.length) break;
    current = kept;
  }
  const byId = new Map(current.map((node) => [node.id, node]));
  const children = new Map<string, WidgetNode[]>();
  for (const node of current)
    if (node.parentId !== null && byId.has(node.parentId)) {
      const list = children.get(node.parentId);
      if (list) list.push(node);
      else children.set(node.parentId, [node]);
    }
  const boxes = new Map<string, WidgetNode>();
  const visiting = new Set<string>();
  // Group boxes from the inside out; a loop (never left by reading) is not followed.
  const boxed = (node: WidgetNode): WidgetNode => {
    if (node.type !== "group") return node;
    const done = boxes.get(node.id);
    if (done) return done;
    if (visiting.has(node.id)) return node;
    visiting.add(node.id);
    const inner = (children.get(node.id) ?? []).map(boxed);
    let left = Infinity;
    let top = Infinity;
    let right = -Infinity;
    let bottom = -Infinity;
    for (const child of inner) {
      left = Math.min(left, child.x);
      top = Math.min(top, child.y);
      right = Math.max(right, child.x + child.width);
      bottom = Math.max(bottom, child.y + child.height);
    }
    let result = node;
    if (inner.length > 0 && Number.isFinite(left) && Number.isFinite(top) && Number.isFinite(right) && Number.isFinite(bottom)) {
      const width = right - left;
      const height = bottom - top;
      if (node.x !== left || node.y !== top || node.width !== width || node.height !== height) result = { ...node, x: left, y: top, width, height };
    }
    boxes.set(node.id, result);
    return result;
  };
  return current.map(boxed);
}

export function layoutScreen(screen: DashboardScreen, canvas: Canvas): DashboardScreen {
  const nodes = layoutNodes(screen.nodes, canvas);
  if (nodes.length === screen.nodes.length && nodes.every((node, at) => node === screen.nodes[at])) return screen;
  const result = { ...screen, nodes };
  filterAlt(result);
  return result;
}

// The document with the layout invariants applied to every screen, the profiles' included.
export function normalizeDocument(doc: DashboardDocument): DashboardDocument {
  const screens = doc.screens.map((screen) => layoutScreen(screen, doc.canvas));
  const profiles = doc.profiles.map((profile) => ({
    ...profile,
    screens: profile.screens.map((screen) => layoutScreen(screen, doc.canvas)),
  }));
  return { ...doc, screens, profiles };
}
