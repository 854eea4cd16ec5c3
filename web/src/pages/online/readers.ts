// The Online page's service answers read as outside input: every field type-checked, entries
// of another shape left out, lists bounded. Texts stay texts; the page sets them as text only.
import { readSessionRow, type SessionRow } from "../sessions/answers";
import { type Metric, type Source, uploadEligible } from "./rules";

const kMaxEntries = 1_000;

const record = (value: unknown): Record<string, unknown> | null =>
  typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
const finite = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);
const text = (value: unknown): string => (typeof value === "string" ? value : "");
const orNull = (value: unknown): number | null => (finite(value) ? value : null);

// A list under `items` (or the answer itself) with its `total` (at least the entries read).
function listOf<T>(answer: unknown, read: (entry: unknown) => T | null): { items: T[]; total: number } {
  const data = record(answer);
  const list = Array.isArray(answer) ? answer : data?.items;
  const items: T[] = [];
  if (Array.isArray(list)) {
    for (const entry of list.slice(0, kMaxEntries)) {
      const item = read(entry);
      if (item !== null) items.push(item);
    }
  }
  const total = finite(data?.total) && data.total >= 0 ? Math.floor(data.total) : items.length;
  return { items, total: Math.max(total, items.length) };
}

export interface SharedLap {
  lapId: number;
  number: number;
  timeMs: number | null;
}

export interface SharedSession {
  id: number;
  driver: string;
  driverId: number;
  trackName: string;
  carName: string;
  startedMs: number | null;
  laps: SharedLap[];
}

function readLap(value: unknown): SharedLap | null {
  const lap = record(value);
  if (!lap || !finite(lap.lapId) || !finite(lap.number)) return null;
  return { lapId: lap.lapId, number: lap.number, timeMs: orNull(lap.timeMs) };
}

export function readSharedSession(value: unknown): SharedSession | null {
  const entry = record(value);
  if (!entry || !finite(entry.id) || !finite(entry.driverId)) return null;
  const summary = record(entry.summary) ?? {};
  const laps = Array.isArray(summary.laps)
    ? summary.laps
        .slice(0, kMaxEntries)
        .map(readLap)
        .filter((lap) => lap !== null)
    : [];
  return {
    id: entry.id,
    driver: text(entry.driver),
    driverId: entry.driverId,
    trackName: text(summary.trackName),
    carName: text(summary.carName),
    startedMs: orNull(summary.startedMs),
    laps,
  };
}

export const readSharedPage = (answer: unknown) => listOf(answer, readSharedSession);

export type FeedbackStatus = "planned" | "practicing" | "completed";
export const kFeedbackStatuses: readonly FeedbackStatus[] = ["planned", "practicing", "completed"];

export interface Feedback {
  id: number;
  author: string;
  authorId: number;
  lapId: number | null;
  note: string;
  exercise: string;
  status: FeedbackStatus;
}

export function readFeedback(value: unknown): Feedback | null {
  const entry = record(value);
  if (!entry || !finite(entry.id) || !finite(entry.authorId)) return null;
  const status = kFeedbackStatuses.includes(entry.status as FeedbackStatus) ? (entry.status as FeedbackStatus) : "planned";
  return { id: entry.id, author: text(entry.author), authorId: entry.authorId, lapId: orNull(entry.lapId), note: text(entry.note), exercise: text(entry.exercise), status };
}

export const readFeedbackList = (answer: unknown) => listOf(answer, readFeedback).items;

export type Scope = "global" | "team";

export interface ChallengeSummary {
  id: number;
  title: string;
  scope: Scope;
  metric: Metric;
}

const readScope = (value: unknown): Scope | null => (value === "global" || value === "team" ? value : null);
const readMetric = (value: unknown): Metric | null => (value === "bestLap" || value === "consistency" ? value : null);

export function readChallengeSummary(value: unknown): ChallengeSummary | null {
  const entry = record(value);
  const scope = readScope(entry?.scope);
  const metric = readMetric(entry?.metric);
  if (!entry || !finite(entry.id) || !scope || !metric) return null;
  return { id: entry.id, title: text(entry.title), scope, metric };
}

export const readChallengePage = (answer: unknown) => listOf(answer, readChallengeSummary);

export interface BoardItem {
  rank: number;
  name: string;
  username: string;
  score: number;
  meanMs: number;
  laps: number;
}

export interface Challenge extends ChallengeSummary {
  gameId: string;
  carKey: string;
  trackKey: string;
  carName: string;
  trackName: string;
  teamId: number | null;
  creatorId: number | null;
  startsAt: number | null;
  endsAt: number | null;
}

export interface Board {
  challenge: Challenge;
  items: BoardItem[];
  offset: number;
  total: number;
}

function readItem(value: unknown): BoardItem | null {
  const item = record(value);
  if (!item || !finite(item.rank) || !finite(item.score)) return null;
  return {
    rank: item.rank,
    name: text(item.name),
    username: text(item.username),
    score: item.score,
    meanMs: finite(item.meanMs) ? item.meanMs : Number.NaN,
    laps: finite(item.laps) ? item.laps : 0,
  };
}

// A board, or null when its challenge is not readable.
export function readBoard(answer: unknown): Board | null {
  const data = record(answer);
  const head = record(data?.challenge);
  const summary = readChallengeSummary(head);
  if (!data || !head || !summary) return null;
  const { items, total } = listOf(data, readItem);
  return {
    challenge: {
      ...summary,
      gameId: text(head.gameId),
      carKey: text(head.carKey),
      trackKey: text(head.trackKey),
      carName: text(head.carName),
      trackName: text(head.trackName),
      teamId: orNull(head.teamId),
      creatorId: orNull(head.creatorId),
      startsAt: orNull(head.startsAt),
      endsAt: orNull(head.endsAt),
    },
    items,
    offset: finite(data.offset) && data.offset >= 0 ? Math.floor(data.offset) : 0,
    total,
  };
}

export function readSource(value: unknown): Source | null {
  const entry = record(value);
  if (!entry || !finite(entry.id)) return null;
  const summary = record(entry.summary) ?? {};
  return {
    id: entry.id,
    teamId: orNull(entry.teamId),
    gameId: text(summary.gameId),
    carKey: text(summary.carKey),
    trackKey: text(summary.trackKey),
    trackName: text(summary.trackName),
    carName: text(summary.carName),
    startedMs: orNull(summary.startedMs),
  };
}

export const readSources = (answer: unknown) => listOf(answer, readSource).items;

export type LocalRow = SessionRow & { source: string };

// The eligible rows of a `query_sessions` page, read as the Sessions page reads them.
export function readLocalPage(answer: unknown): { items: LocalRow[]; total: number } {
  const data = record(answer);
  const rows = Array.isArray(data?.items) ? data.items.slice(0, kMaxEntries) : [];
  const items: LocalRow[] = [];
  for (const raw of rows.filter(uploadEligible)) {
    const row = readSessionRow(raw);
    if (row) items.push({ ...row, source: text((raw as Record<string, unknown>).source) });
  }
  const total = finite(data?.total) && data.total >= 0 ? Math.floor(data.total) : rows.length;
  return { items, total };
}
