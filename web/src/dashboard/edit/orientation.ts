// Writing edits made in the other orientation back into the stored document. The editor shows
// `rotatedDocument` of the stored document while the other orientation is edited; an operation
// changes that rotated copy and this carries the change over, screen by screen.
import { layoutScreen } from "../document/layout";
import { filterAlt } from "../document/read_screen";
import type { AltRect, Canvas, DashboardDocument, DashboardScreen, WidgetNode } from "../document/types";
import type { Clock } from "./selection";

const clamp = (value: number, low: number, high: number) => Math.max(low, Math.min(value, high));

// A node added while rotated, fitted into the stored canvas.
function mappedRect(node: WidgetNode, real: Canvas, rotated: Canvas) {
  const scale = Math.min(1, real.width / rotated.width, real.height / rotated.height);
  const width = clamp(node.width * Math.min(1, real.width / node.width), 4, real.width);
  const height = clamp(node.height * Math.min(1, real.height / node.height), 4, real.height);
  return { x: Math.min(real.width - width, node.x * scale), y: Math.min(real.height - height, node.y * scale), width, height };
}

function geometryChanged(before: DashboardScreen | undefined, after: DashboardScreen): boolean {
  const old = new Map((before?.nodes ?? []).map((node) => [node.id, node]));
  return after.nodes.some((node) => {
    const was = old.get(node.id);
    return was === undefined || was.x !== node.x || was.y !== node.y || was.width !== node.width || was.height !== node.height || was.hidden !== node.hidden;
  });
}

function mergedScreen(real: DashboardScreen, before: DashboardScreen | undefined, after: DashboardScreen, realCanvas: Canvas, rotatedCanvas: Canvas): DashboardScreen {
  const stored = new Map(real.nodes.map((node) => [node.id, node]));
  const nodes = after.nodes.map((node): WidgetNode => {
    const own = stored.get(node.id);
    if (own !== undefined) return { ...node, x: own.x, y: own.y, width: own.width, height: own.height, hidden: own.hidden };
    return { ...node, ...mappedRect(node, realCanvas, rotatedCanvas) };
  });
  const { alt: _alt, ...fields } = after;
  const result: DashboardScreen = { ...fields, nodes };
  if (real.alt !== undefined) result.alt = real.alt;
  if (geometryChanged(before, after) || real.alt !== undefined) {
    const alt: Record<string, AltRect> = {};
    for (const node of after.nodes) {
      const rect: AltRect = { x: node.x, y: node.y, width: node.width, height: node.height };
      if (node.hidden) rect.hidden = true;
      Object.defineProperty(alt, node.id, { value: rect, enumerable: true, writable: true, configurable: true });
    }
    result.alt = alt;
  }
  // A fresh object either way (`result` itself or layoutScreen's own).
  const laid = layoutScreen(result, realCanvas);
  filterAlt(laid);
  return laid;
}

// `before` is the rotated document the change started from, `after` what the change made of it.
export function mergeOrientationEdits(clock: Clock, stored: DashboardDocument, before: DashboardDocument, after: DashboardDocument): DashboardDocument {
  if (after === before) return stored;
  const screens = stored.screens.map((real, at) => {
    const changed = after.screens[at];
    if (changed === undefined || changed === before.screens[at]) return real;
    return mergedScreen(real, before.screens[at], changed, stored.canvas, after.canvas);
  });
  const { canvas: _canvas, profiles: _profiles, screens: _screens, ...fields } = after;
  return { ...fields, canvas: stored.canvas, profiles: stored.profiles, screens, updatedAt: clock() };
}
