// The track map the back end answers to `track_map`, read as this interface trusts it: the two
// edge lines must be lists of equal length of finite [x, z] pairs in metres, and no list may be
// longer than the back end ever sends; an answer of any other shape is no map. Entries of the
// other lists that are not what they should be are left out one by one.
import { isRecord } from "../host/types";

export type MapPoint = readonly [number, number];

export type BoardSource = "estimated" | "confirmed" | "community" | "mine";

export interface MapBoard {
  n: number;
  feet: boolean;
  x: number;
  z: number;
  left: boolean;
  source: BoardSource;
  corner: string;
  entryM: number;
  reference: string;
}

export interface MapLabel {
  name: string;
  x: number;
  z: number;
}

// A surface sample: the cell's centre in metres and its kind (2 kerb, 4 grass, 8 sand, 16 dirt).
export interface MapMark {
  x: number;
  z: number;
  kind: number;
}

export interface TrackMap {
  id: string | null;
  key: string | null;
  name: string;
  layout: string;
  quality: string;
  closed: boolean;
  left: MapPoint[];
  right: MapPoint[];
  walls: MapPoint[][];
  runoff: MapPoint[][];
  labels: MapLabel[];
  boards: MapBoard[];
  marks: MapMark[];
  markSize: number; // metres per mark cell, always positive
  surfaceLaps: number;
}

// The back end's own limits: points of a learned or pack line, cells of a surface grid.
export const kMaxLinePoints = 50_000;
export const kMaxMarks = 400_000;
export const kMaxLines = 4_096;
export const kMaxItems = 10_000;
export const kDefaultMarkSize = 1.5;

const kSources: readonly BoardSource[] = ["estimated", "confirmed", "community", "mine"];

const finite = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);
const text = (value: unknown): string => (typeof value === "string" ? value : "");

function point(value: unknown): MapPoint | null {
  if (!Array.isArray(value) || value.length < 2) return null;
  const [x, z] = value as unknown[];
  return finite(x) && finite(z) ? [x, z] : null;
}

// Every entry a finite pair, else null.
function strictLine(value: unknown): MapPoint[] | null {
  if (!Array.isArray(value) || value.length > kMaxLinePoints) return null;
  const line: MapPoint[] = new Array(value.length);
  for (let at = 0; at < value.length; ++at) {
    const p = point(value[at]);
    if (!p) return null;
    line[at] = p;
  }
  return line;
}

// A list of lines with the broken points left out; null when the list is too long.
function lines(value: unknown): MapPoint[][] | null {
  if (value === undefined || value === null) return [];
  if (!Array.isArray(value) || value.length > kMaxLines) return null;
  const out: MapPoint[][] = [];
  for (const entry of value) {
    if (!Array.isArray(entry)) continue;
    if (entry.length > kMaxLinePoints) return null;
    const line: MapPoint[] = [];
    for (const item of entry) {
      const p = point(item);
      if (p) line.push(p);
    }
    out.push(line);
  }
  return out;
}

function list<T>(value: unknown, limit: number, read: (entry: unknown) => T | null): T[] | null {
  if (value === undefined || value === null) return [];
  if (!Array.isArray(value) || value.length > limit) return null;
  const out: T[] = [];
  for (const entry of value) {
    const item = read(entry);
    if (item) out.push(item);
  }
  return out;
}

function readMark(entry: unknown): MapMark | null {
  if (!Array.isArray(entry) || entry.length < 3) return null;
  const [x, z, kind] = entry as unknown[];
  return finite(x) && finite(z) && finite(kind) ? { x, z, kind } : null;
}

function readLabel(entry: unknown): MapLabel | null {
  if (!isRecord(entry) || !finite(entry.x) || !finite(entry.z)) return null;
  return { name: text(entry.name), x: entry.x, z: entry.z };
}

export function readBoard(entry: unknown): MapBoard | null {
  if (!isRecord(entry) || !finite(entry.x) || !finite(entry.z) || !finite(entry.n)) return null;
  const source = kSources.includes(entry.source as BoardSource) ? (entry.source as BoardSource) : "estimated";
  return {
    n: entry.n,
    feet: entry.feet === true,
    x: entry.x,
    z: entry.z,
    left: entry.left === true,
    source,
    corner: text(entry.corner),
    entryM: finite(entry.entryM) ? entry.entryM : 0,
    reference: text(entry.reference),
  };
}

export function readTrackMap(answer: unknown): TrackMap | null {
  if (!isRecord(answer)) return null;
  const left = strictLine(answer.left);
  const right = strictLine(answer.right);
  if (!left || !right || left.length !== right.length) return null;
  const walls = lines(answer.walls);
  const runoff = lines(answer.runoff);
  const labels = list(answer.labels, kMaxItems, readLabel);
  const boards = list(answer.boards, kMaxItems, readBoard);
  const marks = list(answer.marks, kMaxMarks, readMark);
  if (!walls || !runoff || !labels || !boards || !marks) return null;
  const markSize = finite(answer.markSize) && answer.markSize > 0 ? answer.markSize : kDefaultMarkSize;
  return {
    id: typeof answer.id === "string" ? answer.id : null,
    key: typeof answer.key === "string" ? answer.key : null,
    name: text(answer.name),
    layout: text(answer.layout),
    quality: text(answer.quality),
    closed: answer.closed === true,
    left,
    right,
    walls,
    runoff,
    labels,
    boards,
    marks,
    markSize,
    surfaceLaps: finite(answer.surfaceLaps) ? answer.surfaceLaps : 0,
  };
}
