// Drawing a lap's line on the map by phase in one of the three line modes.
import { kBrakePhase, kCoast, kThrottlePhase, kUnknownPhase, type PreparedLap } from "../prepare";
import type { Point } from "../map_view";

// A projected path: x at 2i, y at 2i + 1, NaN where a sample has no position.
export type PathPixels = Float64Array;

export type LineMode = "styles" | "colors" | "plain";

const kPhaseColors: Record<number, string> = { [kBrakePhase]: "#ff453a", [kThrottlePhase]: "#2fd46b", [kCoast]: "#c8ccd2" };

// Runs of one phase as index ranges [from, to] (inclusive, overlapping by one sample).
export function phaseRuns(phase: Uint8Array, from = 0, to = phase.length - 1): [number, number, number][] {
  const runs: [number, number, number][] = [];
  let start = from;
  for (let i = from + 1; i <= to + 1; i++) {
    if (i > to || phase[i] !== phase[start]) {
      runs.push([start, Math.min(i, to), phase[start] as number]);
      start = i;
    }
  }
  return runs;
}

function strokeRun(context: CanvasRenderingContext2D, points: PathPixels, from: number, to: number, zigzag: boolean): void {
  context.beginPath();
  let started = false;
  let flip = 1;
  let travelled = 0;
  let last: Point | null = null;
  for (let i = from; i <= to; i++) {
    const px = points[2 * i] as number;
    const py = points[2 * i + 1] as number;
    if (!Number.isFinite(px) || !Number.isFinite(py)) {
      started = false;
      continue;
    }
    const p: Point = [px, py];
    if (!started) {
      context.moveTo(p[0], p[1]);
      started = true;
      last = p;
      continue;
    }
    if (zigzag && last) {
      const dx = p[0] - last[0];
      const dy = p[1] - last[1];
      const length = Math.hypot(dx, dy);
      travelled += length;
      // A zigzag of 3.4-pixel amplitude and a 7-pixel wavelength across the direction of travel.
      if (length > 0 && travelled >= 3.5) {
        travelled = 0;
        flip = -flip;
        context.lineTo(p[0] + (-dy / length) * 3.4 * flip, p[1] + (dx / length) * 3.4 * flip);
      } else context.lineTo(p[0], p[1]);
    } else context.lineTo(p[0], p[1]);
    last = p;
  }
  context.stroke();
}

export function drawLapLine(context: CanvasRenderingContext2D, lap: PreparedLap, points: PathPixels, color: string, mode: LineMode, width: number): void {
  context.save();
  context.lineJoin = "round";
  context.lineCap = "round";
  const runs = phaseRuns(lap.phase);
  if (mode === "plain" || mode === "colors") {
    context.strokeStyle = color;
    context.lineWidth = mode === "colors" ? width + 2 : width;
    strokeRun(context, points, 0, points.length / 2 - 1, false);
  }
  for (const [from, to, phase] of runs) {
    if (phase === kUnknownPhase || mode === "plain") continue;
    if (mode === "colors") {
      context.strokeStyle = kPhaseColors[phase] ?? color;
      context.lineWidth = width;
      context.setLineDash([]);
      strokeRun(context, points, from, to, false);
      continue;
    }
    context.strokeStyle = color;
    if (phase === kCoast) {
      context.lineWidth = 3;
      context.setLineDash([0.1, 9]);
    } else {
      context.lineWidth = 1.6;
      context.setLineDash([]);
    }
    strokeRun(context, points, from, to, phase === kBrakePhase);
  }
  context.restore();
}

export function drawCar(context: CanvasRenderingContext2D, at: Point, color: string, label: string | null, radius = 8): void {
  context.save();
  context.fillStyle = color;
  context.strokeStyle = "#111318";
  context.lineWidth = 2;
  context.beginPath();
  context.arc(at[0], at[1], radius, 0, Math.PI * 2);
  context.fill();
  context.stroke();
  if (label) {
    context.fillStyle = "#111318";
    context.font = "700 10px system-ui, sans-serif";
    context.textAlign = "center";
    context.textBaseline = "middle";
    context.fillText(label, at[0], at[1] + 0.5);
  }
  context.restore();
}

// A whole projected path as one line over the samples that have a position.
export function strokePath(context: CanvasRenderingContext2D, points: PathPixels): void {
  context.beginPath();
  let pen = false;
  for (let i = 0; i < points.length; i += 2) {
    const x = points[i] as number;
    const y = points[i + 1] as number;
    if (!Number.isFinite(x) || !Number.isFinite(y)) continue;
    if (pen) context.lineTo(x, y);
    else context.moveTo(x, y);
    pen = true;
  }
  context.stroke();
}
