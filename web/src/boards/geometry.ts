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
  xz: Float64Array; // x0, z0, x1, z1, … of the centre points, side by side for the scan
  along: Float64Array; // metres from the first centre point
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
    const xz = new Float64Array(count * 2);
    const along = new Float64Array(count);
    for (let at = 0; at < count; ++at) {
      const l = left[at] as readonly [number, number];
      const r = right[at] as readonly [number, number];
      xz[2 * at] = (l[0] + r[0]) / 2;
      xz[2 * at + 1] = (l[1] + r[1]) / 2;
      if (at > 0) along[at] = (along[at - 1] as number) + Math.hypot((xz[2 * at] as number) - (xz[2 * at - 2] as number), (xz[2 * at + 1] as number) - (xz[2 * at - 1] as number));
    }
    line = { xz, along };
  }
  centres.set(map, line);
  return line;
}

// The distance along the centre line at its point nearest to (x, z), rounded to 0.1 m, when
// that point is within 60 m; else null (and null for a map without a valid line).
export function alongTrackM(map: Pick<TrackMap, "left" | "right">, x: number, z: number): number | null {
  if (!Number.isFinite(x) || !Number.isFinite(z)) return null;
  const line = centreLine(map);
  if (!line) return null;
  const xz = line.xz;
  const end = xz.length;
  let best = -1;
  let bestSq = kAlongMatchM * kAlongMatchM;
  for (let at = 0; at < end; at += 2) {
    const dx = (xz[at] as number) - x;
    const dz = (xz[at + 1] as number) - z;
    const sq = dx * dx + dz * dz;
    if (sq <= bestSq) {
      bestSq = sq;
      best = at;
    }
  }
  return best < 0 ? null : Math.round((line.along[best >> 1] as number) * 10) / 10;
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
  const estimated = base.filter((board) => board.source === "estimated");
  const replaced = new Set<string>();
  // An estimated board without a corner is replaced alone.
  const replacedBoards = new Set<MapBoard>();
  // The nearest estimated board within 160 m, scanned over flat coordinates (the base holds
  // finite positions only).
  const reach = kBoardMatchM * kBoardMatchM;
  const ex = new Float64Array(estimated.length);
  const ez = new Float64Array(estimated.length);
  estimated.forEach((board, at) => {
    ex[at] = board.x;
    ez[at] = board.z;
  });
  const note = (x: number, z: number) => {
    let best = -1;
    let bestSq = reach;
    for (let at = 0; at < ex.length; ++at) {
      const dx = (ex[at] as number) - x;
      const dz = (ez[at] as number) - z;
      const sq = dx * dx + dz * dz;
      if (sq <= bestSq) {
        bestSq = sq;
        best = at;
      }
    }
    const board = estimated[best];
    if (board && board.corner !== "") replaced.add(board.corner);
    else if (board) replacedBoards.add(board);
  };
  for (const board of theirs) note(board.x, board.z);
  for (const mark of own) note(mark.x, mark.z);
  const kept: DisplayBoard[] = base.filter((board) => board.source !== "estimated" || !(replaced.has(board.corner) || replacedBoards.has(board)));
  for (const board of theirs) kept.push(fromCommunity(board));
  for (const mark of own) kept.push(fromMark(mark));
  return kept;
}

// The legend's chips in their order, each with its message key.
export const kLegendSources: readonly BoardSource[] = ["estimated", "confirmed", "community", "mine"];
export const legendKey = (source: BoardSource) => `boards.source.${source}` as const;
