// The named references panel's rules: which rows have a known context, which laps can be saved,
// the name rule, and the saved references read from a `reference_laps` answer.
import { isRecord } from "../../../host/types";
import { gameById } from "../../../registry";
import type { LapView } from "../answers";
import { sameKnownContext } from "../compare";

export interface ContextKeys {
  gameId: string;
  carKey: string;
  trackKey: string;
}

export const kMaxNameCodePoints = 120;

// Code points 0–31 and 127–159.
const isControl = (code: number) => code <= 31 || (code >= 127 && code <= 159);
const hasControl = (text: string) => Array.from(text).some((ch) => isControl(ch.codePointAt(0) as number));

// A key is "<game>:<kind>:<rest>" with a rest that names something: not blank, no control
// character, and not "unknown" nor "unknown <kind>" in any letter case.
function knownKey(gameId: string, kind: "car" | "track", key: string): boolean {
  const prefix = `${gameId}:${kind}:`;
  if (!key.startsWith(prefix)) return false;
  const rest = key.slice(prefix.length).trim();
  if (rest === "" || hasControl(rest)) return false;
  const lower = rest.toLowerCase();
  return lower !== "unknown" && lower !== `unknown ${kind}`;
}

export function isKnownContext(row: ContextKeys): boolean {
  return gameById(row.gameId) !== undefined && knownKey(row.gameId, "car", row.carKey) && knownKey(row.gameId, "track", row.trackKey);
}

// Official valid laps with samples, each lap id once.
export function eligibleLaps(laps: readonly LapView[]): LapView[] {
  const seen = new Set<string>();
  const out: LapView[] = [];
  for (const lap of laps) {
    if (lap.lapId === "" || !lap.valid || lap.estimated || lap.invalidReason !== null || !lap.hasSamples || seen.has(lap.lapId)) continue;
    seen.add(lap.lapId);
    out.push(lap);
  }
  return out;
}

// The chosen lap when it is eligible, else the first eligible lap, else none.
export function selectedLap(eligible: readonly LapView[], chosen: string | null): string | null {
  if (chosen !== null && eligible.some((lap) => lap.lapId === chosen)) return chosen;
  return eligible[0]?.lapId ?? null;
}

// 1 to 120 code points once trimmed, and no control character as typed (so a trailing line
// break is refused, not trimmed away).
export function validName(name: string): boolean {
  if (hasControl(name)) return false;
  const length = Array.from(name.trim()).length;
  return length >= 1 && length <= kMaxNameCodePoints;
}

export interface SavedReference extends ContextKeys {
  id: string;
  name: string;
  createdMs: number;
  sessionId: string;
  lapId: string;
  lap: number;
  timeMs: number;
  carName: string;
  trackName: string;
  driver: string;
  hasTrace: boolean;
}

const kMaxReferences = 1_000;
const text = (v: unknown) => (typeof v === "string" ? v : "");
const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

function readReference(v: unknown): SavedReference | null {
  if (!isRecord(v) || typeof v.id !== "string" || v.id === "") return null;
  return {
    id: v.id,
    name: text(v.name),
    createdMs: num(v.createdMs),
    sessionId: text(v.sessionId),
    lapId: text(v.lapId),
    lap: num(v.lap),
    timeMs: num(v.timeMs),
    carName: text(v.carName),
    trackName: text(v.trackName),
    driver: text(v.driver),
    hasTrace: v.hasTrace === true,
    gameId: text(v.gameId),
    carKey: text(v.carKey),
    trackKey: text(v.trackKey),
  };
}

// The answer's references of exactly the row's game, car and track.
export function readReferences(answer: unknown, row: ContextKeys): SavedReference[] {
  if (!Array.isArray(answer)) return [];
  return answer
    .slice(0, kMaxReferences)
    .map(readReference)
    .filter((r): r is SavedReference => r !== null && r.gameId === row.gameId && r.carKey === row.carKey && r.trackKey === row.trackKey);
}

// Applying needs a live session with the row's game, car and track, all set on the row.
export const canApply = (row: ContextKeys, live: ContextKeys | null) => live !== null && sameKnownContext(row, live);
