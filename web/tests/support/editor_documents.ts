// The editor probes' documents: plain widgets by id, and screen 0 of the gt7 default document
// replaced by widgets placed for the gestures a probe makes.
import type { DashboardDocument, WidgetNode } from "../../src/dashboard/document/types";
import { defaultDashboard } from "../../src/dashboard/templates";

export function widget(id: string, x: number, y: number, extra: Partial<WidgetNode> = {}): WidgetNode {
  return {
    id,
    type: "deco.rect",
    name: id,
    x,
    y,
    width: 200,
    height: 100,
    rotation: 0,
    zIndex: 0,
    locked: false,
    hidden: false,
    parentId: null,
    config: {},
    style: {},
    value: {},
    behavior: {},
    rules: [],
    ...extra,
  };
}

// Screen 0 holds the probe's own widgets, far enough apart that only the guides a step means
// to find are found: A at the left edge, B, C and D in a row, a group with two children, a
// visible E and a hidden H inside the marquee's reach. Screen 3 is left empty.
export function editorDocument(doc: DashboardDocument = defaultDashboard("en", "gt7")): DashboardDocument {
  const nodes = [
    widget("A", 0, 400),
    widget("B", 420, 130),
    widget("C", 700, 130),
    widget("D", 980, 130),
    widget("G", 1300, 700, { type: "group", width: 400, height: 120 }),
    widget("g1", 1300, 700, { parentId: "G", zIndex: 1 }),
    widget("g2", 1500, 720, { parentId: "G", zIndex: 2 }),
    widget("E", 500, 800, { width: 120, height: 80 }),
    widget("H", 700, 820, { width: 120, height: 80, hidden: true }),
    widget("R", 1304, 400, { type: "speed.number" }),
  ].map((node, at) => ({ ...node, zIndex: at + 1 }));
  const screens = doc.screens.map((screen, at) => (at === 0 ? { ...screen, nodes } : at === 3 ? { ...screen, nodes: [] } : screen));
  return { ...doc, screens };
}
