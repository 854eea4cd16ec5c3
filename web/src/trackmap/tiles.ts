// Surface tiles: the grass, sand and dirt marks of a track map pre-rendered into off-screen
// images of 128 × 128 mark cells (2 pixels per cell), built once per map and colour set and
// drawn with the world-to-pixel transform, so a redraw costs one image per tile.
import type { MapColors } from "./colors";
import type { TrackMap } from "./map";

export const kTileCells = 128;
export const kTilePixels = 256;
const kPixelsPerCell = kTilePixels / kTileCells;
const kDotRadiusPx = 2.2;
// A mark's dot reaches into the neighbouring two cells.
const kSpread = 2;
const kMaxTileIndex = 2 ** 20;
// 256 KiB each: a real circuit needs well under a hundred; marks scattered wider than this get
// no dots rather than gigabytes of images.
export const kMaxTiles = 256;

export const kSurfaceKinds = [4, 8, 16] as const;
export type SurfaceKind = (typeof kSurfaceKinds)[number];

export interface TileMark {
  cx: number; // cell relative to the tile's first cell
  cz: number;
  kind: SurfaceKind;
}

export interface TilePlan {
  tx: number;
  tz: number;
  marks: TileMark[];
}

const isSurface = (kind: number): kind is SurfaceKind => kind === 4 || kind === 8 || kind === 16;

// Which marks go into which tile: every tile that holds any cell within two of the mark's.
export function planTiles(map: TrackMap): TilePlan[] {
  const cell = map.markSize > 0 ? map.markSize : 1.5;
  const tiles = new Map<string, TilePlan>();
  for (const mark of map.marks) {
    if (!isSurface(mark.kind)) continue;
    const i = Math.floor(mark.x / cell);
    const j = Math.floor(mark.z / cell);
    const tx0 = Math.floor((i - kSpread) / kTileCells);
    const tz0 = Math.floor((j - kSpread) / kTileCells);
    if (Math.abs(tx0) > kMaxTileIndex || Math.abs(tz0) > kMaxTileIndex) continue;
    const tx1 = Math.floor((i + kSpread) / kTileCells);
    const tz1 = Math.floor((j + kSpread) / kTileCells);
    for (let tx = tx0; tx <= tx1; ++tx)
      for (let tz = tz0; tz <= tz1; ++tz) {
        const key = `${tx},${tz}`;
        let tile = tiles.get(key);
        if (!tile) {
          if (tiles.size >= kMaxTiles) continue;
          tiles.set(key, (tile = { tx, tz, marks: [] }));
        }
        tile.marks.push({ cx: i - tx * kTileCells, cz: j - tz * kTileCells, kind: mark.kind });
      }
  }
  return [...tiles.values()];
}

export interface TileSurface {
  getContext(kind: "2d"): TileContext | null;
}

export type TileContext = Pick<CanvasRenderingContext2D, "beginPath" | "moveTo" | "arc" | "fill"> & {
  fillStyle: CanvasRenderingContext2D["fillStyle"];
};

export type MakeSurface = (width: number, height: number) => TileSurface;

export interface SurfaceTile {
  x: number; // world position of the tile's first cell, metres
  z: number;
  size: number; // metres per tile side
  image: TileSurface;
}

function kindColor(colors: MapColors, kind: SurfaceKind): string {
  return kind === 4 ? colors.grass : kind === 8 ? colors.sand : colors.dirt;
}

export function renderTiles(map: TrackMap, colors: MapColors, make: MakeSurface): SurfaceTile[] {
  const cell = map.markSize > 0 ? map.markSize : 1.5;
  const size = kTileCells * cell;
  const out: SurfaceTile[] = [];
  for (const plan of planTiles(map)) {
    const image = make(kTilePixels, kTilePixels);
    const context = image.getContext("2d");
    if (!context) continue;
    for (const kind of kSurfaceKinds) {
      context.beginPath();
      let any = false;
      for (const mark of plan.marks) {
        if (mark.kind !== kind) continue;
        const x = (mark.cx + 0.5) * kPixelsPerCell;
        const y = (mark.cz + 0.5) * kPixelsPerCell;
        context.moveTo(x + kDotRadiusPx, y);
        context.arc(x, y, kDotRadiusPx, 0, Math.PI * 2);
        any = true;
      }
      if (!any) continue;
      context.fillStyle = kindColor(colors, kind);
      context.fill();
    }
    out.push({ x: plan.tx * size, z: plan.tz * size, size, image });
  }
  return out;
}

export function browserSurface(width: number, height: number): TileSurface {
  if (typeof OffscreenCanvas === "function") return new OffscreenCanvas(width, height) as unknown as TileSurface;
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  return canvas as unknown as TileSurface;
}

interface CachedTiles {
  colors: string;
  tiles: SurfaceTile[];
}

const tileCache = new WeakMap<TrackMap, CachedTiles>();

// The map's tiles, rebuilt only when one of the three surface colours changed.
export function surfaceTiles(map: TrackMap, colors: MapColors, make: MakeSurface = browserSurface): SurfaceTile[] {
  const key = `${colors.grass}|${colors.sand}|${colors.dirt}`;
  const cached = tileCache.get(map);
  if (cached && cached.colors === key) return cached.tiles;
  const tiles = renderTiles(map, colors, make);
  tileCache.set(map, { colors: key, tiles });
  return tiles;
}
