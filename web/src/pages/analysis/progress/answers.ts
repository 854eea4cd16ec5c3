// `session_progress` and `corner_progress` answers read leniently, and the local-day bounds
// of the date filter.
import { isRecord } from "../../../host/types";
import { readPick, type LapPick } from "../../../study/picks";

const kMaxRows = 2_000;
const num = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);
const text = (v: unknown) => (typeof v === "string" ? v : "");
const list = (v: unknown) => (Array.isArray(v) ? v.slice(0, kMaxRows) : []);

export interface ProgressSession {
  sessionId: string;
  startedMs: number;
  title: string;
  eligibleLaps: number | null;
  totalLaps: number | null;
  bestLapMs: number | null;
  averageMs: number | null;
  consistencyMs: number | null;
  validPercent: number | null;
  invalidLaps: number | null;
  estimatedLaps: number | null;
}

export function readProgress(answer: unknown): ProgressSession[] {
  const r = isRecord(answer) ? answer : {};
  return list(r.sessions).flatMap((v): ProgressSession[] => {
    if (!isRecord(v) || typeof v.sessionId !== "string" || v.sessionId === "") return [];
    return [
      {
        sessionId: v.sessionId,
        startedMs: num(v.startedMs) ?? Number.NaN,
        title: text(v.title),
        eligibleLaps: num(v.eligibleLaps),
        totalLaps: num(v.totalLaps),
        bestLapMs: num(v.bestLapMs),
        averageMs: num(v.averageMs),
        consistencyMs: num(v.consistencyMs),
        validPercent: num(v.validPercent),
        invalidLaps: num(v.invalidLaps),
        estimatedLaps: num(v.estimatedLaps),
      },
    ];
  });
}

export interface CornerValues {
  sectionMs: number | null;
  minSpeedKmh: number | null;
  brakePointM: number | null;
}

export interface CornerSession {
  sessionId: string;
  startedMs: number;
  title: string;
  source: (LapPick & { fraction: number | null }) | null;
  distanceCompatible: boolean;
  corners: Map<number, CornerValues>;
}

export interface CornerProgress {
  corners: { zone: number; positionM: number; fromFraction: number }[];
  reference: (LapPick & { startedMs: number }) | null;
  sessions: CornerSession[];
  limited: boolean;
}

export function readCornerProgress(answer: unknown): CornerProgress {
  const r = isRecord(answer) ? answer : {};
  const corners = list(r.corners).flatMap((v) => {
    if (!isRecord(v)) return [];
    const zone = num(v.zone);
    if (zone === null || !Number.isInteger(zone)) return [];
    return [{ zone, positionM: num(v.positionM) ?? 0, fromFraction: Math.min(1, Math.max(0, num(v.fromFraction) ?? 0)) }];
  });
  const refPick = readPick(r.reference);
  const reference = refPick && isRecord(r.reference) ? { ...refPick, startedMs: num(r.reference.startedMs) ?? Number.NaN } : null;
  const sessions = list(r.sessions).flatMap((v): CornerSession[] => {
    if (!isRecord(v) || typeof v.sessionId !== "string") return [];
    const pick = readPick(v.source);
    const values = new Map<number, CornerValues>();
    for (const c of list(v.corners)) {
      if (!isRecord(c)) continue;
      const zone = num(c.zone);
      if (zone !== null) values.set(zone, { sectionMs: num(c.sectionMs), minSpeedKmh: num(c.minSpeedKmh), brakePointM: num(c.brakePointM) });
    }
    return [
      {
        sessionId: v.sessionId,
        startedMs: num(v.startedMs) ?? Number.NaN,
        title: text(v.title),
        source: pick && isRecord(v.source) ? { ...pick, fraction: num(v.source.fraction) } : null,
        distanceCompatible: v.distanceCompatible !== false,
        corners: values,
      },
    ];
  });
  return { corners, reference, sessions, limited: r.truncated === true || r.cornersTruncated === true };
}

// The first value of the list that has one: the base of "Versus first measurement".
export function firstMeasured(values: readonly (number | null)[]): number | null {
  for (const v of values) if (v !== null) return v;
  return null;
}

// 00:00:00.000 and 23:59:59.999 local time of a "YYYY-MM-DD" day; null for an empty or bad day.
export function dayStartMs(day: string): number | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(day);
  if (!m) return null;
  const ms = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]), 0, 0, 0, 0).getTime();
  return Number.isFinite(ms) ? ms : null;
}

export function dayEndMs(day: string): number | null {
  const start = dayStartMs(day);
  if (start === null) return null;
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(day) as RegExpExecArray;
  return new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]), 23, 59, 59, 999).getTime();
}
