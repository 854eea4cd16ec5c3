// Boards against a track map: the nearest map board of a number, a point's distance along the
// centre line, and the four sources merged for display.
import type { BoardSource, MapBoard, TrackMap } from "../trackmap/map";
import type { CommunityBoard, OwnMark } from "./records";

export const kBoardMatchM = 160;
export const kAlongMatchM = 60;
export const kDuplicateM = 10;

// A board as the map draws it; community boards carry how many drivers marked them.
export interface DisplayBoard extends MapBoard {
  count?: number;
}

const within = (ax: number, az: number, bx: number, bz: number, metres: number) => {
  const dx = ax - bx;
  const dz = az - bz;
  return dx * dx + dz * dz <= metres * metres;
};

// The board of `boards` nearest to (x, z) that `accept` takes, counted only within `reachM`.
function nearest(boards: readonly MapBoard[], x: number, z: number, reachM: number, accept: (board: MapBoard) => boolean): MapBoard | null {
  let best: MapBoard | null = null;
  let bestSq = reachM * reachM;
  for (const board of boards) {
    if (!accept(board) || !Number.isFinite(board.x) || !Number.isFinite(board.z)) continue;
    const dx = board.x - x;
    const dz = board.z - z;
    const sq = dx * dx + dz * dz;
    if (sq <= bestSq) {
      bestSq = sq;
      best = board;
    }
  }
  return best;
}

// The map's board with number `n` nearest to (x, z), counted only within 160 m.
export function nearestBoard(map: Pick<TrackMap, "boards">, n: number, x: number, z: number): MapBoard | null {
  return nearest(map.boards, x, z, kBoardMatchM, (board) => board.n === n);
}

interface CentreLine {
  x: Float64Array; // the centre points sorted by x …
  z: Float64Array;
  along: Float64Array; // … with their distance from the first centre point, metres
}

// A map's centre line is worked out once: the maps are kept objects of the track map lookup.
const centres = new WeakMap<object, CentreLine | null>();

function centreLine(map: Pick<TrackMap, "left" | "right">): CentreLine | null {
  const known = centres.get(map);
  if (known !== undefined) return known;
  const { left, right } = map;
  let line: CentreLine | null = null;
  if (left.length === right.length && left.length >= 2) {
    const count = left.length;
    const x = new Float64Array(count);
    const z = new Float64Array(count);
    const along = new Float64Array(count);
    for (let at = 0; at < count; ++at) {
      const l = left[at] as readonly [number, number];
      const r = right[at] as readonly [number, number];
      x[at] = (l[0] + r[0]) / 2;
      z[at] = (l[1] + r[1]) / 2;
      if (at > 0) along[at] = (along[at - 1] as number) + Math.hypot((x[at] as number) - (x[at - 1] as number), (z[at] as number) - (z[at - 1] as number));
    }
    // Sorted by x (then by index, so equal distances keep the first point along the line).
    const order = Array.from({ length: count }, (_, at) => at).sort((a, b) => (x[a] as number) - (x[b] as number) || a - b);
    line = {
      x: Float64Array.from(order, (at) => x[at] as number),
      z: Float64Array.from(order, (at) => z[at] as number),
      along: Float64Array.from(order, (at) => along[at] as number),
    };
  }
  centres.set(map, line);
  return line;
}

// The distance along the centre line at its point nearest to (x, z), rounded to 0.1 m, when
// that point is within 60 m; else null (and null for a map without a valid line). Only the
// points within 60 m in x are looked at, found by a binary search.
export function alongTrackM(map: Pick<TrackMap, "left" | "right">, x: number, z: number): number | null {
  if (!Number.isFinite(x) || !Number.isFinite(z)) return null;
  const line = centreLine(map);
  if (!line) return null;
  const xs = line.x;
  const zs = line.z;
  let low = 0;
  let high = xs.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if ((xs[middle] as number) < x - kAlongMatchM) low = middle + 1;
    else high = middle;
  }
  let best = -1;
  let bestSq = kAlongMatchM * kAlongMatchM;
  for (let at = low; at < xs.length; ++at) {
    const dx = (xs[at] as number) - x;
    if (dx > kAlongMatchM) break;
    const dz = (zs[at] as number) - z;
    const sq = dx * dx + dz * dz;
    // At equal distances the point first along the line counts.
    if (sq < bestSq || (sq === bestSq && (best < 0 || (line.along[at] as number) < (line.along[best] as number)))) {
      bestSq = sq;
      best = at;
    }
  }
  return best < 0 ? null : Math.round((line.along[best] as number) * 10) / 10;
}

// The track identity marks and community boards are filed under.
export const trackIdentity = (map: Pick<TrackMap, "key" | "id">): string | null => map.key ?? map.id;

const fromCommunity = (board: CommunityBoard): DisplayBoard => ({
  n: board.n,
  feet: board.feet,
  x: board.x,
  z: board.z,
  left: board.left,
  source: "community",
  corner: "",
  entryM: 0,
  reference: "",
  count: board.count,
});

const fromMark = (mark: OwnMark): DisplayBoard => ({ n: mark.n, feet: mark.feet, x: mark.x, z: mark.z, left: mark.left, source: "mine", corner: "", entryM: 0, reference: "" });

// The board of `byX` (finite positions, sorted by x) nearest to (x, z) within 160 m: only the
// boards within 160 m in x are looked at, found by a binary search.
function nearestOf(byX: readonly MapBoard[], x: number, z: number): MapBoard | null {
  let low = 0;
  let high = byX.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if ((byX[middle] as MapBoard).x < x - kBoardMatchM) low = middle + 1;
    else high = middle;
  }
  let best: MapBoard | null = null;
  let bestSq = kBoardMatchM * kBoardMatchM;
  for (let at = low; at < byX.length; ++at) {
    const board = byX[at] as MapBoard;
    if (board.x > x + kBoardMatchM) break;
    const dx = board.x - x;
    const dz = board.z - z;
    const sq = dx * dx + dz * dz;
    if (sq <= bestSq) {
      bestSq = sq;
      best = board;
    }
  }
  return best;
}

// The map's boards, then the track's community boards, then the driver's own marks (less
// those a community board of the same number already stands within 10 m of). Each real board
// within 160 m of an estimated one replaces every estimated board of that corner; confirmed
// boards always stay.
export function mergeForDisplay(map: TrackMap | null, community: readonly CommunityBoard[], mine: readonly OwnMark[]): DisplayBoard[] {
  if (!map) return [];
  const base = map.boards.filter((board) => Number.isFinite(board.x) && Number.isFinite(board.z));
  const track = trackIdentity(map);
  const theirs = track === null ? [] : community.filter((board) => board.trackKey === track);
  const own =
    track === null ? [] : mine.filter((mark) => mark.trackKey === track && !theirs.some((board) => board.n === mark.n && within(board.x, board.z, mark.x, mark.z, kDuplicateM)));
  const estimated = base.filter((board) => board.source === "estimated").sort((a, b) => a.x - b.x);
  const replaced = new Set<string>();
  // An estimated board without a corner is replaced alone.
  const replacedBoards = new Set<MapBoard>();
  const note = (board: MapBoard | null) => {
    if (board && board.corner !== "") replaced.add(board.corner);
    else if (board) replacedBoards.add(board);
  };
  for (const board of theirs) note(nearestOf(estimated, board.x, board.z));
  for (const mark of own) note(nearestOf(estimated, mark.x, mark.z));
  const kept: DisplayBoard[] = base.filter((board) => board.source !== "estimated" || !(replaced.has(board.corner) || replacedBoards.has(board)));
  for (const board of theirs) kept.push(fromCommunity(board));
  for (const mark of own) kept.push(fromMark(mark));
  return kept;
}

// The legend's chips in their order, each with its message key.
export const kLegendSources: readonly BoardSource[] = ["estimated", "confirmed", "community", "mine"];
export const legendKey = (source: BoardSource) => `boards.source.${source}` as const;
