// What the overlay draws: the chosen screen on the document's canvas, or in widget mode one
// node and its descendants cut out to their box; and the stage's fit to the window.
import type { Canvas, DashboardDocument, DashboardScreen } from "../../dashboard/document/types";
import { boundingBox, withDescendants } from "../../dashboard/edit";

export const kDefaultCanvas: Canvas = { width: 1920, height: 1080 };

export interface Drawn {
  position: number;
  canvas: Canvas;
  screen: DashboardScreen;
}

// The chosen screen when it holds the node, else the first screen that does; the box counts
// the nodes that are not groups. Undefined draws nothing.
export function widgetCrop(doc: DashboardDocument, position: number, id: string): Drawn | undefined {
  const holds = (screen: DashboardScreen | undefined) => screen?.nodes.some((node) => node.id === id) ?? false;
  const at = holds(doc.screens[position]) ? position : doc.screens.findIndex(holds);
  const screen = doc.screens[at];
  if (at < 0 || !screen) return undefined;
  const taken = withDescendants(screen.nodes, [id]);
  const nodes = screen.nodes.filter((node) => taken.has(node.id));
  const box = boundingBox(nodes.filter((node) => node.type !== "group"));
  if (!box || ![box.x, box.y, box.width, box.height].every(Number.isFinite)) return undefined;
  const moved = nodes.map((node) => ({ ...node, x: node.x - box.x, y: node.y - box.y }));
  const { alt: _alt, ...rest } = screen;
  return {
    position: at,
    canvas: { width: Math.max(1, Math.round(box.width)), height: Math.max(1, Math.round(box.height)) },
    screen: { ...rest, nodes: moved },
  };
}

export function drawnScreen(doc: DashboardDocument | null, position: number, widget: string | undefined): Drawn | undefined {
  if (!doc) return undefined;
  if (widget !== undefined) return widgetCrop(doc, position, widget);
  const screen = doc.screens[position];
  return screen ? { position, canvas: doc.canvas, screen } : undefined;
}

export interface StageFit {
  scale: number;
  left: number;
  top: number;
}

// Scaled to fit and centred; the rest of the window stays empty.
export function fitStage(canvas: Canvas, window: Canvas): StageFit {
  const scale = Math.min(window.width / canvas.width, window.height / canvas.height);
  const safe = Number.isFinite(scale) && scale > 0 ? scale : 0;
  return { scale: safe, left: (window.width - canvas.width * safe) / 2, top: (window.height - canvas.height * safe) / 2 };
}
