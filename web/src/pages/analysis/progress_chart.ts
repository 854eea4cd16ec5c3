// The progress chart's scale and points: a fixed 600 × 220 drawing of one metric per session.

export const kProgressWidth = 600;
export const kProgressHeight = 220;
const kLeft = 16;
const kPlotWidth = 568;
const kTop = 16;
const kPlotHeight = 188;
export const kProgressGrid = [16, 110, 204] as const;

export interface ProgressInput {
  id: string;
  // Milliseconds since the epoch.
  time: number;
  value: number | null;
}

export interface ProgressPoint {
  id: string;
  time: number;
  value: number;
  x: number;
  y: number;
}

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

// [lo, hi] of the values that are finite, padded by a tenth of their spread (at least 1) and
// lo not below 0; null without any value.
export function progressRange(values: readonly (number | null)[]): [number, number] | null {
  let min = Number.POSITIVE_INFINITY;
  let max = Number.NEGATIVE_INFINITY;
  for (const v of values) {
    if (!finite(v)) continue;
    if (v < min) min = v;
    if (v > max) max = v;
  }
  if (min > max) return null;
  const pad = Math.max(1, 0.1 * (max - min));
  return [Math.max(0, min - pad), max + pad];
}

// Runs of drawn points (a missing value breaks the line) with the range; null without values.
export function progressPoints(inputs: readonly ProgressInput[]): { runs: ProgressPoint[][]; range: [number, number] } | null {
  const range = progressRange(inputs.map((p) => p.value));
  if (!range) return null;
  const [lo, hi] = range;
  const first = inputs[0]?.time ?? 0;
  const last = inputs[inputs.length - 1]?.time ?? 0;
  const byTime = finite(first) && finite(last) && last > first;
  const runs: ProgressPoint[][] = [];
  let run: ProgressPoint[] = [];
  inputs.forEach((p, index) => {
    if (!finite(p.value)) {
      if (run.length > 0) runs.push(run);
      run = [];
      return;
    }
    const share = byTime && finite(p.time) ? (p.time - first) / (last - first) : index / Math.max(1, inputs.length - 1);
    const x = kLeft + share * kPlotWidth;
    const y = kTop + ((hi - p.value) / Math.max(1, hi - lo)) * kPlotHeight;
    run.push({ id: p.id, time: p.time, value: p.value, x, y });
  });
  if (run.length > 0) runs.push(run);
  return { runs, range };
}
