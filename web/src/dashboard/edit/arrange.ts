// Aligning and distributing: every step is a `moveNodes`, so descendants follow, locked nodes
// stay and the canvas clamp applies.
import type { DashboardDocument, WidgetNode } from "../document/types";
import { moveNodes } from "./nodes";
import { boundingBox, type Clock, type Rect, screenAt } from "./selection";

export type AlignEdge = "left" | "center" | "right" | "top" | "middle" | "bottom";

function selectedUnlocked(doc: DashboardDocument, at: number, ids: readonly string[]): WidgetNode[] {
  const wanted = new Set(ids);
  return screenAt(doc, at)?.nodes.filter((node) => wanted.has(node.id) && !node.locked) ?? [];
}

function currentRect(doc: DashboardDocument, at: number, id: string): Rect | undefined {
  return screenAt(doc, at)?.nodes.find((node) => node.id === id);
}

function alignOffset(rect: Rect, reference: Rect, edge: AlignEdge): [number, number] {
  switch (edge) {
    case "left":
      return [reference.x - rect.x, 0];
    case "center":
      return [reference.x + reference.width / 2 - (rect.x + rect.width / 2), 0];
    case "right":
      return [reference.x + reference.width - (rect.x + rect.width), 0];
    case "top":
      return [0, reference.y - rect.y];
    case "middle":
      return [0, reference.y + reference.height / 2 - (rect.y + rect.height / 2)];
    case "bottom":
      return [0, reference.y + reference.height - (rect.y + rect.height)];
    default:
      return [0, 0];
  }
}

// The reference is the box of the selected unlocked nodes when there are several, else the
// rectangle given (the editor passes the canvas).
export function alignNodes(clock: Clock, doc: DashboardDocument, at: number, ids: readonly string[], edge: AlignEdge, reference: Rect): DashboardDocument {
  const nodes = selectedUnlocked(doc, at, ids);
  const target = nodes.length > 1 ? boundingBox(nodes) : reference;
  if (target === undefined) return doc;
  let result = doc;
  for (const node of nodes) {
    const rect = currentRect(result, at, node.id);
    if (rect === undefined) continue;
    const [dx, dy] = alignOffset(rect, target, edge);
    result = moveNodes(clock, result, at, [node.id], dx, dy);
  }
  return result;
}

// At least three selected unlocked nodes, sorted along the axis, placed one after the other
// from the first one's start with equal gaps up to the last one's end.
export function distributeNodes(clock: Clock, doc: DashboardDocument, at: number, ids: readonly string[], axis: "h" | "v"): DashboardDocument {
  const nodes = selectedUnlocked(doc, at, ids);
  if (nodes.length < 3 || (axis !== "h" && axis !== "v")) return doc;
  const start = (rect: Rect) => (axis === "h" ? rect.x : rect.y);
  const size = (rect: Rect) => (axis === "h" ? rect.width : rect.height);
  const sorted = nodes.slice().sort((a, b) => start(a) - start(b));
  const first = sorted[0] as WidgetNode;
  const last = sorted[sorted.length - 1] as WidgetNode;
  const total = sorted.reduce((sum, node) => sum + size(node), 0);
  const gap = (start(last) + size(last) - start(first) - total) / (sorted.length - 1);
  let result = doc;
  let place = start(first);
  for (const node of sorted) {
    const rect = currentRect(result, at, node.id);
    if (rect !== undefined) {
      const offset = place - start(rect);
      result = moveNodes(clock, result, at, [node.id], axis === "h" ? offset : 0, axis === "v" ? offset : 0);
    }
    place += size(node) + gap;
  }
  return result;
}
