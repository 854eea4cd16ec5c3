// The pure rules of the chart, tyre and race renderers: buffers and thinning, the tower window,
// the pressure target, four-corner conversions and silhouettes, radar levels and car names.
import { describe, expect, it } from "vitest";

import { cornerChannels, cornerDecimals, cornerNumberText, rampInput, rampPosition, surfaceLook, treadOrder } from "../../src/widgets/corners";
import { fitPoints, fractionNear, lineLengths, pointAt, projector, zoomed } from "../../src/widgets/map_fit";
import { modelName, weatherBar } from "../../src/widgets/identity";
import { PressureAverager, pressureVerdict, pressureWindow } from "../../src/widgets/pressure";
import { dangerLevel, HeadingTracker, radarPicture, RadarFade } from "../../src/widgets/radar_rules";
import { DeltaTrace, GraphSeries, PointTrail, SampleRing } from "../../src/widgets/series";
import { carShapeOf } from "../../src/widgets/silhouette";
import { leaderGapText, myGap, rankedCars, readStanding, signedTime, towerName, towerWindow, type CarStanding } from "../../src/widgets/standings";

const car = (fields: Partial<CarStanding>): CarStanding => ({ ...(readStanding({}) as CarStanding), ...fields });
const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, at) => from + at);

describe("tower window", () => {
  it.each([
    { rows: 10, player: 19, cars: 30, focus: "me", pin: false, shown: range(15, 24), why: "the player 20th of 30 sits in positions 16–25" },
    { rows: 10, player: 19, cars: 30, focus: "me", pin: true, shown: [0, null, ...range(17, 24)], why: "the leader and a separator replace the first two" },
    { rows: 10, player: 2, cars: 30, focus: "me", pin: true, shown: range(0, 9), why: "a window from the leader pins nothing" },
    { rows: 10, player: 29, cars: 30, focus: "me", pin: false, shown: range(20, 29), why: "the last car keeps a full window" },
    { rows: 10, player: 19, cars: 30, focus: "top", pin: true, shown: range(0, 9), why: "focus top starts at the leader" },
    { rows: 10, player: -1, cars: 30, focus: "me", pin: true, shown: range(0, 9), why: "without the player the window starts at the leader" },
    { rows: 40, player: 5, cars: 8, focus: "me", pin: true, shown: range(0, 7), why: "all fit" },
    { rows: 0, player: 5, cars: 8, focus: "me", pin: true, shown: [5], why: "at least one row" },
    { rows: 5, player: 0, cars: 0, focus: "me", pin: true, shown: [], why: "no cars" },
  ] as const)("$why", ({ rows, player, cars, focus, pin, shown }) => {
    expect(towerWindow(rows, player, cars, focus, pin)).toEqual(shown);
  });

  it("ranks cars with a position in position order and reads them leniently", () => {
    const cars = rankedCars([{ position: 3, name: "C" }, { position: 0, name: "X" }, null, { position: 1, name: "A", number: 7 }, { position: 2, name: 5 }]);
    expect(cars.map((entry) => [entry.position, entry.name, entry.number])).toEqual([
      [1, "A", "7"],
      [2, "", null],
      [3, "C", null],
    ]);
  });

  it.each([
    { name: "Max Verstappen", style: "last", text: "Verstappen" },
    { name: " Ayrton  Senna da Silva ", style: "full", text: "Ayrton Senna da Silva" },
    { name: "lewis hamilton", style: "code", text: "HAM" },
    { name: "Li", style: "code", text: "LI" },
    { name: "  ", style: "last", text: "—" },
  ] as const)("name $style of '$name'", ({ name, style, text }) => {
    expect(towerName(name, style)).toBe(text);
  });

  it.each([
    { ms: 1234, text: "+1.234" },
    { ms: -59_999, text: "\u221259.999" },
    { ms: 61_250, text: "+61.3" },
    { ms: 0, text: "+0.000" },
  ])("signed time $ms ms", ({ ms, text }) => {
    expect(signedTime(ms)).toBe(text);
  });

  it("names the leader, laps down and missing gaps, and the gap to the player", () => {
    const texts = { leader: "Leader", lapLetter: "L" };
    expect(leaderGapText(car({ position: 1, gapMs: 0 }), texts)).toBe("Leader");
    expect(leaderGapText(car({ position: 5, lapsDown: 2, gapMs: 9000 }), texts)).toBe("+2L");
    expect(leaderGapText(car({ position: 5 }), texts)).toBe("—");
    const me = car({ position: 4, gapMs: 10_000, bestLapMs: 90_000 });
    expect(myGap(car({ gapMs: 7_500 }), me)).toBe(-2_500);
    expect(myGap(car({ gapMs: 70_000, lapsDown: 1, bestLapMs: 91_000 }), me)).toBe(1_000);
    expect(myGap(car({ lapsDown: 1 }), me)).toBeNull();
  });
});

describe("pressure target", () => {
  const accDry = pressureWindow("accDry", { low: 0, high: 0, unit: "psi" });

  it("has the accDry window 179.26–187.54 kPa", () => {
    expect(accDry?.low.toFixed(2)).toBe("179.26");
    expect(accDry?.high.toFixed(2)).toBe("187.54");
  });

  it.each([
    { avg: 185, unit: "psi", text: "OK", tone: "green" },
    { avg: 175, unit: "psi", text: "+1.2 psi", tone: "blue" },
    { avg: 195, unit: "psi", text: "\u22121.7 psi", tone: "red" },
    { avg: 175, unit: "bar", text: "+0.08 bar", tone: "blue" },
    { avg: 175, unit: "kpa", text: "+8 kPa", tone: "blue" },
  ])("$avg kPa in $unit: $text", ({ avg, unit, text, tone }) => {
    expect(pressureVerdict(accDry, avg, true, unit, "measuring…")).toEqual({ text, tone });
  });

  it.each([
    { preset: "custom", low: 27, high: 26, unit: "psi", why: "an empty window" },
    { preset: "custom", low: Number.NaN, high: 26, unit: "psi", why: "a missing bound" },
  ])("no target for $why", ({ preset, low, high, unit }) => {
    expect(pressureWindow(preset, { low, high, unit })).toBeNull();
    expect(pressureVerdict(null, 180, true, "psi", "measuring…")).toEqual({ text: "measuring…", tone: "track" });
  });

  it("converts a custom window from bar and kPa", () => {
    expect(pressureWindow("custom", { low: 1.8, high: 1.9, unit: "bar" })).toEqual({ low: 180, high: 190 });
    expect(pressureWindow("custom", { low: 180, high: 190, unit: "kpa" })).toEqual({ low: 180, high: 190 });
  });

  it("averages while driving, settles after 45 s and resets after 20 s stopped", () => {
    const average = new PressureAverager();
    average.update(1, 20, [180, 181, 0, Number.NaN]);
    expect([...average.averages].slice(0, 2)).toEqual([180, 181]);
    expect(Number.isNaN(average.averages[2])).toBe(true);
    average.update(2, 20, [230, 181, 180, 180]);
    expect(average.averages[0]).toBe(185);
    average.update(3, 20, [185, 185, 185, 185]);
    expect(average.driven).toBe(3);
    for (let t = 0; t < 41; ++t) average.update(1, 20, [185, 185, 185, 185]);
    expect(average.settled).toBe(false);
    average.update(1, 20, [185, 185, 185, 185]);
    expect(average.settled).toBe(true);
    for (let t = 0; t < 19; ++t) average.update(1, 5, [185, 185, 185, 185]);
    expect(average.settled).toBe(true);
    average.update(1, 5, [185, 185, 185, 185]);
    expect(average.settled).toBe(false);
    expect(Number.isNaN(average.averages[0])).toBe(true);
    expect(pressureVerdict(accDry, 185, average.settled, "psi", "measuring…").tone).toBe("track");
  });
});

describe("four corners", () => {
  const ramp = (celsius: number) => rampPosition(rampInput("temperature", "°C", celsius, celsius * 1.8 + 32), 60, 100);

  it.each([
    { celsius: 100, position: 0.9 },
    { celsius: 60, position: 0.1 },
  ])("$celsius °C sits at $position on the ramp in °C and °F display", ({ celsius, position }) => {
    expect(ramp(celsius)).toBeCloseTo(position, 12);
    expect(rampPosition(rampInput("temperature", "°C", celsius, celsius), 60, 100)).toBeCloseTo(position, 12);
  });

  it("puts the absolute converted slip on the ramp", () => {
    expect(rampInput("slip", "ratio", -0.2, -20)).toBe(20);
    expect(rampInput("pressure", "kPa", 180, 26.1)).toBe(26.1);
  });

  it("reads each mode's channel per wheel", () => {
    expect(cornerChannels("temperature", [])).toEqual(["tyres.fl.temperature", "tyres.fr.temperature", "tyres.rl.temperature", "tyres.rr.temperature"]);
    expect(cornerChannels("torque", [])[3]).toBe("extended.torqueVector.rr");
    expect(cornerChannels("custom", ["a", "b"])).toEqual(["a", "b", "", ""]);
  });

  it.each([
    { mode: "pressure", unit: "psi", decimals: 1 },
    { mode: "pressure", unit: "bar", decimals: 2 },
    { mode: "pressure", unit: "kPa", decimals: 0 },
    { mode: "slip", unit: "%", decimals: 1 },
    { mode: "temperature", unit: "°C", decimals: 0 },
  ] as const)("$mode in $unit: $decimals decimals", ({ mode, unit, decimals }) => {
    expect(cornerDecimals(mode, unit, 0)).toBe(decimals);
  });

  it("cuts AMS2 tread temperatures only in whole degrees", () => {
    expect(cornerNumberText(87.9, 0, true)).toBe("87");
    expect(cornerNumberText(87.9, 0, false)).toBe("88");
    // The fault: a slip of −0.02 % showed "-0.0%"; the corners take the values' negative-zero rule.
    expect(cornerNumberText(-0.02, 1, false)).toBe("0.0");
    expect(cornerNumberText(-0.4, 0, true)).toBe("0");
    expect(cornerNumberText(-0.06, 1, false)).toBe("-0.1");
    expect(cornerNumberText(87.96, 1, true)).toBe("88.0");
  });

  it("orders the tread gradient outer to inner on the left, inner to outer on the right", () => {
    expect(treadOrder("fl", "i", "m", "o")).toEqual(["o", "m", "i"]);
    expect(treadOrder("rr", "i", "m", "o")).toEqual(["i", "m", "o"]);
  });

  it("colours the surfaces", () => {
    expect(surfaceLook("SAND")).toEqual({ background: "#c9a54a", text: "#000000" });
    expect(surfaceLook("TARMAC")).toEqual({ background: "$tick", text: "$text" });
    expect(surfaceLook("WATER")).toEqual({ background: "$track", text: "#ffffff" });
  });

  it.each([
    { name: "NASCAR Cup Series Camaro", shape: "stock" },
    { name: "Supercars Mustang", shape: "stock" },
    { name: "Formula Renault 2.0", shape: "formula" },
    { name: "Dallara F317", shape: "formula" },
    { name: "Super Formula SF23", shape: "formula" },
    { name: "FR", shape: "formula" },
    { name: "Red Bull Racing RB19", shape: "formula" },
    { name: "Mercedes W14", shape: "formula" },
    { name: "Ferrari 499P", shape: "prototype" },
    { name: "LMP2", shape: "prototype" },
    { name: "Oreca 07 LMP2", shape: "prototype" },
    { name: "Toyota GR010 Hybrid", shape: "prototype" },
    { name: "Porsche 963", shape: "prototype" },
    { name: "Gr.1", shape: "prototype" },
    { name: "Porsche 911 GT3 R", shape: "gt" },
    { name: "Gr.3", shape: "gt" },
    { name: "Ferrari 488 Challenge Evo", shape: "gt" },
    { name: "Porsche 911 GT3 Cup", shape: "gt" },
    { name: "Hyundai i30 N TCR", shape: "touring" },
    { name: "BMW M4 DTM", shape: "touring" },
    { name: "Gr.B", shape: "touring" },
    { name: "Ferrari", shape: "gt" },
    { name: "Freestyle Feature", shape: "gt" },
    { name: "Mazda MX-5", shape: "gt" },
  ])("$name is $shape", ({ name, shape }) => {
    expect(carShapeOf(undefined, name)).toBe(shape);
  });

  it("takes the class before the car name, skipping blanks", () => {
    expect(carShapeOf("LMP2", "Porsche 911 GT3 R")).toBe("prototype");
    expect(carShapeOf("  ", "Porsche 911 GT3 R")).toBe("gt");
    expect(carShapeOf(undefined, undefined)).toBe("gt");
  });
});

describe("radar", () => {
  const heading = () => {
    const tracker = new HeadingTracker();
    tracker.update(0, -5);
    tracker.update(0, 0);
    return tracker;
  };
  const input = { x: 0, z: 0, heading: heading(), lapFraction: 0.5, trackLength: 4000, range: 25, leftRight: 0 };

  it("sees a car 2 m to the right and 3 m ahead as level 3 right, and ignores one 0.5 m across", () => {
    const picture = radarPicture([car({ position: 2, x: 2, z: 3 }), car({ position: 3, x: -0.5, z: 1 })], input);
    expect(picture.right).toBe(3);
    expect(picture.left).toBe(0);
    expect(picture.cars.map((entry) => entry.level)).toEqual([3, 0]);
  });

  it.each([
    { ahead: 4.5, right: 2, level: 3 },
    { ahead: -9, right: -3, level: 2 },
    { ahead: 13, right: 6.9, level: 1 },
    { ahead: 14, right: 2, level: 0 },
    { ahead: 0, right: 7.5, level: 0 },
    { ahead: 0, right: null, level: 0 },
  ])("level at $ahead m ahead, $right m across: $level", ({ ahead, right, level }) => {
    expect(dangerLevel(ahead, right)).toBe(level);
  });

  it("places cars without a position by lap distance, wrapped into half a lap", () => {
    const picture = radarPicture([car({ position: 2, lapFraction: 0.497 }), car({ position: 3, lapFraction: 0.2 }), car({ position: 4, out: true, lapFraction: 0.5 })], {
      ...input,
      x: Number.NaN,
      z: Number.NaN,
    });
    expect(picture.cars.map((entry) => [Math.round(entry.ahead), entry.right])).toEqual([[-12, null]]);
    const wrap = radarPicture([car({ position: 2, lapFraction: 0.001 })], { ...input, x: Number.NaN, lapFraction: 0.998 });
    expect(Math.round(wrap.cars[0]?.ahead ?? 0)).toBe(12);
  });

  it.each([
    { value: 2, left: 3, right: 0 },
    { value: 3, left: 0, right: 3 },
    { value: 4, left: 3, right: 3 },
    { value: 6, left: 0, right: 3 },
  ])("race.carLeftRight $value raises its sides", ({ value, left, right }) => {
    expect(radarPicture([], { ...input, leftRight: value })).toMatchObject({ left, right });
  });

  it("keeps the heading of moves over 0.8 m and under 50 m", () => {
    const tracker = new HeadingTracker();
    tracker.update(0, 0);
    tracker.update(0.5, 0);
    expect(tracker.known).toBe(false);
    tracker.update(3, 0);
    expect([tracker.hx, tracker.hz]).toEqual([1, 0]);
    tracker.update(3, 100);
    expect([tracker.hx, tracker.hz]).toEqual([1, 0]);
  });

  it("fades in 20 % a tick and out 1.5 s after the last car", () => {
    const fade = new RadarFade();
    expect(fade.step(0, true)).toBeCloseTo(0.2);
    expect(fade.step(16, false)).toBeCloseTo(0.36);
    for (let t = 0; t < 60; ++t) fade.step(32 + t, false);
    expect(fade.opacity).toBe(1);
    fade.step(1600, false);
    expect(fade.opacity).toBeCloseTo(0.8);
  });
});

describe("buffers", () => {
  it("a lap graph thinned when full still spans its first to its last sample", () => {
    const graph = new GraphSeries(1, false, 100);
    for (let at = 0; at < 1000; ++at) graph.push(at, [at * 2]);
    expect(graph.count).toBeLessThanOrEqual(100);
    expect(graph.firstX()).toBe(0);
    expect(graph.lastX()).toBeGreaterThan(990);
    for (let at = 1; at < graph.count; ++at) expect(graph.x[at]).toBeGreaterThan(graph.x[at - 1] as number);
    expect(graph.y[0]?.[graph.count - 1]).toBe(2 * graph.lastX());
  });

  it("a time graph keeps the newest samples in its ring", () => {
    const graph = new GraphSeries(2, true, 4);
    for (let at = 0; at < 6; ++at) graph.push(at, [at, -at]);
    expect(Array.from({ length: graph.count }, (_, i) => graph.x[graph.slot(i)])).toEqual([2, 3, 4, 5]);
    expect(graph.y[1]?.[graph.slot(0)]).toBe(-2);
  });

  it("a sparkline holds seconds × 20 samples, 20 to 600, one every interval", () => {
    expect(new SampleRing(0.5).size).toBe(20);
    expect(new SampleRing(120).size).toBe(600);
    const ring = new SampleRing(10);
    expect(ring.intervalMs).toBe(50);
    expect([ring.offer(0, 1), ring.offer(20, 2), ring.offer(50, 3)]).toEqual([true, false, true]);
    expect([ring.at(0), ring.at(1)]).toEqual([1, 3]);
  });

  it("a trail takes points more than its spacing apart and drops the oldest past its limit", () => {
    const trail = new PointTrail(3, 3, 3);
    for (const p of [
      [0, 0, 1],
      [2, 0, 2],
      [4, 0, 3],
      [8, 0, 4],
      [12, 0, 5],
      [16, 0, 6],
    ])
      trail.offer(p);
    expect(trail.count).toBe(3);
    expect([trail.get(0, 0), trail.get(1, 0), trail.get(2, 2)]).toEqual([8, 12, 6]);
  });

  it("a trail of negative spacing takes every point, the same one again too", () => {
    const trail = new PointTrail(4, 2, -1);
    for (const p of [
      [0, 0],
      [0.2, 0.1],
      [0.2, 0.1],
      [Number.NaN, 0],
      [0.5, 0],
    ])
      trail.offer(p);
    expect(trail.count).toBe(4);
    expect([trail.get(1, 0), trail.get(2, 1), trail.get(3, 0)]).toEqual([0.2, 0.1, 0.5]);
  });
});

describe("identity and weather", () => {
  it.each([
    { name: "2019 Porsche 911 GT3 R", maker: "Porsche", model: "911 GT3 R" },
    { name: "Mercedes-AMG GT3", maker: "mercedes-amg", model: "GT3" },
    { name: "Ferrari_488_GT3", maker: "Ferrari", model: "488_GT3" },
    { name: "Porsche", maker: "Porsche", model: "Porsche" },
    { name: "1999", maker: "", model: "1999" },
    { name: "Audi R8 LMS", maker: "", model: "Audi R8 LMS" },
  ])("'$name' by '$maker' is '$model'", ({ name, maker, model }) => {
    expect(modelName(name, maker)).toBe(model);
  });

  it("colours rain bars from 2 % wide", () => {
    expect(weatherBar(0)).toEqual({ width: 2, colour: "hsl(210 55% 68%)" });
    expect(weatherBar(100)).toEqual({ width: 100, colour: "hsl(190 90% 38%)" });
    expect(weatherBar(Number.NaN).width).toBe(2);
  });
});

describe("delta graph trace", () => {
  it("takes points as the progress grows and restarts on a lap change", () => {
    const trace = new DeltaTrace();
    trace.offer(3, 0.1, 100);
    trace.offer(3, 0.1005, 120);
    trace.offer(3, 0.2, -50);
    trace.offer(3, Number.NaN, 0);
    expect(trace.count).toBe(2);
    trace.offer(4, 0.001, 5);
    expect(trace.count).toBe(1);
    expect([trace.progress[0], trace.delta[0]]).toEqual([0.001, 5]);
  });
});

describe("track map fit", () => {
  const square: [number, number][] = [
    [0, 0],
    [100, 0],
    [100, 50],
    [0, 50],
    [0, 10],
    [0, 5],
  ];

  it("scales the line into the box less its padding, centred, z upwards", () => {
    const fit = fitPoints(square, 220, 120, { orientation: "north", rotation: 0, mirror: false, padding: 10 });
    const project = projector(fit as NonNullable<typeof fit>);
    expect(fit?.scale).toBe(2);
    expect(project(0, 0)).toEqual([10, 110]);
    expect(project(100, 50)).toEqual([210, 10]);
  });

  it("mirrors x, turns the start upwards and finds the widest automatic angle", () => {
    const mirrored = projector(fitPoints(square, 220, 120, { orientation: "north", rotation: 0, mirror: true, padding: 10 }) as never);
    expect(mirrored(0, 0)[0]).toBeCloseTo(210);
    const start = projector(fitPoints(square, 200, 200, { orientation: "startFinish", rotation: 0, mirror: false, padding: 0 }) as never);
    const [x0, y0] = start(0, 0);
    const [x5, y5] = start(0, 5);
    expect(x5).toBeCloseTo(x0);
    expect(y5).toBeLessThan(y0);
    const tall = fitPoints(square, 120, 220, { orientation: "auto", rotation: 0, mirror: false, padding: 10 });
    expect(tall?.scale).toBeCloseTo(2);
  });

  it("zooms around the car and finds points along a closed line", () => {
    const fit = fitPoints(square, 220, 120, { orientation: "north", rotation: 0, mirror: false, padding: 10 }) as NonNullable<ReturnType<typeof fitPoints>>;
    expect(projector(zoomed(fit, 100, 50, 3))(100, 50)).toEqual([110, 60]);
    const ring: [number, number][] = [
      [0, 0],
      [10, 0],
      [10, 10],
      [0, 10],
    ];
    const lengths = lineLengths(ring, true);
    expect(lengths.at(-1)).toBe(40);
    expect(pointAt(ring, lengths, 0.375)).toEqual([10, 5]);
    expect(pointAt(ring, lengths, -0.25)).toEqual([0, 10]);
    expect(fractionNear(ring, lengths, 9, 11)).toBe(0.5);
  });
});
