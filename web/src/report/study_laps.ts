// The laps the report offers the study alongside, and which two it starts with.
import type { LapPick } from "../study/picks";
import type { ReportLap, SessionReport } from "./types";

// A lap the study panel offers: a pick with the label its entry shows.
export interface StudyLap extends LapPick {
  label: string;
}

// The report's best lap: the same id, or the same number and a time within 0.5 ms.
export function isBestLap(report: Pick<SessionReport, "bestLap">, lap: ReportLap): boolean {
  const best = report.bestLap;
  if (!best) return false;
  if (best.lapId !== null && lap.lapId !== null) return best.lapId === lap.lapId;
  return best.lap === lap.lap && Math.abs(best.timeMs - lap.timeMs) <= 0.5;
}

// A = the typical lap (the valid lap, other than the best, nearest the average time), else
// the best lap, else the first; B = the best lap (else the first). Indices into `laps`, or
// null when the report has no laps.
export function defaultStudyLaps(report: Pick<SessionReport, "bestLap" | "averageMs" | "laps">): { a: number; b: number } | null {
  const laps = report.laps;
  if (laps.length === 0) return null;
  const best = laps.findIndex((lap) => isBestLap(report, lap));
  const average = report.averageMs ?? 0;
  let typical = -1;
  laps.forEach((lap, i) => {
    if (!lap.valid || i === best) return;
    const current = laps[typical];
    if (!current || Math.abs(lap.timeMs - average) < Math.abs(current.timeMs - average)) typical = i;
  });
  const fallback = Math.max(best, 0);
  return { a: typical >= 0 ? typical : fallback, b: fallback };
}
