// A collector's session as the library sync reads it from a `query_sessions` page (answered by
// the collector's app, so outside input): only the fields the pass needs, each of its type or
// null; whether it is a completed own session worth copying; and its fingerprint.
import { isRecord } from "../../host/types";

export interface SyncItem {
  id: string | null;
  source: string | null;
  driver: string | null;
  laps: number | null;
  status: string | null;
  endedMs: number | null;
  lastActivityMs: number | null;
  bestLapMs: number | null;
  carName: string | null;
  trackName: string | null;
  gameId: string | null;
  carKey: string | null;
  trackKey: string | null;
}

const textOrNull = (value: unknown): string | null => (typeof value === "string" ? value : null);
const numberOrNull = (value: unknown): number | null => (typeof value === "number" && Number.isFinite(value) ? value : null);

export function readSyncItem(value: unknown): SyncItem {
  const raw = isRecord(value) ? value : {};
  return {
    id: typeof raw.id === "string" && raw.id !== "" ? raw.id : null,
    source: textOrNull(raw.source),
    driver: textOrNull(raw.driver),
    laps: numberOrNull(raw.laps),
    status: textOrNull(raw.status),
    endedMs: numberOrNull(raw.endedMs),
    lastActivityMs: numberOrNull(raw.lastActivityMs),
    bestLapMs: numberOrNull(raw.bestLapMs),
    carName: textOrNull(raw.carName),
    trackName: textOrNull(raw.trackName),
    gameId: textOrNull(raw.gameId),
    carKey: textOrNull(raw.carKey),
    trackKey: textOrNull(raw.trackKey),
  };
}

// The collector's own live-recorded session (not a copy it holds of someone else's), with laps,
// and over: closed or interrupted, or not open with an end time.
export function isEligible(item: SyncItem): boolean {
  if (item.id === null || item.source !== "live" || (item.driver !== null && item.driver !== "")) return false;
  if (item.laps === null || item.laps <= 0) return false;
  if (item.status === "closed" || item.status === "interrupted") return true;
  return item.status !== "open" && item.endedMs !== null;
}

// What a copy was made from: [driver, laps, lastActivityMs, endedMs, status, bestLapMs,
// carName, trackName, gameId, carKey, trackKey]; a change in any of these makes the session
// worth copying again. The copy memory keeps the list and compares it field by field (its JSON
// text, `syncFingerprint`, was most of a pass's own time).
export type Fingerprint = readonly (string | number | null)[];

export function fingerprintOf(driver: string, item: SyncItem): Fingerprint {
  return [driver, item.laps, item.lastActivityMs, item.endedMs, item.status, item.bestLapMs, item.carName, item.trackName, item.gameId, item.carKey, item.trackKey];
}

export function sameFingerprint(a: Fingerprint | undefined, b: Fingerprint): boolean {
  if (a === undefined || a.length !== b.length) return false;
  for (let at = 0; at < a.length; ++at) if (a[at] !== b[at]) return false;
  return true;
}

// The fingerprint as its JSON text.
export function syncFingerprint(driver: string, item: SyncItem): string {
  return JSON.stringify(fingerprintOf(driver, item));
}
