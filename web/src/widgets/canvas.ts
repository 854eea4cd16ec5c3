// A renderer's canvas: the widget's box at the device pixel ratio (at most 2), drawn in box
// pixels and only when the box is at least 2 × 2 px.
import { sizedCanvas } from "../viewer/renderers/kit";
import type { RendererProps, WidgetView } from "../viewer/renderer";

export type Draw = (context: CanvasRenderingContext2D, width: number, height: number, now: number) => void;

export const kMinBoxPx = 2;

export function canvasView(root: HTMLElement, props: RendererProps, draw: Draw, extra?: Partial<WidgetView>): WidgetView {
  root.classList.add("r-canvas");
  const width = props.width;
  const height = props.height;
  const drawable = width >= kMinBoxPx && height >= kMinBoxPx;
  const sized = drawable ? sizedCanvas(root, width, height) : undefined;
  return {
    draw(now) {
      const context = sized?.context;
      if (!context) return;
      context.clearRect(0, 0, width, height);
      draw(context, width, height, now);
    },
    ...extra,
  };
}

export function font(px: number, weight = 600): string {
  return `${weight} ${Math.max(6, Math.round(px))}px system-ui, sans-serif`;
}
