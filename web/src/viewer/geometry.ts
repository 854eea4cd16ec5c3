// The stage's geometry: the fill stretch of a layout whose canvas and page differ in aspect,
// and the uniform scale that fits the canvas into the page.
import type { Canvas, DashboardScreen } from "../dashboard/document/types";

export interface Size {
  width: number;
  height: number;
}

export interface Factors {
  x: number;
  y: number;
}

const kNoStretch: Factors = { x: 1, y: 1 };

export function landscape(size: Size): boolean {
  return size.width >= size.height;
}

// With "fill", a page of the canvas's orientation whose aspect differs by 1 % or more
// stretches the layout, at most 1.4 times in either direction.
export function fillFactors(canvas: Size, page: Size | undefined, fit: string): Factors {
  if (fit !== "fill" || !page || page.width <= 0 || page.height <= 0 || canvas.width <= 0 || canvas.height <= 0) return kNoStretch;
  if (landscape(page) !== landscape(canvas)) return kNoStretch;
  const ratio = page.width / page.height / (canvas.width / canvas.height);
  if (Math.abs(ratio - 1) < 0.01) return kNoStretch;
  return { x: Math.min(1.4, Math.max(1, ratio)), y: Math.min(1.4, Math.max(1, 1 / ratio)) };
}

export function stretchScreen(screen: DashboardScreen, factors: Factors): DashboardScreen {
  if (factors.x === 1 && factors.y === 1) return screen;
  return {
    ...screen,
    nodes: screen.nodes.map((node) => ({ ...node, x: node.x * factors.x, y: node.y * factors.y, width: node.width * factors.x, height: node.height * factors.y })),
  };
}

export function stretchCanvas(canvas: Canvas, factors: Factors): Canvas {
  return { width: canvas.width * factors.x, height: canvas.height * factors.y };
}

// 0.5 until the page's size is known.
export function stageScale(canvas: Size, page: Size | undefined): number {
  if (!page || page.width <= 0 || page.height <= 0) return 0.5;
  return Math.min(page.width / canvas.width, page.height / canvas.height);
}
