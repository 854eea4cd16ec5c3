// The surface a canvas drew last, kept as an image of that canvas's pixels: while the map,
// colours, options, projection and canvas transform stay the same, a redraw copies the image
// instead of filling tens of thousands of road segments and tiles again. A view whose
// projection changes on every frame (a map following the car) never pays for the image: it is
// made only when the same drawing is asked for twice in a row.
import type { MapColors } from "./colors";
import type { MapContext, Projection } from "./context";
import type { TrackMap } from "./map";

// What a canvas context offers beyond the drawing calls; recording contexts in tests lack it.
interface LayerHost {
  canvas: { width: number; height: number };
  getTransform(): DOMMatrix;
  setTransform(a: number, b: number, c: number, d: number, e: number, f: number): void;
  globalCompositeOperation: string;
}

export interface LayerSurface {
  width: number;
  height: number;
  getContext(kind: "2d"): (MapContext & Pick<CanvasRenderingContext2D, "setTransform" | "clearRect">) | null;
}

export type MakeLayer = (width: number, height: number) => LayerSurface | null;

interface LayerState {
  key: string;
  map: TrackMap;
  image: LayerSurface | undefined;
}

const layers = new WeakMap<object, LayerState>();

function isHost(context: MapContext): context is MapContext & LayerHost {
  const host = context as Partial<LayerHost>;
  return typeof host.getTransform === "function" && typeof host.setTransform === "function" && typeof host.canvas?.width === "number";
}

function browserLayer(width: number, height: number): LayerSurface | null {
  if (typeof OffscreenCanvas === "function") return new OffscreenCanvas(width, height) as unknown as LayerSurface;
  if (typeof document === "undefined") return null;
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  return canvas as unknown as LayerSurface;
}

// The projection as the six numbers of an affine map, or null when it is not affine (checked
// at two points of the track far from the origin).
export function affineKey(project: Projection, map: TrackMap): string | null {
  const [ox, oy] = project(0, 0);
  const [ax, ay] = project(1, 0);
  const [bx, by] = project(0, 1);
  const coefficients = [ax - ox, ay - oy, bx - ox, by - oy, ox, oy];
  if (!coefficients.every(Number.isFinite)) return null;
  for (const p of [map.left[0], map.left[map.left.length >> 1]]) {
    if (!p) continue;
    const [x, y] = project(p[0], p[1]);
    const ex = ox + p[0] * (ax - ox) + p[1] * (bx - ox);
    const ey = oy + p[0] * (ay - oy) + p[1] * (by - oy);
    const tolerance = 1e-6 * (1 + Math.abs(ex) + Math.abs(ey));
    if (!(Math.abs(x - ex) <= tolerance && Math.abs(y - ey) <= tolerance)) return null;
  }
  return coefficients.join(",");
}

// Draws the surface through its image when the drawing is the last one again; `paint` draws it
// for real, onto the canvas or into the image.
export function drawThroughLayer(
  context: MapContext,
  map: TrackMap,
  project: Projection,
  scale: number,
  colors: MapColors,
  options: unknown,
  paint: (target: MapContext) => void,
  make: MakeLayer = browserLayer,
): void {
  const projection = isHost(context) && context.globalAlpha === 1 && context.globalCompositeOperation === "source-over" ? affineKey(project, map) : null;
  if (!projection || !isHost(context)) {
    paint(context);
    return;
  }
  const t = context.getTransform();
  const { width, height } = context.canvas;
  const key = [projection, scale, t.a, t.b, t.c, t.d, t.e, t.f, width, height, JSON.stringify(colors), JSON.stringify(options)].join("|");
  let state = layers.get(context);
  if (!state || state.key !== key || state.map !== map) {
    layers.set(context, { key, map, image: undefined });
    paint(context);
    return;
  }
  if (!state.image) {
    const image = width > 0 && height > 0 ? make(width, height) : null;
    const target = image?.getContext("2d");
    if (!image || !target) {
      paint(context);
      return;
    }
    target.setTransform(t.a, t.b, t.c, t.d, t.e, t.f);
    paint(target);
    state = { ...state, image };
    layers.set(context, state);
  }
  context.save();
  context.setTransform(1, 0, 0, 1, 0, 0);
  context.drawImage(state.image as unknown as CanvasImageSource, 0, 0);
  context.restore();
}
