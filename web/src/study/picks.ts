// Lap picks as the analysis fields hold them, the best lap a pick of lap −1 resolves to, and the
// braking zones of a picked lap from its session's `lap_analyses` answer.
import { isRecord } from "../host/types";
import type { Zone } from "./corners";

export interface LapPick {
  sessionId: string;
  lapId: string | null;
  // −1: the session's best lap, still to be resolved.
  lap: number;
  timeMs: number;
}

const finite = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

export function readPick(value: unknown): LapPick | null {
  if (!isRecord(value) || typeof value.sessionId !== "string" || value.sessionId === "") return null;
  return {
    sessionId: value.sessionId,
    lapId: typeof value.lapId === "string" && value.lapId !== "" ? value.lapId : null,
    lap: finite(value.lap) ? Math.trunc(value.lap) : -1,
    timeMs: finite(value.timeMs) ? value.timeMs : 0,
  };
}

// The comparison's two sides; a side A missing leaves B alone.
export function readCompare(value: unknown): { a: LapPick; b: LapPick | null } | null {
  if (!isRecord(value)) return null;
  const a = readPick(value.a);
  const b = readPick(value.b);
  if (a) return { a, b };
  return b ? { a: b, b: null } : null;
}

// The fastest valid lap with a trace of a `list_laps` answer (the first with a trace when none
// is valid), as a pick.
export function resolveBest(pick: LapPick, answer: unknown): LapPick | null {
  if (pick.lap >= 0) return pick;
  if (!Array.isArray(answer)) return null;
  let best: LapPick | null = null;
  let first: LapPick | null = null;
  for (const entry of answer) {
    if (!isRecord(entry) || entry.hasTrace !== true || !finite(entry.number)) continue;
    const lap: LapPick = {
      sessionId: pick.sessionId,
      lapId: typeof entry.lapId === "string" && entry.lapId !== "" ? entry.lapId : null,
      lap: entry.number,
      timeMs: finite(entry.timeMs) ? entry.timeMs : 0,
    };
    first ??= lap;
    if (entry.valid === true && lap.timeMs > 0 && (!best || lap.timeMs < best.timeMs)) best = lap;
  }
  return best ?? first;
}

// The analysis with the pick's lap id (without one, the same number and a time within 0.5 ms):
// its braking zones numbered from 1.
export function zonesFor(pick: LapPick, answer: unknown): Zone[] {
  if (!Array.isArray(answer)) return [];
  const match = answer.find((entry) => {
    if (!isRecord(entry)) return false;
    if (pick.lapId !== null) return entry.lapId === pick.lapId;
    return entry.lap === pick.lap && finite(entry.timeMs) && Math.abs(entry.timeMs - pick.timeMs) < 0.5;
  });
  if (!isRecord(match) || !Array.isArray(match.braking)) return [];
  return match.braking.map((zone, at) => ({ zone: at + 1, startM: isRecord(zone) && finite(zone.startM) ? zone.startM : Number.NaN }));
}

export const pickKey = (pick: LapPick | null) => (pick ? `${pick.sessionId}|${pick.lapId ?? ""}|${pick.lap}|${pick.timeMs}` : "");

// What the study reads of a session row: who drove (null for one's own) and the names.
export interface SessionRow {
  id: string;
  driver: string | null;
  carName: string;
  trackName: string;
}

const text = (value: unknown) => (typeof value === "string" ? value : "");

// The rows of the picks' sessions in a `list_sessions` answer (null when a row is missing);
// friends' rows are outside input, so only their texts are kept.
export function studyRows(answer: unknown, a: LapPick, b: LapPick | null): [SessionRow | null, SessionRow | null] {
  const find = (pick: LapPick | null): SessionRow | null => {
    if (!pick || !Array.isArray(answer)) return null;
    const row = answer.find((entry) => isRecord(entry) && entry.id === pick.sessionId);
    if (!isRecord(row)) return null;
    return { id: pick.sessionId, driver: text(row.driver) || null, carName: text(row.carName), trackName: text(row.trackName) };
  };
  return [find(a), find(b)];
}

// The laps' names: the row's driver, else `you`; one lap, or two of the same name, add the lap.
export function studyNames(a: LapPick, b: LapPick | null, rows: readonly [SessionRow | null, SessionRow | null], you: string, lapText: (n: number) => string): [string, string] {
  const nameA = rows[0]?.driver ?? you;
  if (!b) return [`${nameA} · ${lapText(a.lap)}`, ""];
  const nameB = rows[1]?.driver ?? you;
  return nameA === nameB ? [`${nameA} · ${lapText(a.lap)}`, `${nameB} · ${lapText(b.lap)}`] : [nameA, nameB];
}
