// The editor's pointer geometry, in canvas units unless a name says screen pixels: moving with
// grid, axis lock and alignment guides; the rectangle rule of the eight resize handles; resizing
// several nodes as one box; the marquee; zoom to fit and the pinch; where the context menu opens
// and where a dropped widget lands. Pure: the dashboard editor and the lap study's workbench
// editor share it.
import type { Rect } from "./selection";

export type { Rect };

export interface Point {
  x: number;
  y: number;
}

export interface Size {
  width: number;
  height: number;
}

export type Handle = "nw" | "n" | "ne" | "e" | "se" | "s" | "sw" | "w";
export const kHandles: readonly Handle[] = ["nw", "n", "ne", "e", "se", "s", "sw", "w"];

export interface Guide {
  axis: "x" | "y";
  pos: number;
}

export const kMoveThresholdPx = 3;
export const kGuideThresholdPx = 6;
export const kMenuMarginPx = 8;
export const kPinchZoom = { min: 0.1, max: 3 };
export const kFitMarginPx = 48;
export const kFitBeforeMeasure = 0.5;

const clamp = (value: number, low: number, high: number) => Math.max(low, Math.min(value, high));

// The grid: `editor.gridSize` while snapping is on, else 0 (whole units only).
export function snap(value: number, grid: number): number {
  return grid > 0 ? Math.round(value / grid) * grid : Math.round(value);
}

function anchors(start: number, size: number): [number, number, number] {
  return [start, start + size / 2, start + size];
}

export interface GuideResult {
  dx: number;
  dy: number;
  guides: Guide[];
}

// The best match of one axis so far: the smallest distance within the threshold, the first
// found on equal distances.
class AxisMatch {
  best = Infinity;
  offset = 0;
  pos = 0;

  constructor(
    private readonly own: readonly number[],
    private readonly threshold: number,
  ) {}

  compare(theirs: readonly number[]): void {
    for (const own of this.own)
      for (const their of theirs) {
        const distance = Math.abs(their - own);
        if (distance <= this.threshold && distance < this.best) {
          this.best = distance;
          this.offset = their - own;
          this.pos = their;
        }
      }
  }
}

// The best anchor match per axis of the candidate box against the other rectangles (in screen
// order, then the canvas), within 6 screen pixels.
export function findGuides(box: Rect, others: readonly Rect[], zoom: number, canvas: Size): GuideResult {
  const threshold = kGuideThresholdPx / zoom;
  const across = new AxisMatch(anchors(box.x, box.width), threshold);
  const down = new AxisMatch(anchors(box.y, box.height), threshold);
  for (const rect of others) {
    across.compare(anchors(rect.x, rect.width));
    down.compare(anchors(rect.y, rect.height));
  }
  across.compare(anchors(0, canvas.width));
  down.compare(anchors(0, canvas.height));
  const guides: Guide[] = [];
  if (across.best !== Infinity) guides.push({ axis: "x", pos: across.pos });
  if (down.best !== Infinity) guides.push({ axis: "y", pos: down.pos });
  return { dx: across.offset, dy: down.offset, guides };
}

export interface MoveInput {
  // Pointer offset since the press, in canvas units.
  dx: number;
  dy: number;
  zoom: number;
  // The gesture has already counted as moved.
  moved: boolean;
  shift: boolean;
  alt: boolean;
  grid: number;
  // The bounding box of the moved top nodes' starting rectangles.
  box: Rect;
  // The visible top-level nodes that are not moved, in screen order.
  others: readonly Rect[];
  canvas: Size;
}

export interface MoveStep {
  moved: boolean;
  // What to add to every moved node and descendant (positions then rounded).
  offset: Point;
  guides: Guide[];
}

export function moveStep(input: MoveInput): MoveStep {
  let { dx, dy } = input;
  const moved = input.moved || Math.hypot(dx, dy) >= kMoveThresholdPx / input.zoom;
  if (!moved) return { moved: false, offset: { x: 0, y: 0 }, guides: [] };
  if (input.shift) {
    if (Math.abs(dx) < Math.abs(dy)) dx = 0;
    else dy = 0;
  }
  const { box, canvas, grid } = input;
  let x = box.x + dx;
  let y = box.y + dy;
  if (grid > 0) {
    x = snap(x, grid);
    y = snap(y, grid);
  }
  let guides: Guide[] = [];
  if (!input.alt) {
    const found = findGuides({ x, y, width: box.width, height: box.height }, input.others, input.zoom, canvas);
    x += found.dx;
    y += found.dy;
    guides = found.guides;
  }
  x = clamp(x, 0, Math.max(0, canvas.width - box.width));
  y = clamp(y, 0, Math.max(0, canvas.height - box.height));
  return { moved: true, offset: { x: x - box.x, y: y - box.y }, guides };
}

// One node's (or the several-node box's) new rectangle while a handle is dragged by (dx, dy).
export function rectRule(start: Rect, handle: Handle, dx: number, dy: number, min: Size, grid: number, shift: boolean, canvas: Size): Rect {
  const east = handle.includes("e");
  const south = handle.includes("s");
  const west = handle.includes("w");
  const north = handle.includes("n");
  let { x, y, width, height } = start;
  if (east) width = start.width + dx;
  if (south) height = start.height + dy;
  if (west) {
    width = start.width - dx;
    x = start.x + dx;
  }
  if (north) {
    height = start.height - dy;
    y = start.y + dy;
  }
  if (shift) {
    const ratio = start.width / Math.max(1, start.height);
    if (handle === "n" || handle === "s") width = height * ratio;
    else height = width / ratio;
    if (north) y = start.y + start.height - height;
    if (west) x = start.x + start.width - width;
  }
  if (width < min.width) {
    if (west) x -= min.width - width;
    width = min.width;
  }
  if (height < min.height) {
    if (north) y -= min.height - height;
    height = min.height;
  }
  if (grid > 0) {
    const right = snap(x + width, grid);
    const bottom = snap(y + height, grid);
    if (west) {
      x = snap(x, grid);
      width = start.x + start.width - x;
    }
    if (north) {
      y = snap(y, grid);
      height = start.y + start.height - y;
    }
    if (east) width = right - x;
    if (south) height = bottom - y;
  }
  width = Math.max(width, min.width);
  height = Math.max(height, min.height);
  if (x < 0) {
    width += x;
    x = 0;
  }
  if (y < 0) {
    height += y;
    y = 0;
  }
  if (x + width > canvas.width) width = canvas.width - x;
  if (y + height > canvas.height) height = canvas.height - y;
  return { x, y, width: Math.max(4, width), height: Math.max(4, height) };
}

// The smallest box several nodes can be resized to: no node below its catalogue minimum.
export function severalMinimum(box: Rect, nodes: readonly { rect: Rect; min: Size }[]): Size {
  let widthRatio = 0;
  let heightRatio = 0;
  for (const { rect, min } of nodes) {
    widthRatio = Math.max(widthRatio, min.width / Math.max(1, rect.width));
    heightRatio = Math.max(heightRatio, min.height / Math.max(1, rect.height));
  }
  return { width: Math.ceil(box.width * Math.min(1, widthRatio)), height: Math.ceil(box.height * Math.min(1, heightRatio)) };
}

// A rectangle carried proportionally from the start box into the new box (several nodes
// resized, or a group's descendants while the group is).
export function mapIntoBox(rect: Rect, from: Rect, to: Rect): Rect {
  const across = to.width / Math.max(1, from.width);
  const down = to.height / Math.max(1, from.height);
  return { x: to.x + (rect.x - from.x) * across, y: to.y + (rect.y - from.y) * down, width: rect.width * across, height: rect.height * down };
}

// Strict overlap: rectangles that only touch along an edge do not count.
export function overlaps(a: Rect, b: Rect): boolean {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The rectangle between the marquee's start and the pointer.
export function marqueeRect(start: Point, pointer: Point): Rect {
  return { x: Math.min(start.x, pointer.x), y: Math.min(start.y, pointer.y), width: Math.abs(pointer.x - start.x), height: Math.abs(pointer.y - start.y) };
}

// The additive base plus every visible top-level node the marquee overlaps.
export function marqueeSelection(marquee: Rect, nodes: readonly (Rect & { id: string; parentId: string | null; hidden: boolean })[], base: readonly string[]): string[] {
  const picked = [...base];
  for (const node of nodes) if (node.parentId === null && !node.hidden && overlaps(marquee, node) && !picked.includes(node.id)) picked.push(node.id);
  return picked;
}

// Zoom "fit": the canvas inside the scroll area less its margin; 0.5 before the area is measured.
export function fitZoom(area: Size | undefined, canvas: Size): number {
  if (area === undefined) return kFitBeforeMeasure;
  return Math.max(0.05, Math.min((area.width - kFitMarginPx) / canvas.width, (area.height - kFitMarginPx) / canvas.height));
}

// Two fingers: the start zoom times the change of their distance, 0.1 .. 3, in hundredths.
export function pinchZoom(startZoom: number, startDistance: number, distance: number): number {
  const zoom = clamp((startZoom * Math.max(1, distance)) / Math.max(1, startDistance), kPinchZoom.min, kPinchZoom.max);
  return Math.round(zoom * 100) / 100;
}

// The scroll position that keeps the canvas point under the fingers' starting midpoint under
// their current midpoint: `origin` is the stage's offset inside the scrolled content.
export function pinchScroll(startScroll: Point, startMid: Point, mid: Point, startZoom: number, zoom: number, origin: Point = { x: 0, y: 0 }): Point {
  const pointX = (startScroll.x + startMid.x - origin.x) / startZoom;
  const pointY = (startScroll.y + startMid.y - origin.y) / startZoom;
  return { x: origin.x + pointX * zoom - mid.x, y: origin.y + pointY * zoom - mid.y };
}

// The context menu at the pointer, moved to stay 8 pixels inside the window; its height counts
// as at most the window's height less 16.
export function menuPlacement(pointer: Point, menu: Size, window: Size): Point & { maxHeight: number } {
  const maxHeight = Math.max(0, window.height - 2 * kMenuMarginPx);
  const height = Math.min(menu.height, maxHeight);
  const x = Math.max(kMenuMarginPx, Math.min(pointer.x, window.width - kMenuMarginPx - menu.width));
  const y = Math.max(kMenuMarginPx, Math.min(pointer.y, window.height - kMenuMarginPx - height));
  return { x, y, maxHeight };
}

// A dropped widget's position: its default size centred on the point, snapped; the layout
// invariants then clamp it into the canvas.
export function dropPosition(point: Point, size: Size, grid: number): Point {
  return { x: snap(point.x - size.width / 2, grid), y: snap(point.y - size.height / 2, grid) };
}
