// The library table's texts that need no message table: durations, storage sizes, start times
// and the pagination figures.
import type { Language } from "../../settings/defaults";
import { kDash, lapTimeText } from "../../viewer/time_text";
import type { SessionRow } from "./answers";
import { kPageSize } from "./filters";

// Whole minutes, rounded: 59.5 s reads "1 min", 29 s "0 min"; "—" without an end.
export function durationText(row: Pick<SessionRow, "startedMs" | "endedMs">): string {
  if (row.endedMs === null || !Number.isFinite(row.startedMs)) return kDash;
  return `${Math.round((row.endedMs - row.startedMs) / 60_000)} min`;
}

// Decimal units with a space before the unit: above 10^9 bytes GB with two decimals, above
// 10^6 MB with one, else whole KB.
export function storageSizeText(bytes: number | null | undefined): string {
  const value = typeof bytes === "number" && Number.isFinite(bytes) && bytes > 0 ? bytes : 0;
  if (value > 1_000_000_000) return `${(value / 1_000_000_000).toFixed(2)} GB`;
  if (value > 1_000_000) return `${(value / 1_000_000).toFixed(1)} MB`;
  return `${Math.round(value / 1000)} KB`;
}

export function dateLocale(lang: Language): string {
  return lang === "pt-BR" ? "pt-BR" : "en-US";
}

const formats = new Map<string, Intl.DateTimeFormat>();

// The start time as the date column shows it: medium date, short time, in the language's
// locale and the page's time zone.
export function startTimeText(ms: number, lang: Language): string {
  if (!Number.isFinite(ms)) return kDash;
  const date = new Date(ms);
  if (Number.isNaN(date.getTime())) return kDash;
  const locale = dateLocale(lang);
  let format = formats.get(locale);
  if (!format) formats.set(locale, (format = new Intl.DateTimeFormat(locale, { dateStyle: "medium", timeStyle: "short" })));
  return format.format(date);
}

// A row's best lap; 0 and absent read "—".
export function bestLapText(row: Pick<SessionRow, "bestLapMs">): string {
  return row.bestLapMs === null || row.bestLapMs === 0 ? kDash : lapTimeText(row.bestLapMs);
}

export function recordingText(row: Pick<SessionRow, "recordingPath" | "recordingBytes">): string {
  return row.recordingPath ? storageSizeText(row.recordingBytes ?? 0) : kDash;
}

export interface PageFigures {
  count: number;
  page: number;
  pages: number;
  previousEnabled: boolean;
  nextEnabled: boolean;
}

export function pageFigures(offset: number, total: number, loading: boolean): PageFigures {
  return {
    count: total,
    page: Math.floor(offset / kPageSize) + 1,
    pages: Math.max(1, Math.ceil(total / kPageSize)),
    previousEnabled: !loading && offset > 0,
    nextEnabled: !loading && offset + kPageSize < total,
  };
}

export const previousOffset = (offset: number) => Math.max(0, offset - kPageSize);
export const nextOffset = (offset: number) => offset + kPageSize;
