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
// Marks come along the track, so the tile of the last one is tried before the lookup.
const tileKey = (tx: number, tz: number) => (tx + kMaxTileIndex) * 2 ** 22 + (tz + kMaxTileIndex);

export function planTiles(map: TrackMap): TilePlan[] {
  const cell = map.markSize > 0 ? map.markSize : 1.5;
  const tiles = new Map<number, TilePlan>();
  let last: TilePlan | undefined;
  const tileAt = (tx: number, tz: number): TilePlan | undefined => {
    if (last && last.tx === tx && last.tz === tz) return last;
    const key = tileKey(tx, tz);
    let tile = tiles.get(key);
    if (!tile) {
      if (tiles.size >= kMaxTiles) return undefined;
      tiles.set(key, (tile = { tx, tz, marks: [] }));
    }
    return (last = tile);
  };
  for (const mark of map.marks) {
    if (!isSurface(mark.kind)) continue;
    const i = Math.floor(mark.x / cell);
    const j = Math.floor(mark.z / cell);
    const tx0 = Math.floor((i - kSpread) / kTileCells);
    const tz0 = Math.floor((j - kSpread) / kTileCells);
    if (Math.abs(tx0) > kMaxTileIndex || Math.abs(tz0) > kMaxTileIndex) continue;
    const tx1 = Math.floor((i + kSpread) / kTileCells);
    const tz1 = Math.floor((j + kSpread) / kTileCells);
    for (let tx = tx0; tx <= tx1; ++tx) for (let tz = tz0; tz <= tz1; ++tz) tileAt(tx, tz)?.marks.push({ cx: i - tx * kTileCells, cz: j - tz * kTileCells, kind: mark.kind });
  }
  return [...tiles.values()];
}

export interface TileSurface {
  getContext(kind: "2d"): TileContext | null;
}

export type TileContext = Pick<CanvasRenderingContext2D, "beginPath" | "moveTo" | "arc" | "fill" | "createImageData" | "putImageData"> & {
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

// "#rgb", "#rrggbb" and "rgb(a)(r, g, b[, a])" as [r, g, b, a 0..1]; null for other forms.
export function parseColour(text: string): [number, number, number, number] | null {
  const value = text.trim().toLowerCase();
  let match = /^#([0-9a-f]{3})$/.exec(value);
  if (match) {
    const [r, g, b] = [...(match[1] as string)].map((digit) => parseInt(digit + digit, 16)) as [number, number, number];
    return [r, g, b, 1];
  }
  match = /^#([0-9a-f]{6})$/.exec(value);
  if (match) {
    const n = parseInt(match[1] as string, 16);
    return [(n >> 16) & 255, (n >> 8) & 255, n & 255, 1];
  }
  match = /^rgba?\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)\s*(?:,\s*([\d.]+)\s*)?\)$/.exec(value);
  if (match) {
    const channel = (at: number) => Math.min(255, Math.max(0, Number(match?.[at])));
    const alpha = match[4] === undefined ? 1 : Math.min(1, Math.max(0, Number(match[4])));
    return [channel(1), channel(2), channel(3), alpha];
  }
  return null;
}

// The coverage of a dot of radius 2.2 px centred on a pixel corner, over the 6 × 6 pixels
// around it, by 8 × 8 samples per pixel.
const kDotSpan = 6;
const kDotMask: Float32Array = (() => {
  const mask = new Float32Array(kDotSpan * kDotSpan);
  const samples = 8;
  for (let py = 0; py < kDotSpan; ++py)
    for (let px = 0; px < kDotSpan; ++px) {
      let inside = 0;
      for (let sy = 0; sy < samples; ++sy)
        for (let sx = 0; sx < samples; ++sx) {
          const dx = px + (sx + 0.5) / samples - kDotSpan / 2;
          const dy = py + (sy + 0.5) / samples - kDotSpan / 2;
          if (dx * dx + dy * dy <= kDotRadiusPx * kDotRadiusPx) ++inside;
        }
      mask[py * kDotSpan + px] = inside / (samples * samples);
    }
  return mask;
})();

// The mask's covered pixels as offsets and coverage, the empty corners left out.
const kDotOffsets: Int32Array = new Int32Array(kDotSpan * kDotSpan * 2);
const kDotCover: Float64Array = new Float64Array(kDotSpan * kDotSpan);
const kDotCount = (() => {
  let count = 0;
  for (let py = 0; py < kDotSpan; ++py)
    for (let px = 0; px < kDotSpan; ++px) {
      const cover = kDotMask[py * kDotSpan + px] as number;
      if (cover <= 0) continue;
      kDotOffsets[2 * count] = px;
      kDotOffsets[2 * count + 1] = py;
      kDotCover[count++] = cover;
    }
  return count;
})();

interface PixelBox {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

// Paints the dots straight into the tile's pixels ("source over"), in the order grass, sand,
// dirt; far cheaper than a path of arcs for a software rasteriser. Over a transparent pixel or
// one of the same colour only the alpha changes: the blend of a colour with itself is itself.
// Answers the box of pixels the dots may have touched: the rest stays transparent.
function paintPixels(data: Uint8ClampedArray, marks: readonly TileMark[], colours: Readonly<Record<SurfaceKind, [number, number, number, number]>>): PixelBox {
  const box = { x0: kTilePixels, y0: kTilePixels, x1: 0, y1: 0 };
  const covers = new Float64Array(kDotCount);
  // Each dot pixel over a transparent one, as the four bytes the blend below would store, read
  // back as one word of the buffer's own byte order: a tile's first dots cost one store a pixel.
  const alone = new Uint32Array(kDotCount);
  const pixel = new Uint8ClampedArray(4);
  const pixelWord = new Uint32Array(pixel.buffer);
  const words = new Uint32Array(data.buffer, data.byteOffset, data.length >> 2);
  for (const kind of kSurfaceKinds) {
    const [r, g, b, a] = colours[kind];
    if (a <= 0) continue;
    for (let dot = 0; dot < kDotCount; ++dot) {
      covers[dot] = (kDotCover[dot] as number) * a;
      pixel[0] = r;
      pixel[1] = g;
      pixel[2] = b;
      pixel[3] = (covers[dot] as number) * 255;
      alone[dot] = pixelWord[0] as number;
    }
    for (const mark of marks) {
      if (mark.kind !== kind) continue;
      const left = (mark.cx + 0.5) * kPixelsPerCell - kDotSpan / 2;
      const top = (mark.cz + 0.5) * kPixelsPerCell - kDotSpan / 2;
      const inside = left >= 0 && top >= 0 && left + kDotSpan <= kTilePixels && top + kDotSpan <= kTilePixels;
      box.x0 = Math.min(box.x0, Math.max(0, left));
      box.y0 = Math.min(box.y0, Math.max(0, top));
      box.x1 = Math.max(box.x1, Math.min(kTilePixels, left + kDotSpan));
      box.y1 = Math.max(box.y1, Math.min(kTilePixels, top + kDotSpan));
      for (let dot = 0; dot < kDotCount; ++dot) {
        const x = left + (kDotOffsets[2 * dot] as number);
        const y = top + (kDotOffsets[2 * dot + 1] as number);
        if (!inside && (x < 0 || x >= kTilePixels || y < 0 || y >= kTilePixels)) continue;
        const at = (y * kTilePixels + x) * 4;
        const alpha = data[at + 3] as number;
        if (alpha === 0) {
          words[at >> 2] = alone[dot] as number;
          continue;
        }
        const cover = covers[dot] as number;
        const below = alpha / 255;
        const out = cover + below * (1 - cover);
        if (data[at] !== r || data[at + 1] !== g || data[at + 2] !== b) {
          const keep = below * (1 - cover);
          data[at] = (r * cover + (data[at] as number) * keep) / out;
          data[at + 1] = (g * cover + (data[at + 1] as number) * keep) / out;
          data[at + 2] = (b * cover + (data[at + 2] as number) * keep) / out;
        }
        data[at + 3] = out * 255;
      }
    }
  }
  return box;
}

function paintArcs(context: TileContext, marks: readonly TileMark[], colors: MapColors): void {
  for (const kind of kSurfaceKinds) {
    context.beginPath();
    let any = false;
    for (const mark of marks) {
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
}

export function renderTiles(map: TrackMap, colors: MapColors, make: MakeSurface): SurfaceTile[] {
  const cell = map.markSize > 0 ? map.markSize : 1.5;
  const size = kTileCells * cell;
  const parsed = kSurfaceKinds.map((kind) => parseColour(kindColor(colors, kind)));
  const pixels = parsed.every((colour) => colour !== null) ? ({ 4: parsed[0], 8: parsed[1], 16: parsed[2] } as Record<SurfaceKind, [number, number, number, number]>) : null;
  const out: SurfaceTile[] = [];
  // One pixel buffer for every tile: put copies it, and only the box painted is cleared after.
  let data: ImageData | undefined;
  for (const plan of planTiles(map)) {
    const image = make(kTilePixels, kTilePixels);
    const context = image.getContext("2d");
    if (!context) continue;
    if (pixels) {
      data ??= context.createImageData(kTilePixels, kTilePixels);
      const box = paintPixels(data.data, plan.marks, pixels);
      const width = Math.max(0, box.x1 - box.x0);
      context.putImageData(data, 0, 0, box.x0, box.y0, width, Math.max(0, box.y1 - box.y0));
      if (width > 0) for (let y = box.y0; y < box.y1; ++y) data.data.fill(0, (y * kTilePixels + box.x0) * 4, (y * kTilePixels + box.x1) * 4);
    } else paintArcs(context, plan.marks, colors);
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
