// The session rows the lap, comparison and report tabs pick from, and how they are named.
import type { Language } from "../../settings/defaults";
import { carDisplayName, trackDisplayName } from "../../i18n/names";
import { dateLocale } from "../sessions/format";
import { readSessionRow, type SessionRow } from "../sessions/answers";
import { sameKnownContext } from "../sessions/compare";

export type { SessionRow };

// The rows of a `list_sessions` answer with at least one lap; none for an answer of another
// shape.
export function analysisRows(answer: unknown): SessionRow[] {
  if (!Array.isArray(answer)) return [];
  return answer.map(readSessionRow).filter((row): row is SessionRow => row !== undefined && row.laps > 0);
}

export const isOwn = (row: Pick<SessionRow, "driver">) => row.driver === null || row.driver === "";

// The row's driver, else `you` (a friend's name is outside input, always set as text).
export const rowName = (row: Pick<SessionRow, "driver"> | null | undefined, you: string) => (row && !isOwn(row) ? (row.driver as string) : you);

let dayMonth: Intl.DateTimeFormat | undefined;

// A two-digit day and the short month in the browser's locale: the runtime's own default,
// never `navigator.language` as a tag (a desktop started under LANG=C reports "C", which
// Intl refuses with a RangeError).
export function shortDay(ms: number): string {
  if (!Number.isFinite(ms)) return "—";
  dayMonth ??= new Intl.DateTimeFormat(undefined, { day: "2-digit", month: "short" });
  return dayMonth.format(new Date(ms));
}

// The lap picker's entry: row name · track · car · day and month.
export function pickerLabel(row: SessionRow, you: string, lang: Language): string {
  return [rowName(row, you), trackDisplayName(row.trackName, lang), carDisplayName(row.carName, lang), shortDay(row.startedMs)].join(" · ");
}

const dateTimes = new Map<string, Intl.DateTimeFormat>();

function dateTime(ms: number, lang: Language, dateStyle: "medium" | "short"): string {
  if (!Number.isFinite(ms)) return "—";
  const locale = dateLocale(lang);
  const key = `${locale}|${dateStyle}`;
  let format = dateTimes.get(key);
  if (!format) dateTimes.set(key, (format = new Intl.DateTimeFormat(locale, { dateStyle, timeStyle: "short" })));
  return format.format(new Date(ms));
}

// A medium date and a short time, in the language's locale.
export const mediumDateTime = (ms: number, lang: Language) => dateTime(ms, lang, "medium");
// A short date and time, in the language's locale.
export const shortDateTime = (ms: number, lang: Language) => dateTime(ms, lang, "short");

// The automatic partner of side A: the newest other row with the same known context.
export function autoPartner(rows: readonly SessionRow[], aSessionId: string): SessionRow | null {
  const a = rows.find((row) => row.id === aSessionId);
  if (!a) return null;
  let best: SessionRow | null = null;
  for (const row of rows) {
    if (row.id === a.id || row.laps <= 0 || !sameKnownContext(a, row)) continue;
    if (!best || row.startedMs > best.startedMs) best = row;
  }
  return best;
}

// The first own row, the lap and comparison tabs' default side A.
export const firstOwn = (rows: readonly SessionRow[]) => rows.find(isOwn) ?? null;
