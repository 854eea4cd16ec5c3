// The game overlay's edit drag: the live rectangle of a move or a resize, clamped to the
// canvas, and the one document change it makes on release.
import type { Canvas, DashboardDocument } from "../../dashboard/document/types";
import type { Rect } from "../../dashboard/edit";
import { moveNodes, resizeNode } from "../../dashboard/edit";
import { kGameOverlayPosition } from "./target";

export const kMinimumEditSize = 24;
export const kIdleEditMs = 90_000;
export const kGripPx = 28;

export type DragMode = "move" | "size";

export interface EditDrag {
  id: string;
  mode: DragMode;
  startX: number;
  startY: number;
  start: Rect;
  live: Rect;
}

export function startDrag(id: string, mode: DragMode, pointerX: number, pointerY: number, rect: Rect): EditDrag {
  const start = { x: rect.x, y: rect.y, width: rect.width, height: rect.height };
  return { id, mode, startX: pointerX, startY: pointerY, start, live: start };
}

// The live rectangle after the pointer reached (x, y); nothing moves while the scale is 0.
export function dragTo(drag: EditDrag, pointerX: number, pointerY: number, scale: number, canvas: Canvas): EditDrag {
  if (!(scale > 0) || !Number.isFinite(scale)) return drag;
  const dx = (pointerX - drag.startX) / scale;
  const dy = (pointerY - drag.startY) / scale;
  const start = drag.start;
  if (drag.mode === "move") {
    const x = Math.round(Math.min(canvas.width - start.width, Math.max(0, start.x + dx)));
    const y = Math.round(Math.min(canvas.height - start.height, Math.max(0, start.y + dy)));
    return { ...drag, live: { ...start, x, y } };
  }
  const width = Math.round(Math.min(canvas.width - start.x, Math.max(kMinimumEditSize, start.width + dx)));
  const height = Math.round(Math.min(canvas.height - start.y, Math.max(kMinimumEditSize, start.height + dy)));
  return { ...drag, live: { ...start, width, height } };
}

// The document after the release, its save time now; undefined when the drag changed nothing.
export function releaseDrag(doc: DashboardDocument, drag: EditDrag, now: () => number): DashboardDocument | undefined {
  const { start, live } = drag;
  let changed = doc;
  if (drag.mode === "move" && (live.x !== start.x || live.y !== start.y)) changed = moveNodes(doc, kGameOverlayPosition, [drag.id], live.x - start.x, live.y - start.y);
  if (drag.mode === "size" && (live.width !== start.width || live.height !== start.height)) changed = resizeNode(doc, kGameOverlayPosition, drag.id, live);
  return changed === doc ? undefined : { ...changed, updatedAt: now() };
}
