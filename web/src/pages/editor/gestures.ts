// The canvas's gesture record, from press to release: moving the selection, resizing one node
// or several as a box, and the marquee. While it runs only the preview rectangles and the
// guides change; the release gives at most one commit.
import { lookupWidget } from "../../dashboard/catalogue";
import type { WidgetNode } from "../../dashboard/document/types";
import { boundingBox, type Rect, withDescendants } from "../../dashboard/edit";
import { type Guide, type Handle, mapIntoBox, marqueeRect, marqueeSelection, moveStep, type Point, rectRule, type Size, severalMinimum } from "../../dashboard/edit/geometry";

export type Gesture =
  | { kind: "move"; start: Point; rects: Map<string, Rect>; top: string[]; moved: boolean }
  | { kind: "resize"; start: Point; id: string; handle: Handle; rect: Rect; descendants: Map<string, Rect>; min: Size }
  | { kind: "resizeSeveral"; start: Point; handle: Handle; box: Rect; rects: Map<string, Rect>; min: Size }
  | { kind: "marquee"; start: Point; base: string[] };

export interface Modifiers {
  shift: boolean;
  alt: boolean;
}

export interface GestureContext {
  nodes: readonly WidgetNode[];
  canvas: Size;
  zoom: number;
  // `editor.gridSize` while snapping is on, else 0.
  grid: number;
}

export type Outcome =
  | { kind: "none" }
  | { kind: "move"; ids: string[]; dx: number; dy: number }
  | { kind: "resize"; id: string; rect: Rect }
  | { kind: "setRects"; rects: Record<string, Rect> };

export interface StepResult {
  preview: Map<string, Rect> | null;
  guides: Guide[];
  selection?: string[];
  marquee?: Rect;
}

const rectOf = (node: WidgetNode): Rect => ({ x: node.x, y: node.y, width: node.width, height: node.height });

export function minimumSize(type: string): Size {
  return lookupWidget(type)?.minSize ?? { width: 8, height: 8 };
}

export function topAncestor(nodes: readonly WidgetNode[], id: string): WidgetNode | undefined {
  const byId = new Map(nodes.map((node) => [node.id, node]));
  let node = byId.get(id);
  const seen = new Set<string>();
  while (node && node.parentId !== null && !seen.has(node.id)) {
    seen.add(node.id);
    const parent = byId.get(node.parentId);
    if (!parent) break;
    node = parent;
  }
  return node;
}

function startRects(nodes: readonly WidgetNode[], ids: Iterable<string>): Map<string, Rect> {
  const all = withDescendants(nodes, ids);
  const rects = new Map<string, Rect>();
  for (const node of nodes) if (all.has(node.id)) rects.set(node.id, rectOf(node));
  return rects;
}

export function startMove(nodes: readonly WidgetNode[], selection: readonly string[], start: Point): Gesture {
  const wanted = new Set(selection);
  const top = nodes.filter((node) => wanted.has(node.id) && !node.locked).map((node) => node.id);
  return { kind: "move", start, rects: startRects(nodes, top), top, moved: false };
}

export function startResize(nodes: readonly WidgetNode[], node: WidgetNode, handle: Handle, start: Point): Gesture | undefined {
  if (node.locked) return undefined;
  const descendants = startRects(nodes, [node.id]);
  descendants.delete(node.id);
  return { kind: "resize", start, id: node.id, handle, rect: rectOf(node), descendants, min: minimumSize(node.type) };
}

export function startResizeSeveral(nodes: readonly WidgetNode[], selection: readonly string[], handle: Handle, start: Point): Gesture | undefined {
  const wanted = new Set(selection);
  const moved = nodes.filter((node) => wanted.has(node.id) && !node.locked);
  const box = boundingBox(moved.map(rectOf));
  if (!box) return undefined;
  const rects = startRects(
    nodes,
    moved.map((node) => node.id),
  );
  const byId = new Map(nodes.map((node) => [node.id, node]));
  const min = severalMinimum(
    box,
    [...rects].map(([id, rect]) => ({ rect, min: minimumSize(byId.get(id)?.type ?? "") })),
  );
  return { kind: "resizeSeveral", start, handle, box, rects, min };
}

function rounded(rect: Rect): Rect {
  return { x: Math.round(rect.x), y: Math.round(rect.y), width: Math.round(rect.width), height: Math.round(rect.height) };
}

export function stepGesture(gesture: Gesture, pointer: Point, keys: Modifiers, context: GestureContext): StepResult {
  const dx = pointer.x - gesture.start.x;
  const dy = pointer.y - gesture.start.y;
  switch (gesture.kind) {
    case "move": {
      const box = boundingBox(gesture.top.map((id) => gesture.rects.get(id)).filter((rect): rect is Rect => rect !== undefined));
      if (!box) return { preview: null, guides: [] };
      const moving = new Set(gesture.rects.keys());
      const others = context.nodes.filter((node) => node.parentId === null && !node.hidden && !moving.has(node.id)).map(rectOf);
      const step = moveStep({ dx, dy, zoom: context.zoom, moved: gesture.moved, shift: keys.shift, alt: keys.alt, grid: context.grid, box, others, canvas: context.canvas });
      gesture.moved = step.moved;
      if (!step.moved) return { preview: null, guides: [] };
      const preview = new Map<string, Rect>();
      for (const [id, rect] of gesture.rects) preview.set(id, { ...rect, x: Math.round(rect.x + step.offset.x), y: Math.round(rect.y + step.offset.y) });
      return { preview, guides: step.guides };
    }
    case "resize": {
      const next = rounded(rectRule(gesture.rect, gesture.handle, dx, dy, gesture.min, context.grid, keys.shift, context.canvas));
      const preview = new Map<string, Rect>([[gesture.id, next]]);
      for (const [id, rect] of gesture.descendants) preview.set(id, rounded(mapIntoBox(rect, gesture.rect, next)));
      return { preview, guides: [] };
    }
    case "resizeSeveral": {
      const next = rectRule(gesture.box, gesture.handle, dx, dy, gesture.min, context.grid, keys.shift, context.canvas);
      const preview = new Map<string, Rect>();
      for (const [id, rect] of gesture.rects) preview.set(id, rounded(mapIntoBox(rect, gesture.box, next)));
      return { preview, guides: [] };
    }
    case "marquee": {
      const marquee = marqueeRect(gesture.start, pointer);
      return { preview: null, guides: [], marquee, selection: marqueeSelection(marquee, context.nodes, gesture.base) };
    }
  }
}

// What the release commits, from the gesture and its last preview.
export function finishGesture(gesture: Gesture, preview: ReadonlyMap<string, Rect> | null): Outcome {
  if (!preview) return { kind: "none" };
  switch (gesture.kind) {
    case "move": {
      if (!gesture.moved) return { kind: "none" };
      const first = gesture.top[0];
      const from = first === undefined ? undefined : gesture.rects.get(first);
      const to = first === undefined ? undefined : preview.get(first);
      if (!from || !to) return { kind: "none" };
      const dx = to.x - from.x;
      const dy = to.y - from.y;
      return dx === 0 && dy === 0 ? { kind: "none" } : { kind: "move", ids: gesture.top, dx, dy };
    }
    case "resize": {
      const rect = preview.get(gesture.id);
      return rect ? { kind: "resize", id: gesture.id, rect } : { kind: "none" };
    }
    case "resizeSeveral":
      return { kind: "setRects", rects: Object.fromEntries(preview) };
    case "marquee":
      return { kind: "none" };
  }
}

// The selection a press on a node makes: the node's top-level ancestor, toggled with a
// modifier (or the touch multi-select), else alone unless it or the node hit is selected.
export function pressSelection(nodes: readonly WidgetNode[], hitId: string, selection: readonly string[], toggle: boolean): string[] {
  const target = topAncestor(nodes, hitId)?.id ?? hitId;
  if (toggle) return selection.includes(target) ? selection.filter((id) => id !== target) : [...selection, target];
  if (selection.includes(target) || selection.includes(hitId)) return [...selection];
  return [target];
}
