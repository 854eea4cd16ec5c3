// The back end's answers as the page reads them. Every answer is outside input (a friend's file
// becomes rows too): a field of the wrong type reads as empty, absent or zero, and no answer
// can make the page throw.
import { isRecord } from "../../host/types";

export interface SessionRow {
  id: string;
  title: string;
  notes: string;
  startedMs: number;
  // Absent while the session is live or when it ended without an end time.
  endedMs: number | null;
  status: string;
  gameId: string;
  carKey: string;
  carName: string;
  trackKey: string;
  trackName: string;
  category: string;
  sessionType: string;
  // Set for imported and friends' sessions.
  driver: string | null;
  laps: number;
  bestLapMs: number | null;
  recordingPath: string | null;
  recordingBytes: number | null;
  favorite: boolean;
  excludedFromStats: boolean;
  fuelUnit: string;
}

export interface SessionPage {
  items: SessionRow[];
  total: number;
}

export interface CatalogRow {
  // A session of this context: what `contextSessionId` names.
  id: string;
  gameId: string;
  carKey: string;
  carName: string;
  trackKey: string;
  trackName: string;
}

export type SetupValue = number | string | null;

export interface SetupItem {
  key: string;
  value: SetupValue;
}

export interface LapView {
  lapId: string;
  number: number;
  // ms; NaN when the stored time is not a finite number.
  timeMs: number;
  valid: boolean;
  invalidReason: string | null;
  drift: boolean;
  rewinds: number;
  estimated: boolean;
  fuelUsed: number | null;
  // m/s
  avgSpeed: number | null;
  hasSamples: boolean;
  hasTrace: boolean;
  setup: SetupItem[];
}

export const text = (value: unknown): string => (typeof value === "string" ? value : "");
const textOrNull = (value: unknown): string | null => (typeof value === "string" ? value : null);
const finiteOrNull = (value: unknown): number | null => (typeof value === "number" && Number.isFinite(value) ? value : null);
const finiteOr = (value: unknown, fallback: number): number => finiteOrNull(value) ?? fallback;
const flag = (value: unknown): boolean => value === true;

export function readSessionRow(value: unknown): SessionRow | undefined {
  if (!isRecord(value) || typeof value.id !== "string" || value.id === "") return undefined;
  return {
    id: value.id,
    title: text(value.title),
    notes: text(value.notes),
    startedMs: finiteOr(value.startedMs, Number.NaN),
    endedMs: finiteOrNull(value.endedMs),
    status: text(value.status),
    gameId: text(value.gameId),
    carKey: text(value.carKey),
    carName: text(value.carName),
    trackKey: text(value.trackKey),
    trackName: text(value.trackName),
    category: text(value.category),
    sessionType: text(value.sessionType),
    driver: textOrNull(value.driver),
    laps: Math.max(0, Math.trunc(finiteOr(value.laps, 0))),
    bestLapMs: finiteOrNull(value.bestLapMs),
    recordingPath: textOrNull(value.recordingPath) || null,
    recordingBytes: finiteOrNull(value.recordingBytes),
    favorite: flag(value.favorite),
    excludedFromStats: flag(value.excludedFromStats),
    fuelUnit: text(value.fuelUnit),
  };
}

export function readSessionPage(answer: unknown): SessionPage {
  if (!isRecord(answer)) return { items: [], total: 0 };
  const items = Array.isArray(answer.items) ? answer.items.map(readSessionRow).filter((row): row is SessionRow => row !== undefined) : [];
  const total = Math.max(items.length, Math.trunc(finiteOr(answer.total, items.length)));
  return { items, total };
}

export function readCatalog(answer: unknown): CatalogRow[] {
  if (!Array.isArray(answer)) return [];
  const rows: CatalogRow[] = [];
  for (const value of answer) {
    if (!isRecord(value)) continue;
    rows.push({
      id: text(value.id),
      gameId: text(value.gameId),
      carKey: text(value.carKey),
      carName: text(value.carName),
      trackKey: text(value.trackKey),
      trackName: text(value.trackName),
    });
  }
  return rows;
}

function readSetupItem(value: unknown): SetupItem | undefined {
  if (!isRecord(value) || typeof value.key !== "string") return undefined;
  const raw = value.value;
  return { key: value.key, value: typeof raw === "string" ? raw : finiteOrNull(raw) };
}

export function readLap(value: unknown): LapView | undefined {
  if (!isRecord(value)) return undefined;
  const setup = Array.isArray(value.setup) ? value.setup.map(readSetupItem).filter((item): item is SetupItem => item !== undefined) : [];
  return {
    lapId: text(value.lapId),
    number: Math.trunc(finiteOr(value.number, 0)),
    timeMs: finiteOr(value.timeMs, Number.NaN),
    valid: flag(value.valid),
    invalidReason: textOrNull(value.invalidReason),
    drift: flag(value.drift),
    rewinds: Math.max(0, Math.trunc(finiteOr(value.rewinds, 0))),
    estimated: flag(value.estimated),
    fuelUsed: finiteOrNull(value.fuelUsed),
    avgSpeed: finiteOrNull(value.avgSpeed),
    hasSamples: flag(value.hasSamples),
    hasTrace: flag(value.hasTrace),
    setup,
  };
}

export function readLaps(answer: unknown): LapView[] {
  if (!Array.isArray(answer)) return [];
  return answer.map(readLap).filter((lap): lap is LapView => lap !== undefined);
}

// The live context of `session_metadata`: null when the answer is no session row.
export interface LiveContext {
  gameId: string;
  carKey: string;
  trackKey: string;
  fuelUnit: string;
}

export function readLiveContext(answer: unknown): LiveContext | null {
  if (!isRecord(answer)) return null;
  return { gameId: text(answer.gameId), carKey: text(answer.carKey), trackKey: text(answer.trackKey), fuelUnit: text(answer.fuelUnit) };
}
