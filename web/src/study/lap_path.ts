// A lap's positions turned into a map's rotated space once per lap and rotation, and projected
// onto a canvas from there: a frame that moves only the cars reuses both.
import { type MapFit, type MapView, type Point, rotate } from "./map_view";
import type { PreparedLap } from "./prepare";

// x at 2i, y at 2i + 1; NaN where the sample has no position.
const rotated = new WeakMap<PreparedLap, Map<number, Float64Array>>();

export function rotatedPath(lap: PreparedLap, angle: number): Float64Array | null {
  const { x, z } = lap;
  if (!x || !z) return null;
  let byAngle = rotated.get(lap);
  if (!byAngle) {
    byAngle = new Map();
    rotated.set(lap, byAngle);
  }
  let out = byAngle.get(angle);
  if (!out) {
    out = new Float64Array(x.length * 2);
    for (let i = 0; i < x.length; i++) {
      const px = x[i] as number;
      const pz = z[i] as number;
      if (Number.isFinite(px) && Number.isFinite(pz)) {
        const [rx, ry] = rotate([px, pz], angle);
        out[2 * i] = rx;
        out[2 * i + 1] = ry;
      } else {
        out[2 * i] = Number.NaN;
        out[2 * i + 1] = Number.NaN;
      }
    }
    byAngle.set(angle, out);
  }
  return out;
}

// The rotated path in canvas pixels under a view (the same arithmetic as `project`).
export function projectPath(path: Float64Array, fit: MapFit, view: MapView, width: number, height: number): Float64Array {
  const [cx, cy] = view.c ?? [fit.cx, fit.cy];
  const s = fit.scale * view.zoom;
  const out = new Float64Array(path.length);
  for (let i = 0; i < path.length; i += 2) {
    out[i] = ((path[i] as number) - cx) * s + width / 2;
    out[i + 1] = ((path[i + 1] as number) - cy) * s + height / 2;
  }
  return out;
}

// The sample nearest to a canvas point within `reach` pixels, or −1.
export function nearestSample(projected: Float64Array, px: number, py: number, reach: number): number {
  let best = -1;
  let bestSq = reach * reach;
  for (let i = 0; i < projected.length; i += 2) {
    const dx = (projected[i] as number) - px;
    const dy = (projected[i + 1] as number) - py;
    const sq = dx * dx + dy * dy;
    if (sq < bestSq) {
      bestSq = sq;
      best = i / 2;
    }
  }
  return best;
}

// A lap's finite positions, every `every`-th sample.
export function lapPoints(lap: PreparedLap, every = 1): Point[] {
  const out: Point[] = [];
  if (!lap.x || !lap.z) return out;
  for (let i = 0; i < lap.x.length; i += every) {
    const x = lap.x[i] as number;
    const z = lap.z[i] as number;
    if (Number.isFinite(x) && Number.isFinite(z)) out.push([x, z]);
  }
  return out;
}
