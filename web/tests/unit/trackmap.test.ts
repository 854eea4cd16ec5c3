// The track map lookup, its shape check and cache, the kerb flags and runs, the surface tiles
// and the drawing routines on a recording context.
import { readFileSync } from "node:fs";

import { describe, expect, it, vi } from "vitest";

import { drawBoards, kBoardStyles } from "../../src/trackmap/boards";
import { mapColorsFrom } from "../../src/trackmap/colors";
import { computeKerbFlags, kerbRuns, smoothFlags } from "../../src/trackmap/kerbs";
import { readTrackMap, type TrackMap } from "../../src/trackmap/map";
import { roadOutlinePath } from "../../src/trackmap/outline";
import { pathIndices, TrackMapLookup } from "../../src/trackmap/request";
import { drawTrackSurface } from "../../src/trackmap/surface";
import { planTiles, surfaceTiles } from "../../src/trackmap/tiles";
import { RecordingContext, recordingSurface } from "../support/fake_canvas";

const fixture = (name: string) => JSON.parse(readFileSync(new URL(`../fixtures/trackmap/${name}`, import.meta.url), "utf8"));
const loadMap = (name: string) => readTrackMap(fixture(name)) as TrackMap;
const colors = mapColorsFrom(() => "");
const line = (count: number): [number, number][] => Array.from({ length: count }, (_, i) => [i * 2, i % 7]);
const answerOf = (left: unknown, right: unknown) => ({ left, right, closed: true });
const identity = (x: number, z: number) => [x, z] as const;

function straightMap(count: number, extra: Partial<TrackMap> = {}): TrackMap {
  return readTrackMap({
    left: Array.from({ length: count }, (_, i) => [i, 5]),
    right: Array.from({ length: count }, (_, i) => [i, -5]),
    closed: false,
    ...extra,
  }) as TrackMap;
}

describe("track map request", () => {
  it.each([
    { points: 9, sent: null, why: "nine points are too few to match a track" },
    { points: 10, sent: 10, why: "ten points make a request" },
    { points: 400, sent: 400, why: "400 are sent as they are" },
    { points: 1000, sent: 400, why: "more are thinned to 400" },
  ])("$points points: $why", async ({ points, sent }) => {
    const call = vi.fn(async () => null);
    const lookup = new TrackMapLookup(call);
    expect(await lookup.get(line(points))).toBeNull();
    if (sent === null) expect(call).not.toHaveBeenCalled();
    else {
      expect(call).toHaveBeenCalledTimes(1);
      const [method, params] = call.mock.calls[0] as unknown as [string, { path: number[][]; game?: string }];
      expect(method).toBe("track_map");
      expect(params.path).toHaveLength(sent);
      expect("game" in params).toBe(false);
    }
  });

  it("sends points 0, 2, 5, 7 … of a 1,000-point path", () => {
    const indices = pathIndices(1000);
    expect(indices).toHaveLength(400);
    expect(indices.slice(0, 6)).toEqual([0, 2, 5, 7, 10, 12]);
    expect(indices.at(-1)).toBe(997);
  });

  it("counts only finite points and names the game", async () => {
    const call = vi.fn(async () => null);
    const path: [number, number][] = [...line(9), [Number.NaN, 1], [1, Number.POSITIVE_INFINITY]];
    const lookup = new TrackMapLookup(call);
    await lookup.get(path, "acc");
    expect(call).not.toHaveBeenCalled();
    await lookup.get([...path, [100, 100]], "acc");
    expect(call).toHaveBeenCalledWith("track_map", expect.objectContaining({ game: "acc" }));
  });

  it("asks once per path shape, null answers and failures included", async () => {
    const answers: unknown[] = [
      answerOf(
        [[0, 1]],
        [
          [0, 1],
          [2, 3],
        ],
      ),
      Promise.reject(new Error("x")),
      answerOf(
        [
          [0, 1],
          [1, 1],
        ],
        [
          [0, -1],
          [1, -1],
        ],
      ),
    ];
    const call = vi.fn(() => Promise.resolve(answers.shift()));
    const lookup = new TrackMapLookup(call);
    const shapes = [line(20), line(30), line(40)];
    const first = await Promise.all(shapes.map((shape) => lookup.get(shape)));
    const again = await Promise.all(shapes.map((shape) => lookup.get(shape)));
    expect(call).toHaveBeenCalledTimes(3);
    expect(first.map((map) => map !== null)).toEqual([false, false, true]);
    expect(again).toEqual(first);
    expect(lookup.get(shapes[2] as [number, number][])).toBe(lookup.get(shapes[2] as [number, number][]));
  });

  it("the same shape for another game is another request", async () => {
    const call = vi.fn(async () => null);
    const lookup = new TrackMapLookup(call);
    await lookup.get(line(20));
    await lookup.get(line(20), "gt7");
    expect(call).toHaveBeenCalledTimes(2);
  });

  it("empties the cache once it holds more than 40 shapes", async () => {
    const call = vi.fn(async () => null);
    const lookup = new TrackMapLookup(call);
    for (let shape = 0; shape < 41; ++shape) await lookup.get(line(10 + shape));
    expect(lookup.size).toBe(41);
    await lookup.get(line(60));
    expect(lookup.size).toBe(1);
    await lookup.get(line(10));
    expect(call).toHaveBeenCalledTimes(43);
    lookup.clear();
    expect(lookup.size).toBe(0);
  });
});

describe("track map shape", () => {
  it.each([
    { answer: null, why: "null" },
    { answer: [], why: "a list" },
    { answer: { left: [[0, 0]] }, why: "no right edge" },
    {
      answer: answerOf(
        [
          [0, 0],
          [1, 0],
        ],
        [[0, 1]],
      ),
      why: "edges of unequal length",
    },
    {
      answer: answerOf(
        [
          [0, 0],
          [1, null],
        ],
        [
          [0, 1],
          [1, 1],
        ],
      ),
      why: "a null coordinate",
    },
    {
      answer: answerOf(
        [[0, 0], [1]],
        [
          [0, 1],
          [1, 1],
        ],
      ),
      why: "a point without z",
    },
    {
      answer: answerOf(
        [[0, 0], "1,0"],
        [
          [0, 1],
          [1, 1],
        ],
      ),
      why: "a point as text",
    },
    { answer: { ...answerOf([], []), marks: {} }, why: "marks that are not a list" },
    { answer: answerOf(Array(50_001).fill([0, 0]), Array(50_001).fill([0, 0])), why: "edges longer than the back end sends" },
  ])("$why is no map", ({ answer }) => {
    expect(readTrackMap(answer)).toBeNull();
  });

  it("keeps the good entries of the other lists and defaults the cell size", () => {
    const map = readTrackMap({
      ...answerOf(
        [
          [0, 0],
          [1, 0],
        ],
        [
          [0, 1],
          [1, 1],
        ],
      ),
      walls: [
        [
          [0, 0],
          [1, "x"],
          [2, 2],
        ],
        "wall",
      ],
      marks: [
        [1, 2, 4],
        [1, 2],
        [Number.NaN, 1, 2],
      ],
      labels: [{ name: "<b>T1</b>", x: 1, z: 2 }, { name: "bad" }],
      boards: [
        { n: 100, x: 1, z: 2, source: "mine" },
        { n: 50, x: 1, z: 2, source: "<script>" },
      ],
      markSize: -1,
    });
    expect(map?.walls).toEqual([
      [
        [0, 0],
        [2, 2],
      ],
    ]);
    expect(map?.marks).toEqual([{ x: 1, z: 2, kind: 4 }]);
    expect(map?.labels).toEqual([{ name: "<b>T1</b>", x: 1, z: 2 }]);
    expect(map?.boards.map((board) => board.source)).toEqual(["mine", "estimated"]);
    expect(map?.markSize).toBe(1.5);
  });
});

describe("kerb flags", () => {
  it("bridges a one-point gap and drops a lone flagged point", () => {
    const flags = computeKerbFlags(loadMap("kerb_gap.json"));
    expect([...flags.left].map((flag, at) => (flag ? at : -1)).filter((at) => at >= 0)).toEqual([5, 6, 7, 8, 9, 10, 11]);
    expect(flags.right.every((flag) => flag === 0)).toBe(true);
  });

  it("flags a point exactly when a kerb cell lies within reach, wherever the coarse grid cuts", () => {
    // Points and kerb marks either side of the coarse cells' edges, at positive and negative
    // coordinates; the flags match a search of every cell in reach.
    const cell = 1.5;
    const xs = [-49.4, -24.1, -23.9, -1.6, -0.1, 0.1, 2.9, 3.1, 21.4, 23.9, 24.1, 26.9, 47.9, 48.1];
    const points = xs.flatMap((x) => xs.map((z) => [x, z] as [number, number]));
    const kerbs = [
      [-24, -24],
      [0, 0],
      [24, 24.2],
      [48, -1.6],
      [-1.6, 48],
    ];
    const map = readTrackMap({ left: points, right: points, marks: kerbs.map(([x, z]) => [x, z, 2]) }) as TrackMap;
    const cellOf = (v: number) => Math.floor(v / cell);
    const raw = Uint8Array.from(points, ([x, z]) =>
      kerbs.some(([kx, kz]) => Math.abs(cellOf(kx as number) - cellOf(x)) <= 2 && Math.abs(cellOf(kz as number) - cellOf(z)) <= 2) ? 1 : 0,
    );
    expect(raw.some((flag) => flag === 1)).toBe(true);
    expect([...computeKerbFlags(map).left]).toEqual([...smoothFlags(raw)]);
  });

  it.each([
    { raw: [0, 1, 1, 0, 1], smoothed: [1, 1, 1, 1, 0], why: "neighbours wrap around the ends" },
    { raw: [1, 1, 0, 1, 1], smoothed: [1, 1, 1, 1, 1], why: "a gap between flags closes" },
    { raw: [0, 0, 1, 0, 0], smoothed: [0, 0, 0, 0, 0], why: "a lone flag goes" },
  ])("smoothing: $why", ({ raw, smoothed }) => {
    expect([...smoothFlags(Uint8Array.from(raw))]).toEqual(smoothed);
  });

  it.each([
    { flags: [1, 1, 0, 0, 1, 1, 1], closed: true, runs: [[4, 5, 6, 0, 1]], why: "a closed run through the ends is one run" },
    {
      flags: [1, 1, 0, 0, 1, 1, 1],
      closed: false,
      runs: [
        [0, 1],
        [4, 5, 6],
      ],
      why: "an open track splits at the ends",
    },
    { flags: [1, 1, 1], closed: true, runs: [[0, 1, 2, 0]], why: "a closed ring of kerb repeats its start" },
    { flags: [1, 1, 1], closed: false, runs: [[0, 1, 2]], why: "an open line of kerb is one run" },
    { flags: [0, 0, 0], closed: true, runs: [], why: "no kerb, no run" },
    { flags: [0, 1, 0, 1, 1], closed: true, runs: [[1], [3, 4]], why: "runs in scanning order" },
  ])("runs: $why", ({ flags, closed, runs }) => {
    expect(kerbRuns(flags, closed)).toEqual(runs);
  });

  it("draws the oval's kerb through the start of the list as one stroke", () => {
    const map = loadMap("oval.json");
    const context = new RecordingContext();
    drawTrackSurface(context as never, map, identity, 2, colors, { makeSurface: recordingSurface([]) });
    const kerbA = context.styled("stroke").filter((call) => call.style?.stroke === colors.kerbA);
    expect(kerbA).toHaveLength(2);
    const runs = kerbRuns(computeKerbFlags(map).left, true).filter((run) => run.length >= 2);
    expect(runs).toHaveLength(1);
    expect(runs[0]).toContain(0);
    expect(runs[0]).toContain(119);
  });
});

describe("surface tiles", () => {
  it("puts a mark into every tile its dot reaches", () => {
    const map = straightMap(2, {
      marks: [
        { x: 127 * 1.5, z: 0.5, kind: 4 },
        { x: 10, z: 10, kind: 2 },
        { x: 10, z: 10, kind: 32 },
      ],
    } as never);
    const plans = planTiles(
      readTrackMap({
        ...map,
        marks: [
          [127 * 1.5, 0.5, 4],
          [10, 10, 2],
          [10, 10, 32],
        ],
      }) as TrackMap,
    );
    expect(plans.map((plan) => `${plan.tx},${plan.tz}`).sort()).toEqual(
      ["-1,-1", "-1,0", "0,-1", "0,0", "1,-1", "1,0"].filter((key) => key.startsWith("0") || key.startsWith("1")).sort(),
    );
    const home = plans.find((plan) => plan.tx === 0 && plan.tz === 0);
    expect(home?.marks).toEqual([{ cx: 127, cz: 0, kind: 4 }]);
    const next = plans.find((plan) => plan.tx === 1 && plan.tz === 0);
    expect(next?.marks).toEqual([{ cx: -1, cz: 0, kind: 4 }]);
  });

  it("builds tiles once per map and colour set", () => {
    const map = loadMap("oval.json");
    const made: RecordingContext[] = [];
    const first = surfaceTiles(map, colors, recordingSurface(made));
    const count = made.length;
    expect(count).toBeGreaterThan(0);
    expect(surfaceTiles(map, colors, recordingSurface(made))).toBe(first);
    expect(surfaceTiles(map, { ...colors, road: "#000" }, recordingSurface(made))).toBe(first);
    expect(made).toHaveLength(count);
    surfaceTiles(map, { ...colors, sand: "#fff" }, recordingSurface(made));
    expect(made).toHaveLength(2 * count);
    // Every tile's pixels hold only the three surface colours, blended over nothing.
    const seen = new Set<string>();
    for (const context of made.slice(count)) {
      const data = (context.styled("putImageData")[0]?.args[0] as { data: Uint8ClampedArray }).data;
      for (let at = 0; at < data.length; at += 4) if (data[at + 3] === 255) seen.add(`${data[at]},${data[at + 1]},${data[at + 2]}`);
    }
    expect(seen).toEqual(new Set(["36,71,45", "255,255,255", "92,70,49"]));
    const named = surfaceTiles(loadMap("oval.json"), { ...colors, grass: "green" }, recordingSurface(made));
    expect(named.length).toBe(count);
    expect(made.at(-1)?.count("fill")).toBeGreaterThan(0);
  });

  it("puts only the box of pixels its dots touched into a tile", () => {
    // One grass mark in cell (10, 20): its dot centred on pixel corner (21, 41) covers 18–23 × 38–43.
    const map = readTrackMap({
      left: [
        [0, 0],
        [1, 0],
      ],
      right: [
        [0, 1],
        [1, 1],
      ],
      marks: [[10 * 1.5 + 0.2, 20 * 1.5 + 0.2, 4]],
    }) as TrackMap;
    const made: RecordingContext[] = [];
    surfaceTiles(map, colors, recordingSurface(made));
    expect(made).toHaveLength(1);
    const put = made[0]?.styled("putImageData")[0]?.args as [{ data: Uint8ClampedArray }, ...number[]];
    expect(put.slice(1)).toEqual([0, 0, 18, 38, 6, 6]);
    const data = put[0].data;
    let outside = 0;
    for (let at = 0; at < data.length; at += 4) {
      const x = (at / 4) % 256;
      const y = Math.floor(at / 4 / 256);
      if ((x < 18 || x >= 24 || y < 38 || y >= 44) && data[at + 3] !== 0) ++outside;
    }
    expect(outside).toBe(0);
    expect(data[(41 * 256 + 21) * 4 + 3]).toBe(255);
  });

  it("starts every tile from transparent pixels", () => {
    // The same cell in two tiles, 128 cells apart: the second tile holds its own dot alone.
    const marks = [
      [10 * 1.5 + 0.2, 20 * 1.5 + 0.2, 4],
      [(128 + 40) * 1.5 + 0.2, 20 * 1.5 + 0.2, 8],
    ];
    const map = readTrackMap({
      left: [
        [0, 0],
        [1, 0],
      ],
      right: [
        [0, 1],
        [1, 1],
      ],
      marks,
    }) as TrackMap;
    const made: RecordingContext[] = [];
    surfaceTiles(map, colors, recordingSurface(made));
    expect(made).toHaveLength(2);
    const data = (made[1]?.styled("putImageData")[0]?.args[0] as { data: Uint8ClampedArray }).data;
    expect(data[(41 * 256 + 21) * 4 + 3]).toBe(0);
    expect(data[(41 * 256 + 81) * 4 + 3]).toBe(255);
  });

  it("draws the tiles under the world-to-pixel transform at 85 %", () => {
    const map = loadMap("oval.json");
    const context = new RecordingContext();
    drawTrackSurface(context as never, map, (x, z) => [2 * x + 10, -2 * z + 20], 2, colors, { makeSurface: recordingSurface([]) });
    expect(context.styled("transform")[0]?.args).toEqual([2, 0, 0, -2, 10, 20]);
    const image = context.styled("drawImage")[0];
    expect(image?.style?.alpha).toBe(0.85);
    expect(image?.args.slice(3)).toEqual([192, 192]);
  });
});

describe("track surface drawing", () => {
  it("at 0.5 px/m a 5,000-point map draws no kerbs, and its boards as dots", () => {
    const count = 5000;
    const map = readTrackMap({
      left: Array.from({ length: count }, (_, i) => [i, 5]),
      right: Array.from({ length: count }, (_, i) => [i, -5]),
      marks: Array.from({ length: count }, (_, i) => [i, 6, 2]),
      boards: [{ n: 100, x: 10, z: 0, source: "confirmed" }],
    }) as TrackMap;
    const context = new RecordingContext();
    drawTrackSurface(context as never, map, identity, 0.5, colors, { makeSurface: recordingSurface([]) });
    expect(context.styled("stroke").some((call) => call.style?.stroke === colors.kerbA)).toBe(false);
    drawBoards(context as never, map.boards, identity, 0.5);
    expect(context.count("fillText")).toBe(0);
    expect(context.styled("arc").at(-1)?.args.slice(2, 3)).toEqual([2.5]);
  });

  it("draws the oval in layers: run-off, tiles, road, edges, kerbs, walls, labels", () => {
    const map = loadMap("oval.json");
    const context = new RecordingContext();
    drawTrackSurface(context as never, map, identity, 2, colors, { labels: true, makeSurface: recordingSurface([]) });
    const order = context.calls
      .filter((call) => call.op === "fill" || call.op === "stroke" || call.op === "drawImage" || call.op === "fillText")
      .map((call) => `${call.op}:${call.op === "stroke" ? call.style?.stroke : call.style?.fill}`);
    const first = (entry: string) => order.indexOf(entry);
    expect(first(`fill:${colors.runoff}`)).toBe(0);
    expect(first(`drawImage:${colors.runoff}`)).toBe(1);
    expect(first(`fill:${colors.road}`)).toBeLessThan(first(`stroke:${colors.edge}`));
    expect(first(`stroke:${colors.edge}`)).toBeLessThan(first(`stroke:${colors.kerbA}`));
    expect(first(`stroke:${colors.kerbB}`)).toBeLessThan(first(`stroke:${colors.wall}`));
    const kerbB = context.styled("stroke").find((call) => call.style?.stroke === colors.kerbB);
    expect(kerbB?.style).toMatchObject({ lineCap: "butt", dash: [3.2, 3.2], lineWidth: 2.4 });
    expect(context.styled("stroke").find((call) => call.style?.stroke === colors.wall)?.style?.lineWidth).toBe(1.2);
    expect(context.styled("fillText").map((call) => call.args[0])).toEqual(["Turn 1", "<b>Hairpin</b>"]);
  });

  it("fills the road in overlapping strips that cover every segment, and skips strips outside the clip", () => {
    const map = readTrackMap({
      left: Array.from({ length: 200 }, (_, i) => [Math.cos((i / 100) * Math.PI) * 500, Math.sin((i / 100) * Math.PI) * 500]),
      right: Array.from({ length: 200 }, (_, i) => [Math.cos((i / 100) * Math.PI) * 490, Math.sin((i / 100) * Math.PI) * 490]),
      closed: true,
    }) as TrackMap;
    const road = (clip?: { x0: number; y0: number; x1: number; y1: number }) => {
      const context = new RecordingContext();
      drawTrackSurface(context as never, map, identity, 1, colors, clip ? { clip } : {});
      const fill = context.calls.findIndex((call) => call.op === "fill" && call.style?.fill === colors.road);
      return context.calls.slice(0, fill).filter((call) => call.op === "moveTo" || call.op === "lineTo");
    };
    const all = road();
    expect(all.filter((call) => call.op === "moveTo")).toHaveLength(4);
    const lefts = new Set(all.map((call) => `${Math.round(call.args[0] as number)},${Math.round(call.args[1] as number)}`));
    for (const p of map.left) expect(lefts.has(`${Math.round(p[0])},${Math.round(p[1])}`)).toBe(true);
    expect(road({ x0: 400, y0: -50, x1: 600, y1: 50 }).filter((call) => call.op === "moveTo")).toHaveLength(2);
  });

  it("falls back to a centre line when a 10 m road would be thinner than the minimum", () => {
    const map = straightMap(5);
    const thin = new RecordingContext();
    drawTrackSurface(thin as never, map, identity, 0.2, colors, { minWidthPx: 3 });
    expect(thin.styled("stroke").map((call) => call.style?.lineWidth)).toEqual([0.6, 3, 0.6]);
    const wide = new RecordingContext();
    drawTrackSurface(wide as never, map, identity, 0.5, colors, { minWidthPx: 3 });
    expect(wide.styled("stroke").map((call) => call.style?.lineWidth)).toEqual([0.6, 0.6]);
  });

  it("draws nothing for an edge of one point, and no marks when asked not to", () => {
    const context = new RecordingContext();
    drawTrackSurface(context as never, straightMap(1), identity, 1, colors);
    expect(context.calls).toHaveLength(0);
    drawTrackSurface(context as never, loadMap("oval.json"), identity, 2, colors, { marks: false });
    expect(context.count("drawImage")).toBe(0);
    expect(context.styled("stroke").some((call) => call.style?.stroke === colors.kerbA)).toBe(false);
  });
});

describe("boards", () => {
  it("draws badges in each source's style from 0.9 px/m", () => {
    const map = loadMap("oval.json");
    const context = new RecordingContext();
    drawBoards(context as never, map.boards, identity, 0.9);
    expect(context.styled("fillText").map((call) => call.args[0])).toEqual(["100", "50", "300ft", "150"]);
    const fills = context.styled("fill").map((call) => call.style?.fill);
    expect(fills).toEqual(["estimated", "confirmed", "community", "mine"].map((source) => kBoardStyles[source as "mine"].fill));
    expect(context.styled("stroke").map((call) => call.style?.dash)).toEqual([[2, 2], [], [], []]);
  });
});

describe("colours and outline", () => {
  it("reads the style variables and falls back per colour", () => {
    const read = (variable: string) => (variable === "--map-road" ? " #101010 " : variable === "--muted" ? "" : "");
    expect(mapColorsFrom(read)).toMatchObject({ road: "#101010", label: "#8a8f98", kerbA: "#d9443b", grass: "#24472d" });
  });

  it("writes one closed quadrilateral per segment, one decimal per coordinate", () => {
    const map = {
      left: [
        [0, 0],
        [1, 0],
        [1, 1],
      ] as const,
      right: [
        [0, 0.25],
        [1, 0.25],
        [1.05, 1],
      ] as const,
    };
    expect(roadOutlinePath({ ...map, closed: false } as never, identity)).toBe("M0.0 0.0L1.0 0.0L1.0 0.3L0.0 0.3ZM1.0 0.0L1.0 1.0L1.1 1.0L1.0 0.3Z");
    expect(roadOutlinePath({ ...map, closed: true } as never, identity).match(/M/g)).toHaveLength(3);
  });
});
