// The editor's pointer geometry: each case names the rule of the gesture it pins.
import { describe, expect, it } from "vitest";

import {
  dropPosition,
  findGuides,
  fitZoom,
  mapIntoBox,
  marqueeRect,
  marqueeSelection,
  menuPlacement,
  moveStep,
  type MoveInput,
  pinchScroll,
  pinchZoom,
  rectRule,
  severalMinimum,
} from "../../src/dashboard/edit/geometry";

const canvas = { width: 1920, height: 1080 };
const move = (patch: Partial<MoveInput>): MoveInput => ({
  dx: 0,
  dy: 0,
  zoom: 1,
  moved: false,
  shift: false,
  alt: false,
  grid: 0,
  box: { x: 0, y: 504, width: 100, height: 50 },
  others: [],
  canvas,
  ...patch,
});

describe("moving", () => {
  it.each([
    ["a 2-pixel press moves nothing", move({ dx: 2, dy: 0 }), { moved: false, x: 0, y: 0 }],
    ["at zoom 0.5 the threshold is 6 units", move({ dx: 5, zoom: 0.5 }), { moved: false, x: 0, y: 0 }],
    ["once moved, a small offset counts", move({ dx: 1, moved: true, alt: true }), { moved: true, x: 1, y: 0 }],
    ["grid 8: a drag of 13 lands on 16", move({ dx: 13, grid: 8 }), { moved: true, x: 16, y: 0 }],
    [
      "grid 8, a guide within 6 pixels wins: 13 goes to the other's edge at 111 − 100",
      move({ dx: 13, grid: 8, others: [{ x: 111, y: 0, width: 50, height: 50 }] }),
      { moved: true, x: 11, y: 0 },
    ],
    ["with Alt no guide applies", move({ dx: 13, grid: 8, alt: true, others: [{ x: 111, y: 0, width: 50, height: 50 }] }), { moved: true, x: 16, y: 0 }],
    ["Shift keeps the axis of the larger movement", move({ dx: 40, dy: 15, shift: true, alt: true }), { moved: true, x: 40, y: 0 }],
    ["Shift with a mostly vertical drag", move({ dx: 5, dy: -30, shift: true, alt: true }), { moved: true, x: 0, y: -30 }],
    ["clamped into the canvas", move({ dx: -500, dy: 900, alt: true }), { moved: true, x: 0, y: 526 }],
  ])("%s", (_why, input, wanted) => {
    const step = moveStep(input);
    expect({ moved: step.moved, x: step.offset.x, y: step.offset.y }).toEqual(wanted);
  });
});

describe("the rectangle rule", () => {
  const start = { x: 100, y: 100, width: 200, height: 100 };
  const min = { width: 80, height: 40 };
  it.each([
    ["the east handle widens", "e", 50, 0, 0, false, { x: 100, y: 100, width: 250, height: 100 }],
    ["the west handle past the minimum keeps the right edge", "w", 250, 0, 0, false, { x: 220, y: 100, width: 80, height: 100 }],
    ["the north handle past the minimum keeps the bottom edge", "n", 0, 90, 0, false, { x: 100, y: 160, width: 200, height: 40 }],
    ["a Shift corner keeps the ratio", "se", 100, 7, 0, true, { x: 100, y: 100, width: 300, height: 150 }],
    ["a Shift north-west corner keeps the ratio and the opposite corner", "nw", 100, 0, 0, true, { x: 200, y: 150, width: 100, height: 50 }],
    ["grid 8 snaps the dragged edge: 317 to 320", "e", 17, 0, 8, false, { x: 100, y: 100, width: 220, height: 100 }],
    ["grid 8 snaps the west edge, the right one stays", "w", -13, 0, 8, false, { x: 88, y: 100, width: 212, height: 100 }],
    ["a negative x shortens the width", "w", -150, 0, 0, false, { x: 0, y: 100, width: 300, height: 100 }],
    ["a right edge past the canvas is cut", "e", 5000, 0, 0, false, { x: 100, y: 100, width: 1820, height: 100 }],
  ] as const)("%s", (_why, handle, dx, dy, grid, shift, wanted) => {
    expect(rectRule(start, handle, dx, dy, min, grid, shift, canvas)).toEqual(wanted);
  });
});

describe("resizing several", () => {
  it("the box minimum comes from the largest ratio", () => {
    const box = { x: 0, y: 0, width: 400, height: 200 };
    const nodes = [
      { rect: { x: 0, y: 0, width: 100, height: 100 }, min: { width: 40, height: 30 } },
      { rect: { x: 200, y: 0, width: 200, height: 200 }, min: { width: 120, height: 20 } },
    ];
    // width ratios 0.4 and 0.6, height ratios 0.3 and 0.1
    expect(severalMinimum(box, nodes)).toEqual({ width: 240, height: 60 });
  });

  it("rectangles map proportionally into the new box", () => {
    expect(mapIntoBox({ x: 200, y: 50, width: 100, height: 50 }, { x: 100, y: 0, width: 400, height: 100 }, { x: 0, y: 0, width: 200, height: 200 })).toEqual({
      x: 50,
      y: 100,
      width: 50,
      height: 100,
    });
  });
});

describe("alignment guides", () => {
  const box = { x: 300, y: 600, width: 100, height: 50 };
  it.each([
    ["an edge 4 away pulls the box", [{ x: 404, y: 0, width: 100, height: 50 }], 1, 4, [{ axis: "x", pos: 404 }]],
    ["7 away is past 6 pixels at zoom 1", [{ x: 407, y: 0, width: 100, height: 50 }], 1, 0, []],
    ["7 away is within 6 pixels at zoom 0.5", [{ x: 407, y: 0, width: 100, height: 50 }], 0.5, 7, [{ axis: "x", pos: 407 }]],
    [
      "on equal distances the first found stays",
      [
        { x: 405, y: 0, width: 10, height: 10 },
        { x: 385, y: 0, width: 10, height: 10 },
      ],
      1,
      5,
      [{ axis: "x", pos: 405 }],
    ],
    ["the canvas centre counts", [], 1, 0, []],
  ])("%s", (_why, others, zoom, dx, guides) => {
    const found = findGuides(box, others, zoom, canvas);
    expect(found.dx).toBe(dx);
    expect(found.guides.filter((guide) => guide.axis === "x")).toEqual(guides);
  });

  it("the canvas middle is a y guide", () => {
    expect(findGuides({ x: 300, y: 513, width: 100, height: 50 }, [], 1, canvas)).toEqual({ dx: 0, dy: 2, guides: [{ axis: "y", pos: 540 }] });
  });
});

describe("the marquee", () => {
  const nodes = [
    { id: "touching", x: 100, y: 0, width: 50, height: 50, parentId: null, hidden: false },
    { id: "inside", x: 20, y: 20, width: 50, height: 50, parentId: null, hidden: false },
    { id: "hidden", x: 20, y: 20, width: 50, height: 50, parentId: null, hidden: true },
    { id: "child", x: 20, y: 20, width: 50, height: 50, parentId: "g", hidden: false },
  ];
  it("a marquee touching an edge picks nothing; hidden and grouped nodes are never picked", () => {
    expect(marqueeSelection(marqueeRect({ x: 100, y: 100 }, { x: 0, y: 0 }), nodes.slice(0, 1), [])).toEqual([]);
    expect(marqueeSelection(marqueeRect({ x: 0, y: 0 }, { x: 100, y: 100 }), nodes, ["kept"])).toEqual(["kept", "inside"]);
  });
});

describe("zoom, menu and drop", () => {
  it.each([
    [1, 300, 250, 0.83],
    [1, 100, 1000, 3],
    [0.2, 1000, 10, 0.1],
    [1, 0, 0, 1],
  ])("a pinch from %s × %s → %s gives %s", (zoom, d0, d1, wanted) => {
    expect(pinchZoom(zoom, d0, d1)).toBe(wanted);
  });

  it("the pinch keeps the canvas point under the midpoint", () => {
    const scroll = pinchScroll({ x: 100, y: 50 }, { x: 200, y: 200 }, { x: 220, y: 180 }, 1, 2);
    // canvas point (300, 250) at zoom 2 is 600, 500 in content; under (220, 180) on screen
    expect(scroll).toEqual({ x: 380, y: 320 });
  });

  it("fit zoom: the canvas in the area less 48, at least 0.05; 0.5 before the area is measured", () => {
    expect(fitZoom({ width: 1008, height: 1000 }, canvas)).toBe(0.5);
    expect(fitZoom({ width: 50, height: 50 }, canvas)).toBe(0.05);
    expect(fitZoom(undefined, canvas)).toBe(0.5);
  });

  it("a menu opened near the bottom-right corner stays 8 px inside", () => {
    expect(menuPlacement({ x: 1270, y: 790 }, { width: 220, height: 300 }, { width: 1280, height: 800 })).toEqual({ x: 1052, y: 492, maxHeight: 784 });
    expect(menuPlacement({ x: 10, y: 10 }, { width: 220, height: 900 }, { width: 1280, height: 800 })).toEqual({ x: 10, y: 8, maxHeight: 784 });
  });

  it("a 300 × 200 drop at (100, 100) with grid 8 lands at (−48, 0) before the layout clamp", () => {
    expect(dropPosition({ x: 100, y: 100 }, { width: 300, height: 200 }, 8)).toEqual({ x: -48, y: 0 });
  });
});
