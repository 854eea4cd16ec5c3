// The lap table's figures, for the live session and stored ones alike.
import type { Units } from "../../viewer/units";
import { kDash, signedSeconds } from "../../viewer/time_text";
import type { LapView } from "./answers";

// The best counts only valid laps with a positive finite time: a valid lap of time 0 or NaN (an
// imported file can hold one) would otherwise be "best" and put every Δ wrong.
export function countsForBest(lap: Pick<LapView, "valid" | "timeMs">): boolean {
  return lap.valid && Number.isFinite(lap.timeMs) && lap.timeMs > 0;
}

export function bestLapMs(laps: readonly Pick<LapView, "valid" | "timeMs">[]): number | null {
  let best: number | null = null;
  for (const lap of laps) if (countsForBest(lap) && (best === null || lap.timeMs < best)) best = lap.timeMs;
  return best;
}

// The one highlighted row: the first lap with the best time (-1 without a best). A second lap
// of the same time reads "±0.000".
export function bestLapIndex(laps: readonly Pick<LapView, "valid" | "timeMs">[]): number {
  const best = bestLapMs(laps);
  return best === null ? -1 : laps.findIndex((lap) => countsForBest(lap) && lap.timeMs === best);
}

// Seconds with three decimals against the best; "—" without a best and on the best lap itself.
export function deltaText(lap: Pick<LapView, "timeMs">, best: number | null, isBest: boolean): string {
  if (best === null || isBest) return kDash;
  return signedSeconds((lap.timeMs - best) / 1000, 3);
}

export function fuelText(fuelUsed: number | null, unit: string): string {
  if (fuelUsed === null || !Number.isFinite(fuelUsed)) return kDash;
  return `${fuelUsed.toFixed(2)} ${unit.trim()}`.trim();
}

const kSpeed: Record<string, { factor: number; label: string }> = {
  kmh: { factor: 3.6, label: "km/h" },
  mph: { factor: 2.2369362921, label: "mph" },
  ms: { factor: 1, label: "m/s" },
};

// m/s in the speed unit setting, rounded.
export function speedText(avgSpeed: number | null, units: Pick<Units, "speed">): string {
  if (avgSpeed === null || !Number.isFinite(avgSpeed)) return kDash;
  const unit = kSpeed[units.speed] ?? kSpeed.kmh;
  if (!unit) return kDash;
  return `${Math.round(avgSpeed * unit.factor)} ${unit.label}`;
}

// The message key or the stored text of an invalid lap's reason.
export type ReasonText = { key: string } | { text: string };

export function reasonText(lap: Pick<LapView, "drift" | "invalidReason">): ReasonText {
  if (lap.drift) return { key: "lap.reason.drift" };
  const reason = lap.invalidReason ?? "";
  if (reason === "partial lap") return { key: "lap.reason.partial" };
  if (reason === "invalidated by the game") return { key: "lap.reason.game" };
  return { text: reason === "" ? kDash : reason };
}

export interface ReferenceMark {
  lapId: string | null;
  lap: number;
  timeMs: number | null;
}

// The current reference: the same lap id, or for a reference without one the same number and
// times less than 0.5 ms apart.
export function isReferenceLap(lap: Pick<LapView, "lapId" | "number" | "timeMs">, reference: ReferenceMark | null): boolean {
  if (!reference) return false;
  if (reference.lapId !== null && reference.lapId !== "") return lap.lapId !== "" && lap.lapId === reference.lapId;
  if (lap.number !== reference.lap || reference.timeMs === null) return false;
  return Math.abs(lap.timeMs - reference.timeMs) < 0.5;
}

// The pick of a lap that the analysis page and the exports take.
export function lapPick(sessionId: string, lap: Pick<LapView, "lapId" | "number" | "timeMs">) {
  return { sessionId, lapId: lap.lapId, lap: lap.number, timeMs: Number.isFinite(lap.timeMs) ? lap.timeMs : 0 };
}
