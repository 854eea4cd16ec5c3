// The lap study's pure parts: prepared laps, interpolation, corners, playback, board
// references, the workbench reader and the chart, g-g and map arithmetic.
import { describe, expect, it } from "vitest";

import { type BenchPanel, benchPanels, freshId, gridToBench, minSize, newPanel, readBench } from "../../src/study/bench";
import { addPanel, arrowStep, BenchHistory, duplicatePanel, movePanel, resizePanel, snapGrid, swapLayer } from "../../src/study/bench_edit";
import { boardReference, projectBoards } from "../../src/study/boards";
import { followWindow, gridStep, minWindow, niceStep, normalizeWindow, panWindow, zoomWindow } from "../../src/study/chart_window";
import { cornerDelta, cornerMarks, cornerRanges } from "../../src/study/corners";
import { ggScale } from "../../src/study/gg";
import { fractionAtTime, posAtFraction, timeAtFraction, valueAt } from "../../src/study/interpolate";
import { lapPoints, nearestSample, projectPath, rotatedPath } from "../../src/study/lap_path";
import { fitRotation, kFittedView, project, zoomAround } from "../../src/study/map_view";
import { studyNames, studyRows } from "../../src/study/picks";
import { playHead, playLength } from "../../src/study/play_head";
import { advance, cornerJump, playLabel, step, toggle } from "../../src/study/playback";
import { kBrakePhase, kCoast, kThrottlePhase, kUnknownPhase, prepareLap, type PreparedLap } from "../../src/study/prepare";
import { readoutText } from "../../src/study/readout";
import { defaultTrackLayout } from "../../src/settings/defaults";

// A straight lap of `len` metres at constant speed over `ms`, `n` samples.
function straightTrace(len: number, ms: number, n: number, extra: Record<string, (i: number, d: number) => unknown> = {}) {
  const t: number[] = [];
  const channels: Record<string, unknown[]> = { "lap.distance": [], "motion.position.x": [], "motion.position.z": [] };
  for (const key of Object.keys(extra)) channels[key] = [];
  for (let i = 0; i < n; i++) {
    const d = (len * i) / (n - 1);
    t.push((ms * i) / (n - 1));
    channels["lap.distance"]?.push(d);
    channels["motion.position.x"]?.push(d);
    channels["motion.position.z"]?.push(0);
    for (const [key, make] of Object.entries(extra)) channels[key]?.push(make(i, d));
  }
  return { t, channels };
}

function lap(len: number, ms: number, n = 301, extra = {}): PreparedLap {
  const prepared = prepareLap(straightTrace(len, ms, n, extra), ms);
  if (!prepared) throw new Error("no lap");
  return prepared;
}

describe("prepareLap", () => {
  it.each([
    { trace: null, why: "no answer" },
    { trace: { t: [0], channels: { "lap.distance": [0] } }, why: "one sample" },
    { trace: { t: [0, 1, 2], channels: { "lap.distance": [0, null, "2"] } }, why: "one sample with a distance" },
    { trace: { t: [0, 1], channels: {} }, why: "no distance channel" },
    { trace: { t: "0,1", channels: { "lap.distance": [0, 1] } }, why: "times not a list" },
  ])("cannot show $why", ({ trace }) => {
    expect(prepareLap(trace, 1000)).toBeNull();
  });

  it("stretches 89,900 ms of samples onto the official 90,000", () => {
    const prepared = prepareLap({ t: [0, 44_950, 89_900], channels: { "lap.distance": [0, 10, 20] } }, 90_000);
    expect(prepared?.scale).toBeCloseTo(90_000 / 89_900, 12);
    expect(prepared?.t[2]).toBeCloseTo(90_000, 9);
    expect(prepared?.timeMs).toBe(90_000);
  });

  it("keeps time unscaled without an official time and reads the last sample as the lap time", () => {
    const prepared = prepareLap({ t: [0, 500, 1000], channels: { "lap.distance": [0, 1, 2] } }, 0);
    expect(prepared?.scale).toBe(1);
    expect(prepared?.timeMs).toBe(1000);
  });

  it("takes the running maximum of a falling distance", () => {
    const prepared = prepareLap({ t: [0, 1, 2, 3], channels: { "lap.distance": [0, 5, 3, 6] } }, 3);
    expect([...(prepared?.d ?? [])]).toEqual([0, 5, 5, 6]);
    expect(prepared?.len).toBe(6);
  });

  it("reads texts as NaN and pads a channel shorter than the times (peer answers)", () => {
    const prepared = prepareLap({ t: [0, 1, 2, 3], channels: { "lap.distance": [0, 1, 2, 3], "vehicle.speed": ["100", 90], "inputs.brake": [50, "x"], "inputs.throttle": [] } }, 3);
    expect(prepared).not.toBeNull();
    expect([...(prepared?.speed ?? [])].map((v) => (Number.isNaN(v) ? "NaN" : v))).toEqual(["NaN", 90, "NaN", "NaN"]);
    expect(prepared?.throttle).toBeNull();
    expect([...(prepared?.phase ?? [])]).toEqual([kBrakePhase, kUnknownPhase, kUnknownPhase, kUnknownPhase]);
  });

  it("drops positions unless both exist, and fills a missing speed with NaN", () => {
    const prepared = prepareLap({ t: [0, 1], channels: { "lap.distance": [0, 1], "motion.position.x": [1, 2] } }, 1);
    expect(prepared?.x).toBeNull();
    expect(prepared?.z).toBeNull();
    expect(prepared?.speed.length).toBe(2);
    expect(Number.isNaN(prepared?.speed[0] as number)).toBe(true);
  });

  it.each([
    { throttle: null, brake: null, phase: kUnknownPhase },
    { throttle: 0, brake: 3, phase: kBrakePhase },
    { throttle: 100, brake: 3, phase: kBrakePhase },
    { throttle: 5, brake: 2.9, phase: kThrottlePhase },
    { throttle: 4.9, brake: null, phase: kCoast },
  ])("phase of throttle $throttle and brake $brake is $phase", ({ throttle, brake, phase }) => {
    const prepared = prepareLap({ t: [0, 1], channels: { "lap.distance": [0, 1], "inputs.throttle": [throttle, 0], "inputs.brake": [brake, 0] } }, 1);
    expect(prepared?.phase[0]).toBe(phase);
  });
});

describe("interpolation", () => {
  const a = lap(1000, 10_000, 11);

  it("maps fractions and times both ways", () => {
    expect(timeAtFraction(a, 0.25)).toBeCloseTo(2_500, 6);
    expect(fractionAtTime(a, 7_500)).toBeCloseTo(0.75, 9);
    expect(timeAtFraction(a, 2)).toBeCloseTo(10_000, 6);
    expect(fractionAtTime(a, -5)).toBe(0);
  });

  it("uses the finite neighbour and NaN when neither is finite", () => {
    const values = [1, Number.NaN, Number.NaN, 4];
    expect(valueAt(values, { i: 0, k: 0.5 })).toBe(1);
    expect(valueAt(values, { i: 2, k: 0.5 })).toBe(4);
    expect(Number.isNaN(valueAt(values, { i: 1, k: 0.5 }))).toBe(true);
    expect(posAtFraction(a, Number.NaN)).toEqual({ i: 0, k: 0 });
  });
});

describe("play head", () => {
  const a = lap(1000, 10_000);
  const b = lap(1000, 8_000);

  it("in distance sync shares fa while the gap reads time", () => {
    const head = playHead(a, b, 5_000, "distance");
    expect(head.fb).toBe(head.fa);
    expect(head.fa).toBeCloseTo(0.5, 9);
    expect(head.gap).toBeCloseTo(1_000, 6);
    expect(head.tB).toBeCloseTo(4_000, 6);
    expect(playLength(a, b, "distance")).toBe(10_000);
  });

  it("in time sync runs both laps on one clock", () => {
    const head = playHead(a, b, 4_000, "time");
    expect(head.fa).toBeCloseTo(0.4, 9);
    expect(head.fb).toBeCloseTo(0.5, 9);
    expect(head.tB).toBe(4_000);
    expect(head.posA?.[0]).toBeCloseTo(400, 3);
    expect(playLength(a, b, "time")).toBe(10_000);
  });
});

describe("corners", () => {
  it("gives the ranges of zones at 100, 300 and 2,000 m on a 3,000 m lap", () => {
    const ranges = cornerRanges(
      [
        { zone: 3, startM: 2000 },
        { zone: 1, startM: 100 },
        { zone: 2, startM: 300 },
      ],
      3000,
    ).map((c) => [Math.round(c.from * 3000), Math.round(c.to * 3000)]);
    expect(ranges).toEqual([
      [20, 260],
      [220, 750],
      [1920, 2450],
    ]);
  });

  it("keeps at least 120 m for a zone 10 m before the next, overlapping it", () => {
    const [first] = cornerRanges(
      [
        { zone: 1, startM: 500 },
        { zone: 2, startM: 510 },
      ],
      3000,
    );
    expect(((first?.to ?? 0) - (first?.from ?? 0)) * 3000).toBeCloseTo(120, 6);
  });

  it("drops zones outside the lap and without a finite start", () => {
    expect(
      cornerRanges(
        [
          { zone: 1, startM: -1 },
          { zone: 2, startM: 3000 },
          { zone: 3, startM: Number.NaN },
        ],
        3000,
      ),
    ).toEqual([]);
  });

  it("marks brake, apex and throttle, and a delta positive when A lost time", () => {
    // Brake from 300 m to 400 m, slowest at 420 m, throttle from 440 m.
    const a = lap(1000, 10_000, 1001, {
      "inputs.brake": (_i: number, d: number) => (d >= 300 && d < 400 ? 80 : 0),
      "inputs.throttle": (_i: number, d: number) => (d >= 440 ? 100 : 0),
      "vehicle.speed": (_i: number, d: number) => 100 + Math.abs(d - 420),
    });
    const [corner] = cornerRanges([{ zone: 1, startM: 300 }], a.len);
    const marks = cornerMarks(a, corner as NonNullable<typeof corner>);
    expect((marks.brake ?? 0) * 1000).toBeCloseTo(300, 6);
    expect((marks.apex ?? 0) * 1000).toBeCloseTo(420, 6);
    expect(marks.minSpeed).toBe(100);
    expect((marks.throttle ?? 0) * 1000).toBeCloseTo(440, 6);
    const b = lap(1000, 9_000, 1001);
    expect(cornerDelta(a, b, corner as NonNullable<typeof corner>)).toBeGreaterThan(0);
  });
});

describe("playback", () => {
  const a = lap(1000, 10_000);
  const corners = cornerRanges(
    [
      { zone: 1, startM: 200 },
      { zone: 2, startM: 600 },
    ],
    1000,
  );

  it("advances at most 100 ms a frame times the rate and stops at the end", () => {
    expect(advance({ position: 0, playing: true }, 5_000, 1, 10_000)).toEqual({ position: 100, playing: true });
    expect(advance({ position: 0, playing: true }, 16, 2, 10_000)).toEqual({ position: 32, playing: true });
    expect(advance({ position: 9_990, playing: true }, 50, 1, 10_000)).toEqual({ position: 10_000, playing: false });
  });

  it("step at the end stays; play at the end restarts", () => {
    expect(step({ position: 10_000, playing: true }, 1, false, 10_000)).toEqual({ position: 10_000, playing: false });
    expect(step({ position: 100, playing: false }, -1, true, 10_000)).toEqual({ position: 0, playing: false });
    expect(toggle({ position: 9_999.5, playing: false }, 10_000)).toEqual({ position: 0, playing: true });
    expect(toggle({ position: 3_000, playing: true }, 10_000)).toEqual({ position: 3_000, playing: false });
  });

  it("jumps to corners beyond 0.002 of the head", () => {
    const first = corners[0]?.from ?? 0;
    expect(cornerJump(a, corners, first - 0.0019, 1, 10_000)).toBeCloseTo(timeAtFraction(a, corners[1]?.from ?? 0), 6);
    expect(cornerJump(a, corners, first - 0.0021, 1, 10_000)).toBeCloseTo(timeAtFraction(a, first), 6);
    expect(cornerJump(a, corners, 0.9, 1, 10_000)).toBe(10_000);
    expect(cornerJump(a, corners, first + 0.0019, -1, 10_000)).toBe(0);
    expect(cornerJump(a, corners, first + 0.0021, -1, 10_000)).toBeCloseTo(timeAtFraction(a, first), 6);
  });

  it("labels elapsed over total", () => {
    expect(playLabel(12_000, 10_000)).toBe("0:10.000 / 0:10.000");
  });
});

describe("board reference", () => {
  const a = lap(1000, 10_000, 1001);
  const board = (n: number, x: number, feet = false) => ({ n, feet, x, z: 0, source: "estimated" as const });

  it.each([
    { at: 296, brake: 300, key: "boards.at", values: { n: "100" }, why: "4 m away" },
    { at: 350, brake: 300, key: "boards.before", values: { n: "100", m: "50" }, why: "board beyond the brake point" },
    { at: 250, brake: 300, key: "boards.after", values: { n: "100", m: "50" }, why: "board behind the brake point" },
    { at: 99, brake: 300, key: null, values: null, why: "201 m away" },
  ])("$why", ({ at, brake, key, values }) => {
    const ref = boardReference(projectBoards(a, [board(100, at)]), brake, 280, 700);
    expect(ref?.key ?? null).toBe(key);
    expect(ref?.values ?? null).toEqual(values);
  });

  it("writes feet and ignores boards off the lap or outside the corner's reach", () => {
    const boards = projectBoards(a, [board(150, 310, true), { ...board(50, 305), z: 41 }, board(200, 20)]);
    expect(boards.map((b) => b.board.n)).toEqual([200, 150]);
    expect(boardReference(boards, 300, 300, 700)?.values).toEqual({ n: "150 ft", m: "10" });
  });
});

describe("workbench", () => {
  it("keeps the first 40 of 45 entries with unique ids", () => {
    const panels = readBench(Array.from({ length: 45 }, () => ({ id: "p", type: "gg" })));
    expect(panels?.length).toBe(40);
    expect(new Set(panels?.map((p) => p.id)).size).toBe(40);
    expect(panels?.[1]?.id).toBe("p+");
  });

  it("falls back to the grid layout when every type is unknown or the value is no list", () => {
    const fromGrid = gridToBench(defaultTrackLayout());
    expect(benchPanels([{ type: "radar" }, { type: 3 }], undefined)).toEqual(fromGrid);
    expect(benchPanels({ 0: { type: "map" } }, undefined)).toEqual(fromGrid);
  });

  it("defaults missing sizes and options, then clamps onto the canvas", () => {
    const [map, chart] =
      readBench([
        { id: "m", type: "map", x: 5000, y: -3, w: "wide", lines: "wavy" },
        { id: "x".repeat(60), type: "chart", x: 10.4, y: 7000, w: 10, h: 99_999, channel: "rpm" },
      ]) ?? [];
    expect(map).toEqual({ id: "m", type: "map", x: 610, y: 0, w: 590, h: 470, laps: "both", lines: "styles" });
    expect(chart).toMatchObject({ id: "x".repeat(40), x: 10, w: minSize("chart").w, h: 6000, y: 0, channel: "rpm", strips: true });
  });

  it("converts the default grid layout to pixels", () => {
    expect(gridToBench(defaultTrackLayout()).map(({ id, x, y, w, h }) => [id, x, y, w, h])).toEqual([
      ["laps", 0, 0, 293, 290],
      ["chart", 303, 0, 897, 290],
      ["mini", 0, 300, 293, 230],
      ["map", 303, 300, 897, 530],
      ["gg", 0, 540, 293, 290],
    ]);
  });

  it("names a new panel after the first free number", () => {
    expect(freshId("map", [{ id: "map" }, { id: "map2" }, { id: "map4" }])).toBe("map3");
  });
});

describe("chart window", () => {
  it("keeps the minimum between 0.002 and 0.5", () => {
    expect(minWindow(4000)).toBeCloseTo(0.01, 12);
    expect(minWindow(50)).toBe(0.5);
    expect(minWindow(100_000)).toBe(0.002);
  });

  it("normalises, zooms about an anchor and pans by a share of the width", () => {
    const normal = normalizeWindow({ from: 0.9, to: 1.2 }, 0.01);
    expect(normal.from).toBeCloseTo(0.7, 12);
    expect(normal.to).toBe(1);
    const zoomed = zoomWindow({ from: 0, to: 1 }, 2, 0.25, 0.01);
    expect(zoomed.from).toBeCloseTo(0.125, 12);
    expect(zoomed.to).toBeCloseTo(0.625, 12);
    const panned = panWindow({ from: 0.2, to: 0.4 }, 0.5, 0.01);
    expect(panned.from).toBeCloseTo(0.3, 12);
    expect(zoomWindow({ from: 0.4, to: 0.5 }, 1_000, 0.45, 0.01).to - zoomWindow({ from: 0.4, to: 0.5 }, 1_000, 0.45, 0.01).from).toBeCloseTo(0.01, 12);
    expect(followWindow({ from: 0.2, to: 0.4 }, 0.9, 0.01).to).toBe(1);
    expect(followWindow({ from: 0.2, to: 0.4 }, 0.3, 0.01)).toEqual({ from: 0.2, to: 0.4 });
  });

  it.each([
    [0.7, 1],
    [1, 1],
    [1.5, 2],
    [2.2, 2.5],
    [3, 5],
    [7, 10],
    [260, 500],
    [0.024, 0.025],
  ])("nice step of %f is %f", (rough, nice) => {
    expect(niceStep(rough)).toBeCloseTo(nice, 12);
  });

  it("grids 3,000 m over a plot 880 pixels wide in 500 m steps", () => {
    expect(gridStep(3000, 880)).toBe(500);
  });
});

describe("g-g scale and map view", () => {
  it("rounds the largest plausible g up to half a G, at least 1", () => {
    const with_g = (g: number[]) => lap(100, 1000, 3, { "motion.gLateral": (i: number) => g[i], "motion.gLongitudinal": () => 0.2 });
    expect(ggScale([with_g([0.3, 0.2, 0.1])])).toBe(1);
    expect(ggScale([with_g([1.2, -2.6, 0])])).toBe(3);
    expect(ggScale([with_g([7, 1.4, 0])])).toBe(1.5);
  });

  // A thin 1,000 m bar fits a square canvas best on its diagonal.
  it("fits a long track in its best rotation and wheel-zooms back to the fitted view", () => {
    const points: [number, number][] = [
      [0, 0],
      [0, 1000],
      [10, 1000],
      [10, 0],
    ];
    const fit = fitRotation(points, 1000, 1000, 24);
    expect(fit).not.toBeNull();
    if (!fit) return;
    expect(Math.round((fit.angle * 180) / Math.PI)).toBe(45);
    const zoomed = zoomAround(fit, kFittedView, 1000, 1000, 1.5, 100, 100);
    expect(zoomed.zoom).toBeCloseTo(1.5, 12);
    expect(zoomed.c).not.toBeNull();
    expect(zoomAround(fit, zoomed, 1000, 1000, 1.0005 / 1.5, 100, 100)).toEqual({ ...zoomed, zoom: 1, c: null });
  });
});

describe("lap names and rows", () => {
  const pick = (sessionId: string, lap: number) => ({ sessionId, lapId: null, lap, timeMs: 90_000 });
  const rows = [{ id: "own", driver: null, carName: "R34", trackName: "Unknown Track" }, { id: "friend", driver: "Guest 2", carName: 7, trackName: null }, "not a row"];
  const lapText = (n: number) => `Lap ${n}`;

  it("reads only the picks' rows, keeping texts and nothing else of a friend's row", () => {
    expect(studyRows(rows, pick("own", 1), pick("friend", 2))).toEqual([
      { id: "own", driver: null, carName: "R34", trackName: "Unknown Track" },
      { id: "friend", driver: "Guest 2", carName: "", trackName: "" },
    ]);
    expect(studyRows({ items: rows }, pick("own", 1), null)).toEqual([null, null]);
    expect(studyRows(rows, pick("gone", 1), null)).toEqual([null, null]);
  });

  it.each([
    { a: pick("own", 3), b: null, want: ["You · Lap 3", ""], why: "one lap: the row name and the lap" },
    { a: pick("own", 7), b: pick("own", 9), want: ["You · Lap 7", "You · Lap 9"], why: "two own laps share a name, so each adds its lap" },
    { a: pick("own", 7), b: pick("friend", 2), want: ["You", "Guest 2"], why: "different drivers are their names alone" },
    { a: pick("gone", 1), b: null, want: ["You · Lap 1"], why: "a missing row reads as one's own" },
  ])("names $why", ({ a, b, want }) => {
    const names = studyNames(a, b, studyRows(rows, a, b), "You", lapText);
    expect(names.slice(0, want.length)).toEqual(want);
  });
});

describe("map paths and read-outs", () => {
  it("projects the cached rotated path exactly as a point is projected, with NaN where a sample has no position", () => {
    const prepared = lap(500, 20_000, 11, {});
    const xs = prepared.x as Float32Array;
    xs[3] = Number.NaN;
    const fit = fitRotation(lapPoints(prepared), 400, 300, 24);
    if (!fit) throw new Error("no fit");
    const view = { zoom: 3, c: [fit.cx + 20, fit.cy - 5] as const, follow: false };
    const path = rotatedPath(prepared, fit.angle);
    expect(rotatedPath(prepared, fit.angle)).toBe(path);
    const pixels = projectPath(path as Float64Array, fit, view, 400, 300);
    for (const i of [0, 5, 10]) {
      const [px, py] = project(fit, view, 400, 300, [xs[i] as number, (prepared.z as Float32Array)[i] as number]);
      expect(pixels[2 * i]).toBeCloseTo(px, 9);
      expect(pixels[2 * i + 1]).toBeCloseTo(py, 9);
    }
    expect(Number.isNaN(pixels[6])).toBe(true);
    expect(nearestSample(pixels, pixels[10] as number, (pixels[11] as number) + 5, 22)).toBe(5);
    expect(nearestSample(pixels, -1_000, -1_000, 22)).toBe(-1);
    expect(rotatedPath(lap(100, 1000, 3, {}), 0)).not.toBeNull();
  });

  it.each([
    {
      id: "vehicle.speed",
      value: 66.1,
      units: { speed: "kmh", temperature: "c", pressure: "psi" },
      want: "238 km/h",
      why: "the trace's m/s in km/h (the strip read them as km/h)",
    },
    { id: "vehicle.speed", value: 66.1, units: { speed: "mph", temperature: "c", pressure: "psi" }, want: "148 mph", why: "and in mph" },
    { id: "inputs.steering", value: -0.256, units: { speed: "kmh", temperature: "c", pressure: "psi" }, want: "-0.26", why: "steering with two decimals" },
    { id: "engine.rpm", value: 7633.7, units: { speed: "kmh", temperature: "c", pressure: "psi" }, want: "7634 rpm", why: "no decimals otherwise" },
    { id: "vehicle.speed", value: Number.NaN, units: { speed: "kmh", temperature: "c", pressure: "psi" }, want: "—", why: "a missing value" },
  ])("reads $why", ({ id, value, units, want }) => {
    expect(readoutText(id, value, units)).toBe(want);
  });
});

describe("workbench editor steps", () => {
  const panel = (id: string, x: number, y: number, w = 300, h = 300) => ({ ...newPanel("gg", id, x, y), w, h });
  const options = { scale: 1, grid: 0, shift: false, alt: false, moved: false };

  it.each([
    { dx: 2, dy: 1, grid: 0, want: null, why: "under 3 pixels is no move yet" },
    { dx: 97, dy: 4, grid: 0, want: { x: 100, y: 0 }, why: "within 6 pixels the left edge aligns with the other panel's right edge and the top with the canvas" },
    { dx: 150, dy: 150, grid: 8, want: { x: 152, y: 150 }, why: "the grid of editor.gridSize while snapping, then the guide (bottom 302 onto the other's 300)" },
    { dx: -500, dy: 9_000, grid: 0, want: { x: 0, y: 5_700 }, why: "kept on the canvas" },
  ])("moves: $why", ({ dx, dy, grid, want }) => {
    const panels = [panel("left", 0, 0, 100, 300), panel("gg2", 0, 400)];
    const start = panels[1] as BenchPanel;
    const step = movePanel(panels, "gg2", { ...start, y: 0, x: 0 }, dx, dy, { ...options, grid });
    if (!want) return expect(step.moved).toBe(false);
    const moved = step.panels.find((p) => p.id === "gg2");
    expect({ x: moved?.x, y: moved?.y }).toEqual(want);
  });

  it("resizes by a handle never below the type's minimum and keeps the opposite edge", () => {
    const start = panel("gg2", 400, 400);
    const min = minSize("gg");
    const shrunk = resizePanel([start], start, "nw", 1_000, 1_000, 0, false)[0] as BenchPanel;
    expect({ w: shrunk.w, h: shrunk.h }).toEqual({ w: min.w, h: min.h });
    expect(shrunk.x + shrunk.w).toBe(700);
    expect(shrunk.y + shrunk.h).toBe(700);
    const grown = resizePanel([start], start, "se", 5_000, 37, 8, false)[0] as BenchPanel;
    expect({ x: grown.x, w: grown.w, h: grown.h }).toEqual({ x: 400, w: 800, h: 336 });
  });

  it("swaps layers with the neighbour, duplicates 20 pixels off with a new id and steps by arrows", () => {
    const panels = [panel("a", 0, 0), panel("b", 0, 0), panel("c", 0, 0)];
    expect(swapLayer(panels, "a", 1).map((p) => p.id)).toEqual(["b", "a", "c"]);
    expect(swapLayer(panels, "c", 1).map((p) => p.id)).toEqual(["a", "b", "c"]);
    expect(swapLayer(panels, "a", -1).map((p) => p.id)).toEqual(["a", "b", "c"]);
    const copy = duplicatePanel(panels, "b");
    expect(copy?.id).toBe("gg2");
    expect(copy?.panels.at(-1)).toMatchObject({ x: 20, y: 20, type: "gg" });
    expect([arrowStep(false, 8), arrowStep(true, 8), arrowStep(true, 0)]).toEqual([1, 16, 10]);
    expect(snapGrid({ snap: false, gridSize: 8 })).toBe(0);
  });

  it("keeps the previous 50 layouts and clears redo on a new change", () => {
    const history = new BenchHistory();
    const layout = (n: number) => [panel(`p${n}`, 0, 0)];
    for (let n = 0; n < 60; n++) history.record(layout(n));
    expect(history.depth).toBe(50);
    let current = layout(60);
    for (let n = 59; n >= 10; n--) {
      const previous = history.undo(current);
      expect(previous?.[0]?.id).toBe(`p${n}`);
      current = previous as BenchPanel[];
    }
    expect(history.undo(current)).toBeNull();
    expect(history.redo(current)?.[0]?.id).toBe("p11");
    history.record(current);
    expect(history.redo(current)).toBeNull();
  });

  it("adds a kind at x 0 ten pixels below the lowest panel with the first free number", () => {
    const added = addPanel([panel("gg", 0, 0, 300, 300)], "gg");
    expect(added.id).toBe("gg2");
    expect(added.panels.at(-1)).toMatchObject({ x: 0, y: 310, w: 290, h: 290 });
  });
});
