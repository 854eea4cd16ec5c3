// A renderer's canvas: the widget's box at the device pixel ratio (at most 2), drawn in box
// pixels and only when the box is at least 2 × 2 px.
import { sizedCanvas } from "../viewer/renderers/kit";
import type { RendererProps, WidgetView } from "../viewer/renderer";

// `scale` is the canvas's device pixels per box pixel.
export type Draw = (context: CanvasRenderingContext2D, width: number, height: number, now: number, scale: number) => void;

export const kMinBoxPx = 2;

// `state` names what the drawing depends on besides the clock: while it returns the same
// values as at the last drawing, the canvas keeps its pixels.
export type DrawState = (now: number) => readonly unknown[];

export function canvasView(root: HTMLElement, props: RendererProps, draw: Draw, state?: DrawState): WidgetView {
  root.classList.add("r-canvas");
  const width = props.width;
  const height = props.height;
  const drawable = width >= kMinBoxPx && height >= kMinBoxPx;
  const sized = drawable ? sizedCanvas(root, width, height) : undefined;
  const scale = sized ? sized.canvas.width / width : 1;
  let last: readonly unknown[] | undefined;
  return {
    draw(now) {
      const context = sized?.context;
      if (!context) return;
      if (state) {
        const next = state(now);
        if (last && next.length === last.length && next.every((value, at) => Object.is(value, last?.[at]))) return;
        last = next;
      }
      context.clearRect(0, 0, width, height);
      draw(context, width, height, now, scale);
    },
  };
}

export function font(px: number, weight = 600): string {
  return `${weight} ${Math.max(6, Math.round(px))}px system-ui, sans-serif`;
}
