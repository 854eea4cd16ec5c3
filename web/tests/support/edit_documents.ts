// Small stored documents for the editing operations' tests and their outside check: one
// screen of a few named nodes on a 1920 × 1080 canvas, every id given so that reading them
// twice gives the same document.
import { parseDashboard, type DashboardDocument } from "../../src/dashboard/document";
import { defaultScreenNames } from "../../src/dashboard/templates";

// Frozen all the way down: an operation that writes into its input throws.
export function deepFreeze<T>(value: T): T {
  if (typeof value === "object" && value !== null && !Object.isFrozen(value)) {
    Object.freeze(value);
    for (const inner of Object.values(value)) deepFreeze(inner);
  }
  return value;
}

export interface NodeSpec {
  id: string;
  x: number;
  y?: number;
  width?: number;
  height?: number;
  type?: string;
  zIndex?: number;
  parentId?: string;
  locked?: boolean;
  hidden?: boolean;
  style?: Record<string, unknown>;
  config?: Record<string, unknown>;
}

function stored(spec: NodeSpec, at: number) {
  return { type: "speed.number", y: 100, width: 200, height: 100, zIndex: at + 1, ...spec };
}

// A stored document text whose first screen holds the nodes (and the `alt` map given).
export function storedDocument(nodes: NodeSpec[], alt?: Record<string, unknown>, canvas = { width: 1920, height: 1080 }): unknown {
  const screens = [0, 1, 2, 3].map((at) => ({ id: `screen-${at}`, name: `Screen ${at + 1}`, nodes: at === 0 ? nodes.map(stored) : [] }));
  if (alt !== undefined) Object.assign(screens[0] as object, { alt });
  return { schemaVersion: 1, name: "Edit fixture", canvas, screens, alerts: [], profiles: [], updatedAt: 0 };
}

export function readDocument(value: unknown): DashboardDocument {
  const result = parseDashboard(JSON.stringify(value), defaultScreenNames("en"));
  if (!result.ok) throw new Error(result.error);
  return result.value;
}

// The outside check's fixture files by name.
export const kEditFixtures: Readonly<Record<string, unknown>> = {
  // a at x 1700, width 200: moved by +100 it reaches the right edge after +20.
  "box.json": storedDocument([{ id: "a", x: 1700 }]),
  "distribute.json": storedDocument([
    { id: "a", x: 0, width: 100 },
    { id: "b", x: 150, width: 100 },
    { id: "c", x: 900, width: 100 },
  ]),
  // A fontSize to scale and an arrangement for portrait to keep or drop.
  "canvas.json": storedDocument([{ id: "a", x: 100, style: { fontSize: 40 } }], { a: { x: 10, y: 20, width: 300, height: 150 } }),
  // g groups c1 and c2; t is top-level.
  "group.json": storedDocument([
    { id: "g", type: "group", x: 0, zIndex: 3 },
    { id: "c1", x: 100, width: 200, parentId: "g", zIndex: 1 },
    { id: "c2", x: 400, width: 200, parentId: "g", zIndex: 2 },
    { id: "t", x: 1000, zIndex: 4 },
  ]),
  "stack.json": storedDocument([
    { id: "a", x: 0, zIndex: 1 },
    { id: "b", x: 300, zIndex: 2 },
    { id: "c", x: 600, zIndex: 3 },
  ]),
  "paste.json": storedDocument([{ id: "a", x: 100 }]),
  // Another application's text: JSON with a node list, but not a clipboard of ours.
  "other-clipboard.json": { kind: "some-other-app", nodes: [{ id: "z", type: "speed.number", x: 0, y: 0 }] },
};
