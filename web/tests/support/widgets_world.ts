// A race world for the renderers in Chromium: a learned oval (the track map fixture's centre
// line) with its real outline, 30 cars with the player 20th beside two of them, a session
// with laps, sectors and a reference trace, and frame values of a car on that oval.
import { readFileSync } from "node:fs";

import { lookupWidget, newNode } from "../../src/dashboard/catalogue";
import type { WidgetNode } from "../../src/dashboard/document/types";
import { defaultDashboard } from "../../src/dashboard/templates";
import { benchDocument, type FrameWorld } from "./frame_timing";
import type { CarStanding } from "../../generated/events";
import { sessionPayload, standingPayload } from "./event_payloads";

const kOvalUrl = new URL("../fixtures/trackmap/oval.json", import.meta.url);
export const oval = JSON.parse(readFileSync(kOvalUrl, "utf8")) as { left: number[][]; right: number[][] };
export const centre = oval.left.map(
  (p, at) => [((p[0] as number) + (oval.right[at]?.[0] as number)) / 2, ((p[1] as number) + (oval.right[at]?.[1] as number)) / 2] as [number, number],
);
const length = centre.reduce(
  (sum, p, at) => sum + Math.hypot(p[0] - (centre[(at + 1) % centre.length] as number[])[0]!, p[1] - (centre[(at + 1) % centre.length] as number[])[1]!),
  0,
);

export function node(type: string, x: number, y: number, width: number, height: number, config: Record<string, unknown> = {}): WidgetNode {
  const entry = lookupWidget(type);
  if (!entry) throw new Error(`no widget ${type}`);
  const made = newNode(entry, x, y, entry.name.en);
  return { ...made, id: `${type}-${x}-${y}`, width, height, config: { ...made.config, ...config } };
}

export function fieldDocument(): string {
  const doc = defaultDashboard("en", "gt7");
  const first = doc.screens[0];
  if (!first) throw new Error("no screens");
  const field = {
    ...first,
    id: "field",
    name: "Field",
    nodes: [
      node("race.tower", 20, 20, 460, 420, { pinLeader: false }),
      node("race.radar", 500, 20, 300, 300),
      node("weather.radar", 500, 340, 300, 200),
      node("car.identity", 20, 460, 460, 120),
      node("map.simple", 820, 20, 540, 420, { realTrack: true, showSectors: true }),
      node("map.simple", 1380, 20, 520, 420, { realTrack: true, zoom: 3 }),
      node("tyres.pressureTarget", 820, 460, 360, 240, { preset: "accDry" }),
      node("delta.graph", 1200, 460, 700, 240),
    ],
  };
  doc.screens.unshift(field);
  return JSON.stringify(doc);
}

export const kPlayer = 10;
const at = (i: number) => centre[((i % centre.length) + centre.length) % centre.length] as [number, number];
const [px, pz] = at(kPlayer);
const [nx, nz] = at(kPlayer + 1);
const hx = (nx - px) / Math.hypot(nx - px, nz - pz);
const hz = (nz - pz) / Math.hypot(nx - px, nz - pz);
export const beside = (ahead: number, right: number) => [px + ahead * hx + right * hz, pz + ahead * hz - right * hx];

export function standings(): CarStanding[] {
  return Array.from({ length: 30 }, (_, index) => {
    const position = index + 1;
    const near = position === 19 ? beside(3, 2) : position === 21 ? beside(-6, -3) : null;
    return standingPayload({
      position,
      player: index === 19,
      number: String(position * 3),
      name: `Driver <b>${position}</b> Example`,
      gapMs: index * 1_850,
      lapsDown: position > 28 ? 1 : 0,
      lastLapMs: 101_000 + index * 90,
      bestLapMs: 100_500 + index * 80,
      out: position === 30,
      inPit: position === 27,
      lapFraction: (kPlayer / centre.length + (20 - position) * 0.01 + 1) % 1,
      x: near?.[0] ?? null,
      z: near?.[1] ?? null,
    });
  });
}

export const session = sessionPayload({
  sessionId: "s-1",
  laps: [1, 2, 3].map((number) => ({ number, timeMs: 100_000 + number * 300, valid: number !== 2, estimated: false, fuelUsed: 2.4 + number * 0.1, maxSpeed: 70 })),
  sectors: { boundaries: [0.33, 0.66], last: [31_000, 35_500, null], best: [30_800, 35_000, 34_000], reference: [30_900, 35_100, 34_100], currentIndex: 2 },
  track: { id: "oval-1", name: "Fixture Oval", points: centre, sectors: [0.33, 0.66], lengthM: length, learning: false },
  referenceTrace: centre.map(([x, z], i) => ({ x, z, speed: 40 + (i % 30), throttle: (i * 7) % 255, brake: i % 20 < 4 ? 200 : 0, gear: 3 + (i % 4), t: 0 })),
});

export const trackMapAnswer = () => JSON.parse(readFileSync(kOvalUrl, "utf8")) as unknown;

export const raceValues: Record<string, number> = {
  "motion.position.x": px,
  "motion.position.z": pz,
  "vehicle.speed": 50,
  "timing.lapCount": 3,
  "timing.lapProgress": kPlayer / centre.length,
  "delta.live": -240,
  "race.carCount": 30,
  "race.position": 20,
  "weather.rain": 35,
  "weather.rainIn10": 60,
  "weather.rainIn30": 90,
  "weather.trackWetness": 20,
  "tyres.fl.pressure": 184,
  "tyres.fr.pressure": 176,
  "tyres.rl.pressure": 190,
  "tyres.rr.pressure": 182,
  "motion.gLateral": 1.2,
  "motion.gLongitudinal": -0.4,
};

export const startValues: Record<string, number> = { "motion.position.x": beside(-2, 0)[0] as number, "motion.position.z": beside(-2, 0)[1] as number };

const kValueTypes = [
  "speed.number",
  "rpm.number",
  "timing.lastLap",
  "timing.currentLap",
  "delta.number",
  "delta.bar",
  "gear.large",
  "rpm.bar",
  "timing.lapCounter",
  "race.position",
  "fuel.liters",
  "fuel.lapsRemaining",
];

// A screen of `count` widgets in an 8 × 5 grid: the named heavy ones first, value widgets after.
export function gridDocument(heavy: readonly [string, Record<string, unknown>][], count = 40): string {
  const columns = 8;
  const width = 1920 / columns;
  const height = 1080 / 5;
  const nodes = Array.from({ length: count }, (_, at) => {
    const [type, config] = heavy[at] ?? [kValueTypes[(at - heavy.length) % kValueTypes.length] as string, {}];
    return { ...node(type, (at % columns) * width, Math.floor(at / columns) * height, width - 8, height - 8, config), zIndex: at, id: `bench-${at}` };
  });
  return benchDocument(nodes);
}

// The race world of the frame measurements: the car drives round the oval.
export function frameWorld(): FrameWorld {
  return {
    answers: { track_map: trackMapAnswer() },
    events: [
      { t: "session", d: session },
      { t: "standings", d: standings() },
    ],
    values: raceValues,
    path: centre,
  };
}

const realMap: [string, Record<string, unknown>] = ["map.simple", { realTrack: true }];

// The benchmark's mix: four time graphs, two real track maps, G-G, four corners, the tower,
// the radar and the lap table among value widgets.
export const benchMix: [string, Record<string, unknown>][] = [
  ["chart.speed", {}],
  ["chart.rpm", {}],
  ["chart.pedals", {}],
  ["chart.gforce", {}],
  realMap,
  ["map.simple", { realTrack: true, zoom: 3 }],
  ["motion.gg", {}],
  ["tyres.diagram", {}],
  ["race.tower", {}],
  ["race.radar", {}],
  ["timing.lapTable", {}],
];

// The outside check's screen: two real track maps, the tower, G-G, four time graphs and 32
// value widgets.
export const checkMix: [string, Record<string, unknown>][] = [
  realMap,
  ["map.simple", { realTrack: true, zoom: 3 }],
  ["race.tower", {}],
  ["motion.gg", {}],
  ["chart.speed", {}],
  ["chart.rpm", {}],
  ["chart.pedals", {}],
  ["chart.gforce", {}],
];
