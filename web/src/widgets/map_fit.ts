// How the track map widget fits a line of world points into its box: mirrored, turned by one
// of the four orientations and scaled to the box less its padding, or zoomed around the car.
export type Orientation = "auto" | "north" | "startFinish" | "manual";

export interface Fit {
  mirror: boolean;
  cos: number;
  sin: number;
  scale: number; // pixels per metre
  cx: number; // rotated world point at the box centre
  cz: number;
  width: number;
  height: number;
}

function rotatedExtent(xs: Float64Array, zs: Float64Array, cos: number, sin: number) {
  let minX = Infinity;
  let maxX = -Infinity;
  let minZ = Infinity;
  let maxZ = -Infinity;
  for (let i = 0; i < xs.length; ++i) {
    const x = xs[i] as number;
    const z = zs[i] as number;
    const rx = x * cos - z * sin;
    const rz = x * sin + z * cos;
    if (rx < minX) minX = rx;
    if (rx > maxX) maxX = rx;
    if (rz < minZ) minZ = rz;
    if (rz > maxZ) maxZ = rz;
  }
  return { minX, maxX, minZ, maxZ };
}

function scaleFor(extent: ReturnType<typeof rotatedExtent>, width: number, height: number, padding: number): number {
  const ex = Math.max(1e-6, extent.maxX - extent.minX);
  const ez = Math.max(1e-6, extent.maxZ - extent.minZ);
  return Math.max(1e-9, Math.min((width - 2 * padding) / ex, (height - 2 * padding) / ez));
}

export interface FitOptions {
  orientation: Orientation;
  rotation: number; // degrees, manual only
  mirror: boolean;
  padding: number;
}

export function fitPoints(points: readonly (readonly [number, number])[], width: number, height: number, options: FitOptions): Fit | null {
  if (points.length === 0) return null;
  const sign = options.mirror ? -1 : 1;
  const xs = Float64Array.from(points, (p) => sign * p[0]);
  const zs = Float64Array.from(points, (p) => p[1]);
  let angle = 0;
  if (options.orientation === "manual") angle = (options.rotation * Math.PI) / 180;
  else if (options.orientation === "startFinish" && points.length >= 6) {
    const dx = (xs[5] as number) - (xs[0] as number);
    const dz = (zs[5] as number) - (zs[0] as number);
    if (dx !== 0 || dz !== 0) angle = Math.PI / 2 - Math.atan2(dz, dx);
  } else if (options.orientation === "auto") {
    let best = -1;
    for (let degrees = 0; degrees < 180; degrees += 15) {
      const a = (degrees * Math.PI) / 180;
      const scale = scaleFor(rotatedExtent(xs, zs, Math.cos(a), Math.sin(a)), width, height, options.padding);
      if (scale > best + 1e-12) {
        best = scale;
        angle = a;
      }
    }
  }
  const cos = Math.cos(angle);
  const sin = Math.sin(angle);
  const extent = rotatedExtent(xs, zs, cos, sin);
  return {
    mirror: options.mirror,
    cos,
    sin,
    scale: scaleFor(extent, width, height, options.padding),
    cx: (extent.minX + extent.maxX) / 2,
    cz: (extent.minZ + extent.maxZ) / 2,
    width,
    height,
  };
}

// The fit centred on the world point (x, z) and `zoom` times closer.
export function zoomed(fit: Fit, x: number, z: number, zoom: number): Fit {
  const wx = fit.mirror ? -x : x;
  return { ...fit, scale: fit.scale * zoom, cx: wx * fit.cos - z * fit.sin, cz: wx * fit.sin + z * fit.cos };
}

// World metres to box pixels; world z grows upwards on the screen.
export function projector(fit: Fit): (x: number, z: number) => [number, number] {
  const { cos, sin, scale, cx, cz } = fit;
  const sign = fit.mirror ? -1 : 1;
  const ox = fit.width / 2;
  const oy = fit.height / 2;
  return (x, z) => {
    const wx = sign * x;
    const rx = wx * cos - z * sin;
    const rz = wx * sin + z * cos;
    return [ox + (rx - cx) * scale, oy - (rz - cz) * scale];
  };
}

// Cumulative lengths of a line, closed when asked: the last entry is the whole length.
export function lineLengths(points: readonly (readonly [number, number])[], closed: boolean): Float64Array {
  const n = points.length;
  const out = new Float64Array(n + (closed ? 1 : 0));
  for (let i = 1; i < out.length; ++i) {
    const a = points[i - 1] as readonly [number, number];
    const b = points[i % n] as readonly [number, number];
    out[i] = (out[i - 1] as number) + Math.hypot(b[0] - a[0], b[1] - a[1]);
  }
  return out;
}

// The point at a fraction (wrapped into 0..1) of the line's length.
export function pointAt(points: readonly (readonly [number, number])[], lengths: Float64Array, fraction: number): [number, number] | null {
  const total = lengths[lengths.length - 1] as number;
  if (!(total > 0) || !Number.isFinite(fraction)) return null;
  const target = (((fraction % 1) + 1) % 1) * total;
  let lo = 0;
  let hi = lengths.length - 1;
  while (hi - lo > 1) {
    const mid = (lo + hi) >> 1;
    if ((lengths[mid] as number) <= target) lo = mid;
    else hi = mid;
  }
  const a = points[lo % points.length] as readonly [number, number];
  const b = points[hi % points.length] as readonly [number, number];
  const span = (lengths[hi] as number) - (lengths[lo] as number);
  const t = span > 0 ? (target - (lengths[lo] as number)) / span : 0;
  return [a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t];
}

// The fraction of the line's length at the vertex nearest to (x, z).
export function fractionNear(points: readonly (readonly [number, number])[], lengths: Float64Array, x: number, z: number): number {
  const total = lengths[lengths.length - 1] as number;
  if (!(total > 0)) return Number.NaN;
  let best = Infinity;
  let at = 0;
  for (let i = 0; i < points.length; ++i) {
    const p = points[i] as readonly [number, number];
    const d = (p[0] - x) ** 2 + (p[1] - z) ** 2;
    if (d < best) {
      best = d;
      at = i;
    }
  }
  return (lengths[at] as number) / total;
}
