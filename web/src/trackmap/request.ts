// The track map lookup: a driven path becomes at most 400 points and one `track_map` request per
// path shape. Every answer is cached as a promise, null included, so a track without an outline
// is not asked again; the page's cache is emptied when it grows past 40 shapes.
import { readTrackMap, type MapPoint, type TrackMap } from "./map";

export const kMaxPathPoints = 400;
export const kMinPathPoints = 10;
export const kMaxCachedMaps = 40;

export type Caller = (method: string, params: Record<string, unknown>) => Promise<unknown>;

// The indices of `count` points that are sent: all of them up to 400, else 400 spread evenly.
export function pathIndices(count: number): number[] {
  const size = Math.min(count, kMaxPathPoints);
  const out = new Array<number>(size);
  for (let i = 0; i < size; ++i) out[i] = count > kMaxPathPoints ? Math.floor((i * count) / kMaxPathPoints) : i;
  return out;
}

// The points with finite coordinates, thinned to at most 400; null below 10 of them.
export function requestPath(path: ArrayLike<readonly [number, number]>): MapPoint[] | null {
  const kept: MapPoint[] = [];
  for (let at = 0; at < path.length; ++at) {
    const p = path[at];
    if (p && Number.isFinite(p[0]) && Number.isFinite(p[1])) kept.push([p[0], p[1]]);
  }
  if (kept.length < kMinPathPoints) return null;
  return pathIndices(kept.length).map((at) => kept[at] as MapPoint);
}

const pointKey = (p: MapPoint) => `${p[0]},${p[1]}`;

// Game, a version 0, count and three points: enough to tell path shapes apart cheaply.
export function requestKey(points: readonly MapPoint[], game: string | undefined): string {
  const first = points[0] as MapPoint;
  const middle = points[Math.floor(points.length / 2)] as MapPoint;
  const last = points[points.length - 1] as MapPoint;
  return [game || "*", 0, points.length, pointKey(first), pointKey(middle), pointKey(last)].join("|");
}

export class TrackMapLookup {
  private readonly cache = new Map<string, Promise<TrackMap | null>>();

  constructor(private readonly call: Caller) {}

  get size(): number {
    return this.cache.size;
  }

  get(path: ArrayLike<readonly [number, number]>, game?: string): Promise<TrackMap | null> {
    const points = requestPath(path);
    if (!points) return Promise.resolve(null);
    const key = requestKey(points, game);
    const cached = this.cache.get(key);
    if (cached) return cached;
    if (this.cache.size > kMaxCachedMaps) this.cache.clear();
    const params: Record<string, unknown> = { path: points.map((p) => [p[0], p[1]]) };
    if (game) params.game = game;
    let answer: Promise<TrackMap | null>;
    try {
      answer = this.call("track_map", params).then(readTrackMap, () => null);
    } catch {
      answer = Promise.resolve(null);
    }
    this.cache.set(key, answer);
    return answer;
  }

  clear(): void {
    this.cache.clear();
  }
}
