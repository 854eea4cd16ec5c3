// Kerb flags of a track map's edge lines: a point is on a kerb when a kerb mark lies within
// about 3 m of it, smoothed once so that a lone gap is bridged and a lone flag dropped. Computed
// once per map object and released with it.
import type { MapPoint, TrackMap } from "./map";

export const kKerbKind = 2;
const kKerbReachM = 3;
// Cells beyond this index are left out: a grid key packs two of them into one safe integer.
const kMaxCell = 2 ** 24;

export interface KerbFlags {
  left: Uint8Array;
  right: Uint8Array;
}

const cellKey = (i: number, j: number) => (i + kMaxCell) * 2 ** 26 + (j + kMaxCell);
const inGrid = (i: number, j: number) => Math.abs(i) < kMaxCell - 64 && Math.abs(j) < kMaxCell - 64;

// Cells of this many kerb cells a side hold the kerb marks coarsely: a point far from every
// kerb is passed over with a few lookups instead of one per cell within its reach.
const kCoarse = 16;

interface KerbGrid {
  cells: Set<number>;
  coarse: Set<number>;
}

function kerbCells(map: TrackMap, cell: number): KerbGrid {
  const cells = new Set<number>();
  const coarse = new Set<number>();
  for (const mark of map.marks) {
    if (mark.kind !== kKerbKind) continue;
    const i = Math.floor(mark.x / cell);
    const j = Math.floor(mark.z / cell);
    if (!inGrid(i, j)) continue;
    cells.add(cellKey(i, j));
    coarse.add(cellKey(Math.floor(i / kCoarse), Math.floor(j / kCoarse)));
  }
  return { cells, coarse };
}

function nearCoarse(grid: KerbGrid, i: number, j: number, reach: number): boolean {
  const ci1 = Math.floor((i + reach) / kCoarse);
  const cj1 = Math.floor((j + reach) / kCoarse);
  for (let ci = Math.floor((i - reach) / kCoarse); ci <= ci1; ++ci)
    for (let cj = Math.floor((j - reach) / kCoarse); cj <= cj1; ++cj) if (grid.coarse.has(cellKey(ci, cj))) return true;
  return false;
}

function rawFlags(line: readonly MapPoint[], grid: KerbGrid, cell: number): Uint8Array {
  const flags = new Uint8Array(line.length);
  const cells = grid.cells;
  if (cells.size === 0) return flags;
  const reach = Math.ceil(kKerbReachM / cell);
  for (let at = 0; at < line.length; ++at) {
    const p = line[at] as MapPoint;
    const i = Math.floor(p[0] / cell);
    const j = Math.floor(p[1] / cell);
    if (!inGrid(i, j) || !nearCoarse(grid, i, j, reach)) continue;
    search: for (let di = -reach; di <= reach; ++di)
      for (let dj = -reach; dj <= reach; ++dj)
        if (cells.has(cellKey(i + di, j + dj))) {
          flags[at] = 1;
          break search;
        }
  }
  return flags;
}

// One pass read from a copy; neighbours wrap around the ends of the list.
export function smoothFlags(flags: Uint8Array): Uint8Array {
  const n = flags.length;
  const out = flags.slice();
  for (let at = 0; at < n; ++at) {
    const before = flags[(at - 1 + n) % n];
    const after = flags[(at + 1) % n];
    if (!flags[at] && before && after) out[at] = 1;
    else if (flags[at] && !before && !after) out[at] = 0;
  }
  return out;
}

export function computeKerbFlags(map: TrackMap): KerbFlags {
  const cell = map.markSize > 0 ? map.markSize : 1.5;
  const grid = kerbCells(map, cell);
  return {
    left: smoothFlags(rawFlags(map.left, grid, cell)),
    right: smoothFlags(rawFlags(map.right, grid, cell)),
  };
}

const flagCache = new WeakMap<TrackMap, KerbFlags>();

export function kerbFlags(map: TrackMap): KerbFlags {
  let flags = flagCache.get(map);
  if (!flags) flagCache.set(map, (flags = computeKerbFlags(map)));
  return flags;
}

// The runs of consecutive flagged indices. On a closed track scanning starts just after an
// unflagged point followed by a flagged one and wraps, so a run through the ends stays whole;
// when every point is flagged there is one run, closed by repeating the first point.
export function kerbRuns(flags: ArrayLike<number>, closed: boolean): number[][] {
  const n = flags.length;
  if (n === 0) return [];
  let all = true;
  for (let at = 0; at < n && all; ++at) all = flags[at] !== 0;
  if (all) {
    const run = Array.from({ length: n }, (_, at) => at);
    if (closed) run.push(0);
    return [run];
  }
  let start = 0;
  if (closed) {
    start = -1;
    for (let at = 0; at < n; ++at)
      if (!flags[at] && flags[(at + 1) % n]) {
        start = (at + 1) % n;
        break;
      }
    if (start < 0) return [];
  }
  const runs: number[][] = [];
  let run: number[] = [];
  for (let step = 0; step < n; ++step) {
    const at = closed ? (start + step) % n : step;
    if (flags[at]) run.push(at);
    else if (run.length > 0) {
      runs.push(run);
      run = [];
    }
  }
  if (run.length > 0) runs.push(run);
  return runs;
}
