// The workbench: panels on a canvas 1,200 pixels wide, read from the stored `trackBench`, else
// converted from the older grid layout `trackLayout`. Both come from the settings document,
// which other versions and hand edits may have written: everything is read defensively.
import { isRecord } from "../host/types";
import { normalizeTrackLayout } from "../settings/helpers";
import type { StudyPanel } from "../settings/defaults";
import { clamp } from "../trackmap/context";

export type PanelType = "laps" | "map" | "chart" | "minimap" | "gg";

export interface BenchPanel {
  id: string;
  type: PanelType;
  x: number;
  y: number;
  w: number;
  h: number;
  laps?: "both" | "a" | "b";
  lines?: "styles" | "colors" | "plain";
  channel?: ChartChannel;
  strips?: boolean;
}

export type ChartChannel = "speedGap" | "speed" | "throttle" | "brake" | "gear" | "rpm" | "steering" | "gap";

export const kBenchWidth = 1_200;
export const kBenchMaxHeight = 6_000;
export const kMaxBenchPanels = 40;
const kMaxId = 40;
export const kPanelTypes: readonly PanelType[] = ["laps", "map", "chart", "minimap", "gg"];
export const kChartChannels: readonly ChartChannel[] = ["speedGap", "speed", "throttle", "brake", "gear", "rpm", "steering", "gap"];
const kMapLaps = ["both", "a", "b"] as const;
const kMapLines = ["styles", "colors", "plain"] as const;

// The grid's column and row in pixels: 12 columns with 10-pixel gutters, rows of 50.
const kGutter = 10;
const kColumn = (kBenchWidth - 110) / 12;
const kRow = 50;
export const gridWidth = (u: number) => Math.round(u * kColumn + (u - 1) * kGutter);
export const gridHeight = (h: number) => h * kRow + (h - 1) * kGutter;

// Grid minimums of the older layout, in grid units.
const kMinUnits: Record<PanelType, readonly [number, number]> = {
  laps: [3, 3],
  map: [3, 4],
  chart: [4, 3],
  minimap: [2, 2],
  gg: [2, 3],
};

export const minSize = (type: PanelType) => ({ w: gridWidth(kMinUnits[type][0]), h: gridHeight(kMinUnits[type][1]) });

const kDefaultSizes: Record<PanelType, readonly [number, number]> = {
  laps: [290, 290],
  map: [590, 470],
  chart: [1_200, 230],
  minimap: [290, 230],
  gg: [290, 290],
};

function finite(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

function oneOf<T extends string>(value: unknown, allowed: readonly T[], fallback: T): T {
  return typeof value === "string" && (allowed as readonly string[]).includes(value) ? (value as T) : fallback;
}

// Size and place rounded and kept on the canvas, never below the type's minimum.
export function clampPanel<P extends BenchPanel>(panel: P): P {
  const min = minSize(panel.type);
  const w = clamp(Math.round(panel.w), min.w, kBenchWidth);
  const h = clamp(Math.round(panel.h), min.h, kBenchMaxHeight);
  return { ...panel, w, h, x: clamp(Math.round(panel.x), 0, kBenchWidth - w), y: clamp(Math.round(panel.y), 0, kBenchMaxHeight - h) };
}

// A panel of a type with its default size and options at a place.
export function newPanel(type: PanelType, id: string, x = 0, y = 0): BenchPanel {
  const [w, h] = kDefaultSizes[type];
  return withOptions({ id, type, x, y, w, h }, {});
}

function withOptions(panel: BenchPanel, entry: Record<string, unknown>): BenchPanel {
  if (panel.type === "map") {
    panel.laps = oneOf(entry.laps, kMapLaps, "both");
    panel.lines = oneOf(entry.lines, kMapLines, "styles");
  } else if (panel.type === "chart") {
    panel.channel = oneOf(entry.channel, kChartChannels, "speed");
    panel.strips = typeof entry.strips === "boolean" ? entry.strips : true;
  }
  return panel;
}

// The stored `trackBench`: its first 40 entries of a known type; null when none is usable.
export function readBench(value: unknown): BenchPanel[] | null {
  if (!Array.isArray(value)) return null;
  const out: BenchPanel[] = [];
  const taken = new Set<string>();
  for (const entry of value.slice(0, kMaxBenchPanels)) {
    if (!isRecord(entry) || typeof entry.type !== "string" || !(kPanelTypes as readonly string[]).includes(entry.type)) continue;
    const type = entry.type as PanelType;
    let id = typeof entry.id === "string" && entry.id !== "" ? entry.id.slice(0, kMaxId) : type;
    while (taken.has(id)) id += "+";
    taken.add(id);
    const [dw, dh] = kDefaultSizes[type];
    const panel: BenchPanel = {
      id,
      type,
      x: finite(entry.x) ? entry.x : 0,
      y: finite(entry.y) ? entry.y : 0,
      w: finite(entry.w) ? entry.w : dw,
      h: finite(entry.h) ? entry.h : dh,
    };
    out.push(clampPanel(withOptions(panel, entry)));
  }
  return out.length ? out : null;
}

// The older grid layout in pixels: each panel takes the first row, then column, where it fits.
export function gridToBench(layout: readonly StudyPanel[]): BenchPanel[] {
  const taken: boolean[][] = [];
  const free = (row: number, col: number, w: number, h: number) => {
    for (let r = row; r < row + h; r++) for (let c = col; c < col + w; c++) if (taken[r]?.[c]) return false;
    return true;
  };
  const out: BenchPanel[] = [];
  for (const panel of layout) {
    const w = clamp(Math.round(panel.w), 1, 12);
    const h = Math.max(1, Math.round(panel.h));
    let row = 0;
    let col = -1;
    for (; col < 0; row++) {
      for (let c = 0; c + w <= 12; c++) {
        if (free(row, c, w, h)) {
          col = c;
          break;
        }
      }
      if (col >= 0) break;
    }
    for (let r = row; r < row + h; r++) {
      taken[r] ??= [];
      for (let c = col; c < col + w; c++) (taken[r] as boolean[])[c] = true;
    }
    const x = Math.round(col * (kColumn + kGutter));
    const right = Math.round((col + w) * (kColumn + kGutter) - kGutter);
    const converted: BenchPanel = { id: panel.id, type: panel.type, x, y: row * 60, w: right - x, h: gridHeight(h) };
    out.push(clampPanel(withOptions(converted, panel as unknown as Record<string, unknown>)));
  }
  return out;
}

// What the workbench shows: the stored bench, else the normalised older layout in pixels.
export function benchPanels(trackBench: unknown, trackLayout: unknown): BenchPanel[] {
  return readBench(trackBench) ?? gridToBench(normalizeTrackLayout(trackLayout));
}

// Compact mode's fixed panels beside a report or the evolution study.
export function compactPanels(withChart: boolean): BenchPanel[] {
  const out: BenchPanel[] = [{ id: "study-map", type: "map", x: 0, y: 0, w: 1_200, h: 600, laps: "both", lines: "styles" }];
  if (withChart) out.push({ id: "study-chart", type: "chart", x: 0, y: 616, w: 1_200, h: 300, channel: "speedGap", strips: true });
  return out;
}

// The first unused id of a type: "map2", "map3", …
export function freshId(type: PanelType, panels: readonly Pick<BenchPanel, "id">[]): string {
  const ids = new Set(panels.map((panel) => panel.id));
  let n = 2;
  while (ids.has(`${type}${n}`)) n++;
  return `${type}${n}`;
}

export const benchBottom = (panels: readonly Pick<BenchPanel, "y" | "h">[]) => panels.reduce((low, panel) => Math.max(low, panel.y + panel.h), 0);

// Below 820 pixels (or on a low touch window) the panels stack in reading order.
export const kStackBelow = 820;
export const kTouchStackBelow = 560;

export function shouldStack(width: number, windowHeight: number, touch: boolean): boolean {
  return width < kStackBelow || (touch && windowHeight < kTouchStackBelow);
}

export function stackOrder(panels: readonly BenchPanel[]): BenchPanel[] {
  return [...panels].sort((p, q) => p.y - q.y || p.x - q.x);
}

export const stackedHeight = (panel: Pick<BenchPanel, "type" | "h">) => (panel.type === "laps" ? panel.h : clamp(panel.h, 220, 520));
