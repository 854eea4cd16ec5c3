// The setup A/B comparison, the pure parts: the candidate sessions read field by field, which
// sessions can be compared with A, and the lap-time chart's scale and points.
import { isRecord } from "../host/types";

export interface CompareCandidate {
  sessionId: string;
  title: string;
  setupName: string;
  carName: string;
  trackName: string;
  startedMs: number;
  gameId: string;
  carKey: string;
  trackKey: string;
  sessionType: string;
}

const kMaxCandidates = 2000;
const text = (value: unknown) => (typeof value === "string" ? value : "");

export function readCandidates(value: unknown): { sessions: CompareCandidate[]; truncated: boolean } {
  const answer = isRecord(value) ? value : {};
  const sessions: CompareCandidate[] = [];
  if (Array.isArray(answer.sessions))
    for (const entry of answer.sessions.slice(0, kMaxCandidates)) {
      if (!isRecord(entry) || typeof entry.sessionId !== "string" || entry.sessionId === "") continue;
      sessions.push({
        sessionId: entry.sessionId,
        title: text(entry.title),
        setupName: text(entry.setupName),
        carName: text(entry.carName),
        trackName: text(entry.trackName),
        startedMs: typeof entry.startedMs === "number" && Number.isFinite(entry.startedMs) ? entry.startedMs : Number.NaN,
        gameId: text(entry.gameId),
        carKey: text(entry.carKey),
        trackKey: text(entry.trackKey),
        sessionType: text(entry.sessionType),
      });
    }
  return { sessions, truncated: answer.truncated === true };
}

// Another session of the same game, car, track and session type, A having all three keys.
export function compatibleWith(a: CompareCandidate, candidates: readonly CompareCandidate[]): CompareCandidate[] {
  if (a.gameId === "" || a.carKey === "" || a.trackKey === "") return [];
  return candidates.filter((b) => b.sessionId !== a.sessionId && b.gameId === a.gameId && b.carKey === a.carKey && b.trackKey === a.trackKey && b.sessionType === a.sessionType);
}

export interface ChartPoint {
  x: number;
  y: number;
  timeMs: number;
  number: number;
}

export interface LapChart {
  lo: number;
  hi: number;
  a: ChartPoint[];
  b: ChartPoint[];
}

export const kChartWidth = 600;
export const kChartHeight = 210;

// The chart of both sides' eligible laps in the fixed 600 × 210 drawing, or null when neither side
// has a lap. Padding: 10 % of the range, at least 100 ms; the scale never goes below 0.
export function lapChart(a: readonly { number: number; timeMs: number }[], b: readonly { number: number; timeMs: number }[]): LapChart | null {
  const times = [...a, ...b].map((lap) => lap.timeMs).filter((time) => Number.isFinite(time));
  if (times.length === 0) return null;
  const min = times.reduce((low, time) => Math.min(low, time));
  const max = times.reduce((high, time) => Math.max(high, time));
  const pad = Math.max(100, (max - min) * 0.1);
  const lo = Math.max(0, min - pad);
  const hi = max + pad;
  const n = Math.max(a.length, b.length);
  const points = (laps: readonly { number: number; timeMs: number }[]) =>
    laps
      .map((lap, index) => ({ x: 35 + (index / Math.max(1, n - 1)) * 530, y: 25 + ((hi - lap.timeMs) / (hi - lo)) * 150, timeMs: lap.timeMs, number: lap.number }))
      .filter((point) => Number.isFinite(point.y));
  return { lo, hi, a: points(a), b: points(b) };
}
