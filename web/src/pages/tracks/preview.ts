// The learned track's 420 × 300 preview: the fit of its points, where each sector boundary
// sits on the line and which boundary a click adds.

export const kPreviewWidth = 420;
export const kPreviewHeight = 300;
const kInnerWidth = 388;
const kInnerHeight = 268;
export const kClickReach = 25; // drawing-area units

type Point = readonly [number, number];

export interface Fit {
  scale: number;
  offsetX: number;
  offsetY: number;
  minX: number;
  minZ: number;
}

// The bounding box scaled into the area and centred; null for a track without finite points
// (an imported file), whose box would be infinite: it draws an empty preview.
export function fitPoints(points: readonly Point[]): Fit | null {
  let minX = Number.POSITIVE_INFINITY;
  let minZ = Number.POSITIVE_INFINITY;
  let maxX = Number.NEGATIVE_INFINITY;
  let maxZ = Number.NEGATIVE_INFINITY;
  for (const [x, z] of points) {
    if (!Number.isFinite(x) || !Number.isFinite(z)) continue;
    minX = Math.min(minX, x);
    maxX = Math.max(maxX, x);
    minZ = Math.min(minZ, z);
    maxZ = Math.max(maxZ, z);
  }
  if (!Number.isFinite(minX)) return null;
  const width = maxX - minX || 1;
  const height = maxZ - minZ || 1;
  const scale = Math.min(kInnerWidth / width, kInnerHeight / height);
  return { scale, offsetX: (kPreviewWidth - width * scale) / 2, offsetY: (kPreviewHeight - height * scale) / 2, minX, minZ };
}

export function project(fit: Fit, x: number, z: number): [number, number] {
  return [fit.offsetX + (x - fit.minX) * fit.scale, fit.offsetY + (z - fit.minZ) * fit.scale];
}

// Cumulative distance along the points, m; the first is 0.
export function cumulative(points: readonly Point[]): number[] {
  const out: number[] = [];
  let total = 0;
  points.forEach((point, at) => {
    if (at > 0) {
      const before = points[at - 1] as Point;
      const step = Math.hypot(point[0] - before[0], point[1] - before[1]);
      if (Number.isFinite(step)) total += step;
    }
    out.push(total);
  });
  return out;
}

// The index of the first point (at least 1) at or past b × total; -1 when none.
export function boundaryIndex(distances: readonly number[], boundary: number): number {
  const total = distances[distances.length - 1] ?? 0;
  const wanted = boundary * total;
  for (let at = 1; at < distances.length; ++at) if ((distances[at] as number) >= wanted) return at;
  return -1;
}

// The boundary a click at (px, py) adds: the nearest drawn point's share of the lap, when it is
// within reach. A track of zero length adds nothing (its boundary would be NaN).
export function boundaryAt(points: readonly Point[], fit: Fit | null, px: number, py: number): number | null {
  if (!fit || points.length === 0) return null;
  const distances = cumulative(points);
  const total = distances[distances.length - 1] ?? 0;
  if (!(total > 0)) return null;
  let best = -1;
  let bestDistance = Number.POSITIVE_INFINITY;
  points.forEach(([x, z], at) => {
    const [sx, sy] = project(fit, x, z);
    const distance = Math.hypot(sx - px, sy - py);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = at;
    }
  });
  if (best < 0 || bestDistance > kClickReach) return null;
  return (distances[best] as number) / total;
}
