// The chart's visible window in lap fractions of lap A, and its distance grid step.
import { clamp } from "../trackmap/context";

export interface ChartWindow {
  from: number;
  to: number;
}

export const kWholeLap: ChartWindow = { from: 0, to: 1 };
const kMinWindowM = 40;

// 40 m of lap A as a fraction, kept between 0.002 and 0.5.
export const minWindow = (lenM: number) => clamp(kMinWindowM / lenM, 0.002, 0.5);

// Width between the minimum and 1, start within 0..1 − width.
export function normalizeWindow(window: ChartWindow, min: number): ChartWindow {
  const width = clamp(Number.isFinite(window.to - window.from) ? window.to - window.from : 1, min, 1);
  const from = clamp(Number.isFinite(window.from) ? window.from : 0, 0, 1 - width);
  return { from, to: from + width };
}

// Zooming by `factor` (> 1: closer) keeps the anchor fraction where it is on the plot.
export function zoomWindow(window: ChartWindow, factor: number, anchor: number, min: number): ChartWindow {
  const width = window.to - window.from;
  const share = width > 0 ? (anchor - window.from) / width : 0.5;
  const next = clamp(width / factor, min, 1);
  return normalizeWindow({ from: anchor - share * next, to: anchor - share * next + next }, min);
}

// Shift by a share of the width (positive: later in the lap).
export function panWindow(window: ChartWindow, share: number, min: number): ChartWindow {
  const shift = (window.to - window.from) * share;
  return normalizeWindow({ from: window.from + shift, to: window.to + shift }, min);
}

// Recentred on `fa` with the same width once the head leaves the window.
export function followWindow(window: ChartWindow, fa: number, min: number): ChartWindow {
  if (fa >= window.from && fa <= window.to) return window;
  const width = window.to - window.from;
  return normalizeWindow({ from: fa - width / 2, to: fa + width / 2 }, min);
}

export const isZoomed = (window: ChartWindow) => window.from > 0 || window.to < 1;

// The first of 1, 2, 2.5, 5 and 10 times a power of ten at least `rough`.
export function niceStep(rough: number): number {
  if (!(rough > 0) || !Number.isFinite(rough)) return 1;
  const power = 10 ** Math.floor(Math.log10(rough));
  for (const m of [1, 2, 2.5, 5, 10]) if (m * power >= rough * (1 - 1e-12)) return m * power;
  return 10 * power;
}

// The grid step in metres for a window of `windowM` metres on a plot `plotWidth` pixels wide.
export const gridStep = (windowM: number, plotWidth: number) => niceStep(windowM / Math.max(3, Math.round(plotWidth / 110)));
