// The library's filter state and the `filters` a `query_sessions` request sends. Days are local
// calendar days: "from" starts at 00:00:00.000 and "to" ends at 23:59:59.999 in the page's
// own time zone.
export const kPageSize = 50;
export const kMaxSearch = 256;

export const kSessionTypes = ["unknown", "practice", "qualifying", "race", "timeTrial"] as const;
export type SessionType = (typeof kSessionTypes)[number];
export const kOrigins = ["all", "own", "imported"] as const;
export type Origin = (typeof kOrigins)[number];

export interface FilterState {
  search: string;
  gameId: string;
  carKey: string;
  trackKey: string;
  // ISO days (year-month-day) or empty.
  from: string;
  to: string;
  sessionType: SessionType | "";
  origin: Origin;
  favoritesOnly: boolean;
}

export function defaultFilters(): FilterState {
  return { search: "", gameId: "", carKey: "", trackKey: "", from: "", to: "", sessionType: "", origin: "all", favoritesOnly: false };
}

export function isSessionType(value: unknown): value is SessionType {
  return typeof value === "string" && (kSessionTypes as readonly string[]).includes(value);
}

const kIsoDay = /^(\d{4})-(\d{2})-(\d{2})$/;

// The local time of a day's hour, minute, second and millisecond; undefined for a text that is
// no real calendar day ("2026-02-30").
function localTimeOfDay(iso: string, hours: number, minutes: number, seconds: number, ms: number): number | undefined {
  const match = kIsoDay.exec(iso);
  if (!match) return undefined;
  const year = Number(match[1]);
  const month = Number(match[2]) - 1;
  const day = Number(match[3]);
  const date = new Date(2000, month, day, hours, minutes, seconds, ms);
  // setFullYear keeps years below 100 as they are (the constructor maps them to 19xx).
  date.setFullYear(year, month, day);
  if (date.getFullYear() !== year || date.getMonth() !== month || date.getDate() !== day) return undefined;
  const time = date.getTime();
  return Number.isFinite(time) ? time : undefined;
}

export const localDayStartMs = (iso: string) => localTimeOfDay(iso, 0, 0, 0, 0);
export const localDayEndMs = (iso: string) => localTimeOfDay(iso, 23, 59, 59, 999);

// The `filters` object of `query_sessions`: the choices left empty are omitted.
export function queryFilters(state: FilterState): Record<string, unknown> {
  const filters: Record<string, unknown> = { search: state.search };
  if (state.gameId !== "") filters.gameId = state.gameId;
  if (state.carKey !== "") filters.carKey = state.carKey;
  if (state.trackKey !== "") filters.trackKey = state.trackKey;
  if (state.sessionType !== "") filters.sessionType = state.sessionType;
  const fromMs = state.from === "" ? undefined : localDayStartMs(state.from);
  const toMs = state.to === "" ? undefined : localDayEndMs(state.to);
  if (fromMs !== undefined) filters.fromMs = fromMs;
  if (toMs !== undefined) filters.toMs = toMs;
  filters.origin = state.origin;
  filters.favoritesOnly = state.favoritesOnly;
  return filters;
}

// The number the "Filters (n)" button shows: the search field does not count.
export function activeFilterCount(state: FilterState): number {
  let count = 0;
  for (const value of [state.gameId, state.carKey, state.trackKey, state.sessionType, state.from, state.to]) if (value !== "") count += 1;
  if (state.origin !== "all") count += 1;
  if (state.favoritesOnly) count += 1;
  return count;
}

// Whether any field, the search included, differs from its default.
export function filtersDiffer(state: FilterState): boolean {
  return state.search !== "" || activeFilterCount(state) > 0;
}

// One user change: a game clears the car and track, a car clears the track, the search is cut to
// its length, and a day that would put "from" after "to" is refused.
export function changeFilters(state: FilterState, patch: Partial<FilterState>): FilterState {
  const next = { ...state, ...patch };
  if (patch.gameId !== undefined && patch.gameId !== state.gameId) {
    next.carKey = "";
    next.trackKey = "";
  }
  if (patch.carKey !== undefined && patch.carKey !== state.carKey && patch.trackKey === undefined) next.trackKey = "";
  if ([...next.search].length > kMaxSearch) next.search = [...next.search].slice(0, kMaxSearch).join("");
  if (next.from !== "" && !kIsoDay.test(next.from)) next.from = state.from;
  if (next.to !== "" && !kIsoDay.test(next.to)) next.to = state.to;
  if (next.from !== "" && next.to !== "" && next.from > next.to) {
    if (patch.from !== undefined) next.from = state.from;
    if (patch.to !== undefined) next.to = state.to;
  }
  return next;
}
