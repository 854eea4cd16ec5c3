// The editing operations on Node, each beside its anchor: the layout pass every operation ends
// with (layoutScreen, normalizeDocument) and a bare walk over the rectangles the guide search
// reads. Targets (medians): moveNodes of 3 nodes on a 200-node screen ≤ 0.5 ms, resizeCanvas of
// six 200-node screens ≤ 5 ms, one guide search against 200 rectangles ≤ 0.2 ms (it runs on
// every pointer move). The load average is printed before and after.
import { loadavg } from "node:os";

import { afterAll, bench, describe } from "vitest";

import { layoutScreen, normalizeDocument, type DashboardDocument, type DashboardScreen, type WidgetNode } from "../src/dashboard/document";
import { editOperations } from "../src/dashboard/edit";
import { findGuides } from "../src/dashboard/edit/geometry";

const printLoad = (when: string) =>
  console.log(
    `load average ${when}: ${loadavg()
      .map((value) => value.toFixed(2))
      .join(" ")}`,
  );
printLoad("before");
afterAll(() => printLoad("after"));

const ops = editOperations(() => 1_766_000_000_000);
const canvas = { width: 1920, height: 1080 };

// 200 widgets of 80 × 40 in a 20 × 10 grid, with style sizes for resizeCanvas to scale.
function screen(at: number): DashboardScreen {
  const nodes = Array.from(
    { length: 200 },
    (_, index): WidgetNode => ({
      id: `s${at}-n${index}`,
      type: "speed.number",
      name: "",
      x: (index % 20) * 96,
      y: Math.floor(index / 20) * 108,
      width: 80,
      height: 40,
      rotation: 0,
      zIndex: index + 1,
      locked: false,
      hidden: false,
      parentId: null,
      config: { channel: "vehicle.speed" },
      style: { fontSize: 24, padding: 4 },
      value: {},
      behavior: {},
      rules: [],
    }),
  );
  return { id: `screen-${at}`, name: `Screen ${at + 1}`, nodes, background: "", templateId: "" };
}

const doc: DashboardDocument = {
  schemaVersion: 1,
  name: "Bench",
  canvas,
  screens: Array.from({ length: 6 }, (_, at) => screen(at)),
  alerts: [],
  profiles: [],
  updatedAt: 0,
};
const first = doc.screens[0] as DashboardScreen;
const moved = ["s0-n40", "s0-n41", "s0-n42"];
const others = first.nodes.map(({ x, y, width, height }) => ({ x, y, width, height }));
const box = { x: 1003, y: 517, width: 80, height: 40 };

describe("moveNodes of 3 nodes on a 200-node screen (target ≤ 0.5 ms)", () => {
  bench("moveNodes", () => {
    ops.moveNodes(doc, 0, moved, 7, 3);
  });
  bench("anchor: layoutScreen of the screen", () => {
    layoutScreen({ ...first, nodes: first.nodes.slice() }, canvas);
  });
});

describe("resizeCanvas of six 200-node screens (target ≤ 5 ms)", () => {
  bench("resizeCanvas 1920 × 1080 → 2560 × 1440", () => {
    ops.resizeCanvas(doc, 0, 2560, 1440);
  });
  bench("anchor: normalizeDocument of the document", () => {
    normalizeDocument(doc);
  });
});

describe("one guide search against 200 rectangles (target ≤ 0.2 ms)", () => {
  bench("findGuides", () => {
    findGuides(box, others, 1, canvas);
  });
  bench("anchor: the rectangles' anchors summed", () => {
    let sum = 0;
    for (const rect of others) sum += rect.x + rect.width / 2 + rect.y + rect.height / 2;
    if (sum < 0) throw new Error("unreachable");
  });
});
