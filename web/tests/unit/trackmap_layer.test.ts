// The surface image of a canvas: a drawing asked for twice in a row is copied from its image;
// anything that changes the drawing, or a projection that is not affine, draws it afresh.
import { readFileSync } from "node:fs";

import { describe, expect, it } from "vitest";

import { mapColorsFrom } from "../../src/trackmap/colors";
import type { Projection } from "../../src/trackmap/context";
import { affineKey, drawThroughLayer, type LayerSurface } from "../../src/trackmap/layer";
import { readTrackMap, type TrackMap } from "../../src/trackmap/map";
import { RecordingContext } from "../support/fake_canvas";

const map = readTrackMap(JSON.parse(readFileSync(new URL("../fixtures/trackmap/oval.json", import.meta.url), "utf8"))) as TrackMap;
const colors = mapColorsFrom(() => "");

// A canvas context as the browser gives it: its canvas, transform and composite mode.
class CanvasContext extends RecordingContext {
  canvas = { width: 400, height: 200 };
  globalCompositeOperation = "source-over";
  getTransform() {
    return { a: 2, b: 0, c: 0, d: 2, e: 0, f: 0 } as DOMMatrix;
  }
}

function layers() {
  const made: RecordingContext[] = [];
  const make = (width: number, height: number): LayerSurface => {
    const context = new RecordingContext();
    made.push(context);
    return { width, height, getContext: () => context as never };
  };
  return { made, make };
}

const paint = (target: { fill(): void }) => target.fill();
const shifted =
  (dx: number): Projection =>
  (x, z) => [x + dx, -z];

describe("track surface image", () => {
  it("draws the first time, makes the image the second, copies it after", () => {
    const context = new CanvasContext();
    const { made, make } = layers();
    const project = shifted(10);
    for (let run = 0; run < 4; ++run) drawThroughLayer(context as never, map, project, 1, colors, {}, paint as never, make);
    expect(context.count("fill")).toBe(1);
    expect(made).toHaveLength(1);
    expect(made[0]?.count("fill")).toBe(1);
    expect(made[0]?.styled("setTransform")[0]?.args).toEqual([2, 0, 0, 2, 0, 0]);
    const copies = context.styled("drawImage");
    expect(copies).toHaveLength(3);
    expect(copies[0]?.args.slice(1)).toEqual([0, 0]);
  });

  it.each([
    ["the projection", (c: CanvasContext) => c, shifted(11), 1, colors, {}],
    ["the scale", (c: CanvasContext) => c, shifted(10), 2, colors, {}],
    ["a colour", (c: CanvasContext) => c, shifted(10), 1, { ...colors, road: "#010203" }, {}],
    ["an option", (c: CanvasContext) => c, shifted(10), 1, colors, { minWidthPx: 4 }],
    ["the canvas size", (c: CanvasContext) => Object.assign(c, { canvas: { width: 800, height: 200 } }), shifted(10), 1, colors, {}],
  ] as const)("draws afresh when %s changes", (_, change, project, scale, nextColors, options) => {
    const context = new CanvasContext();
    const { made, make } = layers();
    drawThroughLayer(context as never, map, shifted(10), 1, colors, {}, paint as never, make);
    drawThroughLayer(context as never, map, shifted(10), 1, colors, {}, paint as never, make);
    drawThroughLayer(change(context) as never, map, project, scale, nextColors, options, paint as never, make);
    expect(context.count("fill")).toBe(2);
    expect(made).toHaveLength(1);
  });

  it("never keeps an image for a projection that is not affine, a faded canvas or a recording", () => {
    const { made, make } = layers();
    const bent: Projection = (x, z) => [x + 0.001 * x * x, z];
    const faded = Object.assign(new CanvasContext(), { globalAlpha: 0.5 });
    const recording = new RecordingContext();
    const plain = new CanvasContext();
    for (let run = 0; run < 3; ++run) {
      drawThroughLayer(plain as never, map, bent, 1, colors, {}, paint as never, make);
      drawThroughLayer(faded as never, map, shifted(0), 1, colors, {}, paint as never, make);
      drawThroughLayer(recording as never, map, shifted(0), 1, colors, {}, paint as never, make);
    }
    expect([plain.count("fill"), faded.count("fill"), recording.count("fill")]).toEqual([3, 3, 3]);
    expect(made).toHaveLength(0);
    expect(affineKey(bent, map)).toBeNull();
    expect(affineKey((x, z) => [2 * x + 1, 3 - z], map)).toBe("2,0,0,-1,1,3");
  });
});
