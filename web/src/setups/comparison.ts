// The `setup_compare` answer as the A/B tab reads it, field by field (a value of the wrong type
// or a non-finite number reading as absent), and the texts its metrics and changed parameters
// are shown with.
import { isRecord } from "../host/types";
import { kDash, lapTimeText, signedSeconds } from "../viewer/time_text";

export const kExclusionReasons = ["pit", "outLap", "invalid", "estimated", "time", "unknownPit"] as const;
export type ExclusionReason = (typeof kExclusionReasons)[number];

export const kMetrics = ["bestLapMs", "averageMs", "medianMs", "consistencyMs"] as const;
export type Metric = (typeof kMetrics)[number];
export type Metrics = Record<Metric, number | null>;

export interface ComparedLap {
  lapId: string;
  number: number;
  timeMs: number;
}

export interface ComparisonSide extends Metrics {
  setupName: string;
  session: { id: string; title: string; carName: string; trackName: string; sessionType: string; status: string };
  eligibleLaps: number;
  totalLaps: number;
  unknownPitLaps: number;
  exclusions: Partial<Record<ExclusionReason, number>>;
  truncated: boolean;
  traceLimited: boolean;
  laps: ComparedLap[];
}

export interface ParameterSide {
  value: number;
  unit: string;
}

export interface ParameterDifference {
  key: string;
  a: ParameterSide | null;
  b: ParameterSide | null;
  delta: number | null;
}

export interface Comparison {
  a: ComparisonSide;
  b: ComparisonSide;
  delta: Metrics | null;
  differences: ParameterDifference[];
}

// Bounds on what an answer may make the page hold and draw.
export const kMaxComparedLaps = 5000;
const kMaxLapMs = 86_400_000;
const kMaxDifferences = 500;

const text = (value: unknown) => (typeof value === "string" ? value : "");
const finite = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : null);
const count = (value: unknown) => {
  const number = finite(value);
  return number !== null && number >= 0 ? Math.trunc(number) : 0;
};

function readMetrics(value: Record<string, unknown>): Metrics {
  return { bestLapMs: finite(value.bestLapMs), averageMs: finite(value.averageMs), medianMs: finite(value.medianMs), consistencyMs: finite(value.consistencyMs) };
}

function readLaps(value: unknown): ComparedLap[] {
  if (!Array.isArray(value)) return [];
  const laps: ComparedLap[] = [];
  for (const entry of value.slice(0, kMaxComparedLaps)) {
    if (!isRecord(entry)) continue;
    // A lap time is positive; a day bounds it, so the chart's scale stays finite.
    const timeMs = finite(entry.timeMs);
    if (timeMs === null || timeMs <= 0 || timeMs > kMaxLapMs) continue;
    const lapId = typeof entry.lapId === "number" && Number.isFinite(entry.lapId) ? String(entry.lapId) : text(entry.lapId);
    laps.push({ lapId, number: finite(entry.number) ?? Number.NaN, timeMs });
  }
  return laps;
}

function readSide(value: unknown): ComparisonSide {
  const side = isRecord(value) ? value : {};
  const setup = isRecord(side.setup) ? side.setup : {};
  const session = isRecord(side.session) ? side.session : {};
  const exclusions: Partial<Record<ExclusionReason, number>> = {};
  if (isRecord(side.exclusions))
    for (const reason of kExclusionReasons) {
      const number = count(side.exclusions[reason]);
      if (number > 0) exclusions[reason] = number;
    }
  return {
    setupName: text(setup.name),
    session: {
      id: text(session.id),
      title: text(session.title),
      carName: text(session.carName),
      trackName: text(session.trackName),
      sessionType: text(session.sessionType),
      status: text(session.status),
    },
    eligibleLaps: count(side.eligibleLaps),
    totalLaps: count(side.totalLaps),
    unknownPitLaps: count(side.unknownPitLaps),
    exclusions,
    truncated: side.truncated === true,
    traceLimited: side.traceLimited === true,
    ...readMetrics(side),
    laps: readLaps(side.laps),
  };
}

function readParameterSide(value: unknown): ParameterSide | null {
  if (!isRecord(value)) return null;
  const number = finite(value.value);
  return number === null ? null : { value: number, unit: text(value.unit) };
}

export function readComparison(value: unknown): Comparison {
  const answer = isRecord(value) ? value : {};
  const differences: ParameterDifference[] = [];
  if (Array.isArray(answer.differences))
    for (const entry of answer.differences.slice(0, kMaxDifferences)) {
      if (!isRecord(entry) || typeof entry.key !== "string") continue;
      differences.push({ key: entry.key, a: readParameterSide(entry.a), b: readParameterSide(entry.b), delta: finite(entry.delta) });
    }
  const delta = isRecord(answer.delta) ? readMetrics(answer.delta) : null;
  return { a: readSide(answer.a), b: readSide(answer.b), delta, differences };
}

// A side's metric: lap times in the lap-time format, the consistency in seconds with at most
// three decimals.
export function metricText(metric: Metric, value: number | null): string {
  if (value === null) return kDash;
  if (metric === "consistencyMs") return `${Number((value / 1000).toFixed(3))} s`;
  return lapTimeText(value);
}

export const metricDeltaText = (value: number | null | undefined) => (value === null || value === undefined ? kDash : `${signedSeconds(value / 1000, 3)} s`);

const significant = (value: number, language: string) => value.toLocaleString(language, { maximumSignificantDigits: 12 });

// A declared value with at most 12 significant digits and its unit when it has one.
export function parameterSideText(side: ParameterSide | null, language: string): string {
  if (side === null) return kDash;
  return side.unit === "" ? significant(side.value, language) : `${significant(side.value, language)} ${side.unit}`;
}

// B − A: "+" before a positive delta, then B's unit.
export function parameterDeltaText(difference: ParameterDifference, language: string): string {
  if (difference.delta === null) return kDash;
  const sign = difference.delta > 0 ? "+" : "";
  const unit = difference.b?.unit ?? "";
  return `${sign}${significant(difference.delta, language)}${unit === "" ? "" : ` ${unit}`}`;
}

// The fold's rows: lap number and time of each side, row by row up to the longer side.
export function lapRows(a: readonly ComparedLap[], b: readonly ComparedLap[]): { a: ComparedLap | null; b: ComparedLap | null }[] {
  return Array.from({ length: Math.max(a.length, b.length) }, (_, at) => ({ a: a[at] ?? null, b: b[at] ?? null }));
}
