// Draws a track map like a circuit map: run-off, surface marks, road, edges, kerbs, walls and
// labels, through the caller's projection and its scale in pixels per metre.
import type { MapColors } from "./colors";
import { clamp, type MapContext, type Projection } from "./context";
import { kerbFlags, kerbRuns } from "./kerbs";
import { drawThroughLayer } from "./layer";
import type { MapPoint, TrackMap } from "./map";
import { browserSurface, surfaceTiles, type MakeSurface } from "./tiles";

export interface SurfaceOptions {
  marks?: boolean; // surface tiles and kerbs, default true
  labels?: boolean;
  minWidthPx?: number; // a road thinner than this is drawn as a centre line this wide
  clip?: Clip; // the drawn area in canvas pixels: road strips outside it are skipped
  makeSurface?: MakeSurface;
}

const kLabelFont = "500 10px system-ui, sans-serif";
const kMinKerbScale = 0.6;

// The edge lines projected once per drawing: x at 2i, y at 2i + 1.
function projectLine(line: readonly MapPoint[], project: Projection): Float64Array {
  const out = new Float64Array(line.length * 2);
  for (let at = 0; at < line.length; ++at) {
    const p = line[at] as MapPoint;
    const [x, y] = project(p[0], p[1]);
    out[2 * at] = x;
    out[2 * at + 1] = y;
  }
  return out;
}

function tracePolyline(context: MapContext, xy: Float64Array, closed: boolean): void {
  const n = xy.length / 2;
  if (n < 2) return;
  context.moveTo(xy[0] as number, xy[1] as number);
  for (let at = 1; at < n; ++at) context.lineTo(xy[2 * at] as number, xy[2 * at + 1] as number);
  if (closed) context.closePath();
}

function traceWorldLine(context: MapContext, line: readonly MapPoint[], project: Projection): void {
  line.forEach((p, at) => {
    const [x, y] = project(p[0], p[1]);
    if (at === 0) context.moveTo(x, y);
    else context.lineTo(x, y);
  });
}

// The road's segments i (left[i], left[i+1], right[i+1], right[i]) traced in strips of 64,
// each one segment into the next so that no seam shows: one subpath per strip rather than per
// quadrilateral, which a software rasteriser fills fifty times faster. A strip wholly outside
// `clip` (canvas pixels) is left out.
const kStrip = 64;

function traceRoad(context: MapContext, left: Float64Array, right: Float64Array, segments: number, clip: Clip | undefined): void {
  const n = left.length / 2;
  context.beginPath();
  for (let first = 0; first < segments; first += kStrip) {
    const last = Math.min(segments, first + kStrip + 1);
    if (clip && !stripVisible(left, right, first, last, n, clip)) continue;
    for (let i = first; i <= last; ++i) {
      const at = 2 * (i % n);
      if (i === first) context.moveTo(left[at] as number, left[at + 1] as number);
      else context.lineTo(left[at] as number, left[at + 1] as number);
    }
    for (let i = last; i >= first; --i) {
      const at = 2 * (i % n);
      context.lineTo(right[at] as number, right[at + 1] as number);
    }
    context.closePath();
  }
}

export interface Clip {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

function stripVisible(left: Float64Array, right: Float64Array, first: number, last: number, n: number, clip: Clip): boolean {
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (let i = first; i <= last; ++i) {
    const at = 2 * (i % n);
    for (const line of [left, right]) {
      const x = line[at] as number;
      const y = line[at + 1] as number;
      if (x < x0) x0 = x;
      if (x > x1) x1 = x;
      if (y < y0) y0 = y;
      if (y > y1) y1 = y;
    }
  }
  return x1 >= clip.x0 && x0 <= clip.x1 && y1 >= clip.y0 && y0 <= clip.y1;
}

function segmentCount(map: TrackMap): number {
  const n = map.left.length;
  return map.closed ? n : n - 1;
}

function drawTiles(context: MapContext, map: TrackMap, project: Projection, colors: MapColors, make: MakeSurface): void {
  const tiles = surfaceTiles(map, colors, make);
  if (tiles.length === 0) return;
  const [ox, oy] = project(0, 0);
  const [ax, ay] = project(1, 0);
  const [bx, by] = project(0, 1);
  context.save();
  context.transform(ax - ox, ay - oy, bx - ox, by - oy, ox, oy);
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = "high";
  context.globalAlpha = 0.85;
  for (const tile of tiles) context.drawImage(tile.image as unknown as CanvasImageSource, tile.x, tile.z, tile.size, tile.size);
  context.restore();
}

function drawKerbs(context: MapContext, map: TrackMap, left: Float64Array, right: Float64Array, scale: number, colors: MapColors): void {
  const flags = kerbFlags(map);
  const dash = Math.max(3, 1.6 * scale);
  context.lineCap = "butt";
  context.lineWidth = clamp(scale * 1.2, 2, 12);
  for (const [xy, edge] of [
    [left, flags.left],
    [right, flags.right],
  ] as const) {
    const runs = kerbRuns(edge, map.closed).filter((run) => run.length >= 2);
    if (runs.length === 0) continue;
    context.beginPath();
    for (const run of runs)
      run.forEach((at, step) => {
        const x = xy[2 * at] as number;
        const y = xy[2 * at + 1] as number;
        if (step === 0) context.moveTo(x, y);
        else context.lineTo(x, y);
      });
    context.setLineDash([]);
    context.strokeStyle = colors.kerbA;
    context.stroke();
    context.setLineDash([dash, dash]);
    context.strokeStyle = colors.kerbB;
    context.stroke();
    context.setLineDash([]);
  }
  context.lineCap = "round";
}

// A drawing the canvas made last time is copied from its image (see layer.ts).
export function drawTrackSurface(context: MapContext, map: TrackMap, project: Projection, scale: number, colors: MapColors, options: SurfaceOptions = {}): void {
  if (map.left.length < 2) return;
  drawThroughLayer(context, map, project, scale, colors, options, (target) => paintTrackSurface(target, map, project, scale, colors, options));
}

function paintTrackSurface(context: MapContext, map: TrackMap, project: Projection, scale: number, colors: MapColors, options: SurfaceOptions): void {
  const n = map.left.length;
  if (n < 2) return;
  const marks = options.marks !== false && map.marks.length > 0;
  context.save();
  context.lineJoin = "round";
  context.lineCap = "round";

  context.fillStyle = colors.runoff;
  for (const polygon of map.runoff) {
    if (polygon.length < 3) continue;
    context.beginPath();
    traceWorldLine(context, polygon, project);
    context.closePath();
    context.fill();
  }

  if (marks) drawTiles(context, map, project, colors, options.makeSurface ?? browserSurface);

  const left = projectLine(map.left, project);
  const right = projectLine(map.right, project);
  traceRoad(context, left, right, segmentCount(map), options.clip);
  context.fillStyle = colors.road;
  context.fill("nonzero");
  context.strokeStyle = colors.road;
  context.lineWidth = 0.6;
  context.stroke();

  const minWidth = options.minWidthPx ?? 0;
  if (minWidth > 0 && 10 * scale < minWidth) {
    const centre = new Float64Array(left.length);
    for (let at = 0; at < centre.length; ++at) centre[at] = ((left[at] as number) + (right[at] as number)) / 2;
    context.beginPath();
    tracePolyline(context, centre, map.closed);
    context.strokeStyle = colors.road;
    context.lineWidth = minWidth;
    context.stroke();
  }

  context.beginPath();
  tracePolyline(context, left, map.closed);
  tracePolyline(context, right, map.closed);
  context.strokeStyle = colors.edge;
  context.lineWidth = clamp(scale * 0.25, 0.6, 1.5);
  context.stroke();

  if (marks && scale >= kMinKerbScale) drawKerbs(context, map, left, right, scale, colors);

  const walls = map.walls.filter((wall) => wall.length >= 2);
  if (walls.length > 0) {
    context.beginPath();
    for (const wall of walls) traceWorldLine(context, wall, project);
    context.strokeStyle = colors.wall;
    context.lineWidth = clamp(scale * 0.6, 1, 3);
    context.stroke();
  }

  if (options.labels && map.labels.length > 0) {
    context.font = kLabelFont;
    context.textAlign = "left";
    context.textBaseline = "middle";
    context.fillStyle = colors.label;
    for (const label of map.labels) {
      const [x, y] = project(label.x, label.z);
      context.fillText(label.name, x + 8, y);
    }
  }
  context.restore();
}
