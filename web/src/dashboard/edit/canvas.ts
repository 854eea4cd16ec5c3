// Changing the canvas size: every rectangle of every screen scaled with it, the sizes in the
// style with the smaller factor, and the other orientation's rectangles with the factors
// swapped, or dropped when the canvas turns.
import { layoutScreen } from "../document/layout";
import type { AltRect, Canvas, DashboardDocument, DashboardScreen, Options, WidgetNode } from "../document/types";
import type { Clock } from "./selection";

export const kCanvasWidth = { min: 320, max: 7680 };
export const kCanvasHeight = { min: 240, max: 4320 };
const kScaledStyle = ["fontSize", "padding", "borderRadius"] as const;

const clamp = (value: number, low: number, high: number) => Math.max(low, Math.min(value, high));
const landscape = (canvas: Canvas) => canvas.width >= canvas.height;

function scaledStyle(style: Options, factor: number): Options {
  let result = style;
  for (const key of kScaledStyle) {
    const value = style[key];
    if (typeof value !== "number" || !Number.isFinite(value)) continue;
    if (result === style) result = { ...style };
    result[key] = Math.round(value * factor * 10) / 10;
  }
  return result;
}

function scaledNode(node: WidgetNode, across: number, down: number): WidgetNode {
  return {
    ...node,
    x: node.x * across,
    width: node.width * across,
    y: node.y * down,
    height: node.height * down,
    style: scaledStyle(node.style, Math.min(across, down)),
  };
}

function scaledScreen(screen: DashboardScreen, across: number, down: number, turned: boolean, canvas: Canvas): DashboardScreen {
  const { alt, ...rest } = screen;
  const result: DashboardScreen = { ...rest, nodes: screen.nodes.map((node) => scaledNode(node, across, down)) };
  if (alt !== undefined && !turned) {
    // The other orientation's canvas is this one turned: its x runs along our height.
    result.alt = Object.fromEntries(
      Object.entries(alt).map(([id, rect]): [string, AltRect] => [id, { ...rect, x: rect.x * down, width: rect.width * down, y: rect.y * across, height: rect.height * across }]),
    );
  }
  return layoutScreen(result, canvas);
}

export function resizeCanvas(clock: Clock, doc: DashboardDocument, _at: number, width: number, height: number): DashboardDocument {
  if (!Number.isFinite(width) || !Number.isFinite(height)) return doc;
  const canvas = { width: Math.round(clamp(width, kCanvasWidth.min, kCanvasWidth.max)), height: Math.round(clamp(height, kCanvasHeight.min, kCanvasHeight.max)) };
  const across = canvas.width / doc.canvas.width;
  const down = canvas.height / doc.canvas.height;
  if (across === 1 && down === 1) return doc;
  const turned = landscape(canvas) !== landscape(doc.canvas);
  const scaled = (screen: DashboardScreen) => scaledScreen(screen, across, down, turned, canvas);
  return {
    ...doc,
    canvas,
    screens: doc.screens.map(scaled),
    profiles: doc.profiles.map((profile) => ({ ...profile, screens: profile.screens.map(scaled) })),
    updatedAt: clock(),
  };
}
