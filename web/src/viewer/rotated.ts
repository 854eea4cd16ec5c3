// The document for the other orientation: the canvas swapped and each screen rearranged, from
// its `alt` rectangles where it has them and by `autoReflow` for the rest.
import { layoutScreen } from "../dashboard/document/layout";
import type { DashboardDocument, DashboardScreen, WidgetNode } from "../dashboard/document/types";
import { autoReflow } from "./reflow";

function rotatedScreen(screen: DashboardScreen, width: number, height: number): DashboardScreen {
  const alt = screen.alt ?? {};
  const withAlt = screen.nodes.filter((node) => Object.prototype.hasOwnProperty.call(alt, node.id));
  const others = screen.nodes.filter((node) => !Object.prototype.hasOwnProperty.call(alt, node.id));
  const rects = new Map<string, { x: number; y: number; width: number; height: number }>();
  if (withAlt.length === 0) for (const [id, rect] of autoReflow(others, width, height)) rects.set(id, rect);
  else {
    const lowest = withAlt.reduce((most, node) => {
      const rect = alt[node.id];
      return rect ? Math.max(most, rect.y + rect.height) : most;
    }, 0);
    const regionHeight = Math.max(height - lowest, 0.3 * height);
    const shift = Math.min(lowest, height - regionHeight);
    for (const [id, rect] of autoReflow(others, width, regionHeight)) rects.set(id, { ...rect, y: rect.y + shift });
  }
  const nodes = screen.nodes.map((node): WidgetNode => {
    const own = alt[node.id];
    if (own) return { ...node, x: own.x, y: own.y, width: own.width, height: own.height, hidden: own.hidden ?? node.hidden };
    const rect = rects.get(node.id);
    return rect ? { ...node, ...rect } : node;
  });
  return layoutScreen({ ...screen, nodes }, { width, height });
}

const cache = new WeakMap<DashboardDocument, DashboardDocument>();

// Computed once per document value.
export function rotatedDocument(doc: DashboardDocument): DashboardDocument {
  const known = cache.get(doc);
  if (known) return known;
  const width = doc.canvas.height;
  const height = doc.canvas.width;
  const rotated: DashboardDocument = { ...doc, canvas: { width, height }, screens: doc.screens.map((screen) => rotatedScreen(screen, width, height)) };
  cache.set(doc, rotated);
  return rotated;
}
