// The track map's fitted rotation and scale, and the zoom and centre of a map panel's view.
export type Point = readonly [number, number];

export interface MapFit {
  // Radians; one of 0°, 15°, … 165°.
  angle: number;
  scale: number;
  // Centre of the rotated bounding box.
  cx: number;
  cy: number;
}

export interface MapView {
  zoom: number;
  // Centre in the rotated space; null: fitted.
  c: Point | null;
  follow: boolean;
}

export const kFittedView: MapView = { zoom: 1, c: null, follow: true };
export const kMinZoom = 1;
export const kMaxZoom = 40;
const kRotations = 12;

export function rotate(point: Point, angle: number): Point {
  const cos = Math.cos(angle);
  const sin = Math.sin(angle);
  return [point[0] * cos - point[1] * sin, point[0] * sin + point[1] * cos];
}

// The scale and centre that fit the points rotated by `angle` into a canvas with a margin.
export function fitAngle(points: readonly Point[], angle: number, width: number, height: number, margin: number): MapFit | null {
  let x0 = Number.POSITIVE_INFINITY;
  let y0 = Number.POSITIVE_INFINITY;
  let x1 = Number.NEGATIVE_INFINITY;
  let y1 = Number.NEGATIVE_INFINITY;
  for (const point of points) {
    if (!Number.isFinite(point[0]) || !Number.isFinite(point[1])) continue;
    const [x, y] = rotate(point, angle);
    x0 = Math.min(x0, x);
    x1 = Math.max(x1, x);
    y0 = Math.min(y0, y);
    y1 = Math.max(y1, y);
  }
  if (!(x1 >= x0)) return null;
  const scale = Math.min((width - 2 * margin) / Math.max(x1 - x0, 1e-6), (height - 2 * margin) / Math.max(y1 - y0, 1e-6));
  return { angle, scale: Math.max(scale, 1e-6), cx: (x0 + x1) / 2, cy: (y0 + y1) / 2 };
}

// The rotation that draws the points largest in a canvas with a margin; the first on a tie.
export function fitRotation(points: readonly Point[], width: number, height: number, margin: number): MapFit | null {
  let best: MapFit | null = null;
  for (let r = 0; r < kRotations; r++) {
    const fit = fitAngle(points, (r * 15 * Math.PI) / 180, width, height, margin);
    if (!fit) return null;
    if (!best || fit.scale > best.scale) best = fit;
  }
  return best;
}

const clampZoom = (zoom: number) => Math.min(kMaxZoom, Math.max(kMinZoom, Number.isFinite(zoom) ? zoom : 1));

// Canvas coordinates of a world point under a view.
export function project(fit: MapFit, view: MapView, width: number, height: number, point: Point): Point {
  const [x, y] = rotate(point, fit.angle);
  const [cx, cy] = view.c ?? [fit.cx, fit.cy];
  const s = fit.scale * view.zoom;
  return [(x - cx) * s + width / 2, (y - cy) * s + height / 2];
}

// The rotated-space point under a canvas point.
export function unproject(fit: MapFit, view: MapView, width: number, height: number, px: number, py: number): Point {
  const [cx, cy] = view.c ?? [fit.cx, fit.cy];
  const s = fit.scale * view.zoom;
  return [(px - width / 2) / s + cx, (py - height / 2) / s + cy];
}

// Zoom by `factor` keeping the rotated-space point under (px, py) in place; back at most
// 1.001 the view returns to the fitted one.
export function zoomAround(fit: MapFit, view: MapView, width: number, height: number, factor: number, px: number, py: number): MapView {
  const zoom = clampZoom(view.zoom * factor);
  if (zoom <= 1.001) return { ...view, zoom: 1, c: null };
  const under = unproject(fit, view, width, height, px, py);
  const s = fit.scale * zoom;
  return { ...view, zoom, c: [under[0] - (px - width / 2) / s, under[1] - (py - height / 2) / s] };
}

export const wheelFactor = (deltaY: number) => Math.exp(-deltaY * 0.0015);

// Zoom onto a box of the rotated space (at least 40 × 40 m), follow off.
export function zoomToBox(fit: MapFit, width: number, height: number, box: { x0: number; y0: number; x1: number; y1: number }): MapView {
  const bw = Math.max(40, box.x1 - box.x0);
  const bh = Math.max(40, box.y1 - box.y0);
  const zoom = clampZoom(Math.min(width / (bw * fit.scale), height / (bh * fit.scale)) * 0.72);
  return { zoom, c: [(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2], follow: false };
}

export const lineWidth = (zoom: number) => Math.min(5, 2.5 + Math.log2(Math.max(1, zoom)));
