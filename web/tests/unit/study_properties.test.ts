// Property tests of the lap study on traces and workbenches from anywhere: `lap_trace` answers
// come from imported files and, while following, from the driver's app over the peer link
// (nulls, texts, NaN, falling distances, short lists); `trackBench` from any settings file.
import fc from "fast-check";
import { describe, expect, it } from "vitest";

import { kHandles } from "../../src/dashboard/edit/geometry";
import { kBenchMaxHeight, kBenchWidth, kMaxBenchPanels, minSize, readBench } from "../../src/study/bench";
import { duplicatePanel, movePanel, resizePanel, swapLayer } from "../../src/study/bench_edit";
import { cornerMarks, cornerRanges } from "../../src/study/corners";
import { fractionAtTime, posAtFraction, posAtTime, timeAtFraction } from "../../src/study/interpolate";
import { playHead } from "../../src/study/play_head";
import { prepareLap } from "../../src/study/prepare";
import { chunks, kRuns, yieldToRunner } from "../support/fc_runs";

// A chunk's time on a loaded machine: well past the runner's default of 5 s.
const kChunkMs = 120_000;

const anyValue = fc.oneof(
  fc.constant(null),
  fc.constant(undefined),
  fc.boolean(),
  fc.string({ maxLength: 3 }),
  fc.double(),
  fc.constant(Number.NaN),
  fc.integer({ min: -5, max: 5 }),
);
const sample = fc.oneof({ weight: 6, arbitrary: fc.double({ min: -10, max: 5_000, noNaN: true }) }, { weight: 1, arbitrary: anyValue });
const list = fc.oneof({ weight: 8, arbitrary: fc.array(sample, { maxLength: 40 }) }, { weight: 1, arbitrary: anyValue });
const channelIds = ["lap.distance", "vehicle.speed", "inputs.throttle", "inputs.brake", "motion.position.x", "motion.position.z", "motion.gLateral", "motion.gLongitudinal"];
const trace = fc.oneof(
  {
    weight: 9,
    arbitrary: fc.record(
      {
        t: list,
        channels: fc.oneof(fc.dictionary(fc.constantFrom(...channelIds), list, { maxKeys: 8 }), anyValue),
      },
      { requiredKeys: [] },
    ),
  },
  { weight: 1, arbitrary: anyValue },
);

describe("traces from anywhere", () => {
  it.each(chunks(kRuns, 117, 2_000))(
    "never throw, keep distances rising and every sample index inside the lap (chunk $at)",
    async ({ options }) => {
      fc.assert(
        fc.property(trace, fc.oneof(fc.double(), fc.constant(90_000)), fc.double({ min: -1, max: 2 }), fc.array(fc.double(), { maxLength: 4 }), (raw, official, f, zones) => {
          const lap = prepareLap(raw, official);
          if (!lap) return;
          const n = lap.t.length;
          expect(n).toBeGreaterThanOrEqual(2);
          for (let i = 1; i < n; i++) expect(lap.d[i] as number).toBeGreaterThanOrEqual(lap.d[i - 1] as number);
          expect(lap.len).toBeGreaterThan(0);
          for (const column of lap.channels.values()) expect(column.length).toBe(n);
          expect(lap.phase.length).toBe(n);
          for (const pos of [posAtFraction(lap, f), posAtTime(lap, f * lap.timeMs)]) {
            expect(pos.i >= 0 && pos.i < n).toBe(true);
            expect(pos.k >= 0 && pos.k <= 1).toBe(true);
          }
          timeAtFraction(lap, f);
          fractionAtTime(lap, f * lap.timeMs);
          const head = playHead(lap, lap, f * lap.timeMs, "time");
          expect(head.a.i < n && head.b.i < n).toBe(true);
          const corners = cornerRanges(
            zones.map((startM, at) => ({ zone: at + 1, startM })),
            lap.len,
          );
          for (const corner of corners) {
            expect(corner.from >= 0 && corner.to <= 1 && corner.from <= corner.to).toBe(true);
            cornerMarks(lap, corner);
          }
        }),
        options,
      );
      await yieldToRunner();
    },
    kChunkMs,
  );
});

const panelLike = fc.oneof(
  {
    weight: 8,
    arbitrary: fc.record(
      {
        id: fc.oneof(fc.constantFrom("a", "a+", "map2", "", "x".repeat(45)), anyValue),
        type: fc.oneof(fc.constantFrom("laps", "map", "chart", "minimap", "gg", "radar"), anyValue),
        x: fc.oneof(fc.double(), anyValue),
        y: fc.oneof(fc.double(), anyValue),
        w: fc.oneof(fc.double(), anyValue),
        h: fc.oneof(fc.double(), anyValue),
        laps: anyValue,
        lines: fc.oneof(fc.constantFrom("styles", "plain"), anyValue),
        channel: fc.oneof(fc.constantFrom("gap", "rpm"), anyValue),
        strips: anyValue,
      },
      { requiredKeys: [] },
    ),
  },
  { weight: 1, arbitrary: anyValue },
);
const benchLike = fc.oneof({ weight: 9, arbitrary: fc.array(panelLike, { maxLength: 50 }) }, { weight: 1, arbitrary: anyValue });

describe("workbenches from anywhere", () => {
  it.each(chunks(kRuns, 1170, 2_000))(
    "hold at most 40 panels with unique ids, all inside the canvas (chunk $at)",
    async ({ options }) => {
      fc.assert(
        fc.property(benchLike, (raw) => {
          const panels = readBench(raw);
          if (panels === null) return;
          expect(panels.length).toBeGreaterThan(0);
          expect(panels.length).toBeLessThanOrEqual(kMaxBenchPanels);
          expect(new Set(panels.map((panel) => panel.id)).size).toBe(panels.length);
          for (const panel of panels) {
            expect(panel.x >= 0 && panel.y >= 0).toBe(true);
            expect(panel.x + panel.w).toBeLessThanOrEqual(kBenchWidth);
            expect(panel.y + panel.h).toBeLessThanOrEqual(kBenchMaxHeight);
            expect([panel.x, panel.y, panel.w, panel.h].every(Number.isInteger)).toBe(true);
          }
        }),
        options,
      );
      await yieldToRunner();
    },
    kChunkMs,
  );
});

// Editing steps on any stored workbench: every gesture and key leaves the panels on the canvas,
// at least their minimum size, with whole pixels and unique ids.
const handle = fc.constantFrom(...kHandles);
const offset = fc.double({ min: -8_000, max: 8_000, noNaN: true });
const step = fc.oneof(
  fc.record({
    kind: fc.constant("move" as const),
    at: fc.nat(),
    dx: offset,
    dy: offset,
    grid: fc.constantFrom(0, 8, 25),
    shift: fc.boolean(),
    alt: fc.boolean(),
    scale: fc.double({ min: 0.2, max: 2, noNaN: true }),
  }),
  fc.record({ kind: fc.constant("resize" as const), at: fc.nat(), handle, dx: offset, dy: offset, grid: fc.constantFrom(0, 8, 25), shift: fc.boolean() }),
  fc.record({ kind: fc.constant("layer" as const), at: fc.nat(), direction: fc.constantFrom(1 as const, -1 as const) }),
  fc.record({ kind: fc.constant("duplicate" as const), at: fc.nat() }),
);

describe("workbench editing from anywhere", () => {
  it.each(chunks(kRuns, 11_700, 2_000))(
    "keeps every panel on the canvas, at least its minimum size, with unique ids (chunk $at)",
    async ({ options }) => {
      fc.assert(
        fc.property(benchLike, fc.array(step, { maxLength: 8 }), (raw, steps) => {
          let panels = readBench(raw) ?? [];
          for (const s of steps) {
            const target = panels[s.at % Math.max(1, panels.length)];
            if (!target) break;
            if (s.kind === "move") panels = movePanel(panels, target.id, target, s.dx, s.dy, { scale: s.scale, grid: s.grid, shift: s.shift, alt: s.alt, moved: false }).panels;
            else if (s.kind === "resize") panels = resizePanel(panels, target, s.handle, s.dx, s.dy, s.grid, s.shift);
            else if (s.kind === "layer") panels = swapLayer(panels, target.id, s.direction);
            else panels = duplicatePanel(panels, target.id)?.panels ?? panels;
          }
          expect(new Set(panels.map((panel) => panel.id)).size).toBe(panels.length);
          for (const panel of panels) {
            const min = minSize(panel.type);
            expect(panel.w >= min.w && panel.h >= min.h).toBe(true);
            expect(panel.x >= 0 && panel.y >= 0 && panel.x + panel.w <= kBenchWidth && panel.y + panel.h <= kBenchMaxHeight).toBe(true);
            expect([panel.x, panel.y, panel.w, panel.h].every(Number.isInteger)).toBe(true);
          }
        }),
        options,
      );
      await yieldToRunner();
    },
    kChunkMs,
  );
});
