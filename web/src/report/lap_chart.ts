// The lap chart of the lap-by-lap view: a fixed 900 × 220 drawing of speed, throttle and brake
// over the lap's distance, with the braking zones shaded. Pure: a `lap_trace` answer in,
// polylines and rectangles out.
import { isRecord } from "../host/types";
import type { BrakeZone } from "./lap_analysis";

export const kChartWidth = 900;
export const kChartHeight = 220;
const kLeft = 4;
const kPlotWidth = 892;
// Vertical bands: speed, throttle, brake.
const kSpeedBand = [4, 124] as const;
const kThrottleBand = [136, 172] as const;
const kBrakeBand = [178, 214] as const;
// A trace longer than this is thinned for drawing; the chart is 892 units wide.
const kMaxPoints = 3_000;

export interface LapChart {
  speed: string;
  throttle: string;
  brake: string;
  zones: { x: number; width: number }[];
}

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const column = (channels: Record<string, unknown>, id: string): unknown[] => (Array.isArray(channels[id]) ? (channels[id] as unknown[]) : []);

// y of a value in a band [top, bottom] for 0..max; values past the top are clamped.
function bandY(band: readonly [number, number], value: number, max: number): number {
  const share = Math.min(1, Math.max(0, value / max));
  return band[1] - share * (band[1] - band[0]);
}

const round = (v: number) => Math.round(v * 10) / 10;

// L = the lap's length, else the largest distance of the trace, at least 1.
export function chartLength(lengthM: number | null, distances: readonly unknown[]): number {
  if (finite(lengthM) && lengthM > 0) return lengthM;
  let top = 1;
  for (const d of distances) if (finite(d) && d > top) top = d;
  return top;
}

export const chartX = (distanceM: number, length: number) => kLeft + (distanceM / length) * kPlotWidth;

export function lapChart(trace: unknown, lengthM: number | null, zones: readonly BrakeZone[]): LapChart | null {
  if (!isRecord(trace) || !isRecord(trace.channels)) return null;
  const channels = trace.channels;
  const distance = column(channels, "lap.distance");
  if (distance.length < 2) return null;
  const speed = column(channels, "vehicle.speed");
  const throttle = column(channels, "inputs.throttle");
  const brake = column(channels, "inputs.brake");
  const length = chartLength(lengthM, distance);
  let topSpeed = 0;
  for (const s of speed) if (finite(s) && s > topSpeed) topSpeed = s;
  const speedMax = Math.max(1, topSpeed * 1.05);
  const every = Math.max(1, Math.ceil(distance.length / kMaxPoints));
  const lines = { speed: [] as string[], throttle: [] as string[], brake: [] as string[] };
  for (let i = 0; i < distance.length; i += every) {
    const d = distance[i];
    if (!finite(d)) continue;
    const x = round(chartX(d, length));
    const s = speed[i];
    const th = throttle[i];
    const b = brake[i];
    if (finite(s)) lines.speed.push(`${x},${round(bandY(kSpeedBand, s, speedMax))}`);
    if (finite(th)) lines.throttle.push(`${x},${round(bandY(kThrottleBand, th, 100))}`);
    if (finite(b)) lines.brake.push(`${x},${round(bandY(kBrakeBand, b, 100))}`);
  }
  const shaded = zones
    .filter((z) => finite(z.startM) && finite(z.endM))
    .map((z) => {
      const x = chartX(z.startM as number, length);
      return { x: round(x), width: round(Math.max(1, chartX(z.endM as number, length) - x)) };
    });
  return { speed: lines.speed.join(" "), throttle: lines.throttle.join(" "), brake: lines.brake.join(" "), zones: shaded };
}
