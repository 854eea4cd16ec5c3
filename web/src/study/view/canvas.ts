// A panel canvas sized to its element at a device pixel ratio of at most 2, drawn again
// whenever the draw function changes or the element is resized.
import { useEffect, useRef } from "preact/hooks";

export type Draw = (context: CanvasRenderingContext2D, width: number, height: number) => void;

const kMaxRatio = 2;

export function useCanvas(draw: Draw) {
  const ref = useRef<HTMLCanvasElement>(null);
  const drawRef = useRef(draw);
  drawRef.current = draw;
  const paint = () => {
    const canvas = ref.current;
    if (!canvas) return;
    const width = Math.max(1, canvas.clientWidth);
    const height = Math.max(1, canvas.clientHeight);
    const ratio = Math.min(kMaxRatio, typeof devicePixelRatio === "number" && devicePixelRatio > 0 ? devicePixelRatio : 1);
    const w = Math.round(width * ratio);
    const h = Math.round(height * ratio);
    if (canvas.width !== w) canvas.width = w;
    if (canvas.height !== h) canvas.height = h;
    const context = canvas.getContext("2d");
    if (!context) return;
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    context.clearRect(0, 0, width, height);
    drawRef.current(context, width, height);
  };
  useEffect(paint);
  useEffect(() => {
    const canvas = ref.current;
    if (!canvas || typeof ResizeObserver !== "function") return;
    const observer = new ResizeObserver(() => paint());
    observer.observe(canvas);
    return () => observer.disconnect();
  }, []);
  return ref;
}

// An offscreen picture of what changes only with its inputs (lap lines, the track, grids), drawn
// again only when one of `deps` differs (Object.is) or the size changes; each frame then copies
// it and draws the moving parts (cars, cursors) over it.
export interface Layer {
  draw(context: CanvasRenderingContext2D, width: number, height: number, deps: readonly unknown[], paint: Draw): void;
}

export function makeLayer(): Layer {
  let canvas: HTMLCanvasElement | null = null;
  let last: readonly unknown[] | null = null;
  return {
    draw(context, width, height, deps, paint) {
      const target = context.canvas;
      const ratio = width > 0 ? target.width / width : 1;
      canvas ??= document.createElement("canvas");
      const sized = canvas.width === target.width && canvas.height === target.height;
      const same = sized && last !== null && last.length === deps.length && last.every((value, at) => Object.is(value, deps[at]));
      if (!same) {
        if (!sized) {
          canvas.width = target.width;
          canvas.height = target.height;
        }
        const layer = canvas.getContext("2d");
        if (!layer) return paint(context, width, height);
        layer.setTransform(ratio, 0, 0, ratio, 0, 0);
        layer.clearRect(0, 0, width, height);
        paint(layer, width, height);
        last = [...deps];
      }
      context.save();
      context.setTransform(1, 0, 0, 1, 0, 0);
      context.drawImage(canvas, 0, 0);
      context.restore();
    },
  };
}

export function useLayer(): Layer {
  const ref = useRef<Layer | null>(null);
  ref.current ??= makeLayer();
  return ref.current;
}
