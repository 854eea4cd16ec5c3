// The boards kept in the page's local storage and downloaded from the online service, read as
// outside input: only well-typed entries are kept, anything else starts empty.
export interface CommunityBoard {
  trackKey: string;
  n: number;
  x: number;
  z: number;
  left: boolean;
  feet: boolean;
  count: number; // drivers who marked it
}

// The fields of a mark as the driver makes it.
export interface MarkFields {
  gameId: string;
  trackKey: string;
  trackName: string;
  n: number;
  feet: boolean;
  left: boolean;
  x: number;
  z: number;
  entryM: number | null;
  estimatedM: number | null;
  alongM: number | null;
  corner: string | null;
}

export interface OwnMark extends MarkFields {
  id: string;
  createdMs: number;
  sent: boolean;
}

export interface StoredBoards {
  community: CommunityBoard[];
  fetchedMs: number;
  mine: OwnMark[];
}

export const kStorageKey = "varnell.boards.v1";
// More than the service lists or a driver marks: the rest of a longer list is not read.
export const kMaxCommunity = 50_000;
export const kMaxMarks = 10_000;
const kMaxText = 200;

type Fields = Record<string, unknown>;
const record = (value: unknown): Fields | null => (typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Fields) : null);
const finite = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);
const shortText = (value: unknown): value is string => typeof value === "string" && value.length <= kMaxText;
const numberOrNull = (value: unknown): value is number | null => value === null || finite(value);
const textOrNull = (value: unknown): value is string | null => value === null || shortText(value);

export function readCommunityBoard(value: unknown): CommunityBoard | null {
  const entry = record(value);
  if (!entry || !shortText(entry.trackKey) || !finite(entry.n) || !finite(entry.x) || !finite(entry.z)) return null;
  if (typeof entry.left !== "boolean" || typeof entry.feet !== "boolean") return null;
  if (entry.count !== undefined && !finite(entry.count)) return null;
  return { trackKey: entry.trackKey, n: entry.n, x: entry.x, z: entry.z, left: entry.left, feet: entry.feet, count: entry.count === undefined ? 1 : (entry.count as number) };
}

export function readCommunityList(value: unknown): CommunityBoard[] {
  if (!Array.isArray(value)) return [];
  const out: CommunityBoard[] = [];
  for (const entry of value.slice(0, kMaxCommunity)) {
    const board = readCommunityBoard(entry);
    if (board) out.push(board);
  }
  return out;
}

// `boards.publicList`'s answer: {boards: list}; null for another shape.
export function readPublicList(answer: unknown): CommunityBoard[] | null {
  const boards = record(answer)?.boards;
  return Array.isArray(boards) ? readCommunityList(boards) : null;
}

export function readMark(value: unknown): OwnMark | null {
  const entry = record(value);
  if (!entry || !shortText(entry.id) || entry.id === "" || !finite(entry.createdMs) || typeof entry.sent !== "boolean") return null;
  if (!shortText(entry.gameId) || !shortText(entry.trackKey) || !shortText(entry.trackName)) return null;
  if (!finite(entry.n) || typeof entry.feet !== "boolean" || typeof entry.left !== "boolean" || !finite(entry.x) || !finite(entry.z)) return null;
  if (!numberOrNull(entry.entryM) || !numberOrNull(entry.estimatedM) || !textOrNull(entry.corner)) return null;
  // A mark stored before the along-track distance was kept reads it as null.
  const alongM = entry.alongM === undefined ? null : entry.alongM;
  if (!numberOrNull(alongM)) return null;
  return {
    id: entry.id,
    createdMs: entry.createdMs,
    sent: entry.sent,
    gameId: entry.gameId,
    trackKey: entry.trackKey,
    trackName: entry.trackName,
    n: entry.n,
    feet: entry.feet,
    left: entry.left,
    x: entry.x,
    z: entry.z,
    entryM: entry.entryM,
    estimatedM: entry.estimatedM,
    alongM,
    corner: entry.corner,
  };
}

// Missing, unreadable or mistyped parts read as empty lists and 0; a mark id seen twice keeps
// its first entry.
export function readStoredBoards(text: string | null | undefined): StoredBoards {
  let parsed: unknown;
  try {
    parsed = typeof text === "string" ? JSON.parse(text) : null;
  } catch {
    parsed = null;
  }
  const stored = record(parsed) ?? {};
  const mine: OwnMark[] = [];
  const seen = new Set<string>();
  if (Array.isArray(stored.mine))
    for (const entry of stored.mine.slice(0, kMaxMarks)) {
      const mark = readMark(entry);
      if (mark && !seen.has(mark.id)) {
        seen.add(mark.id);
        mine.push(mark);
      }
    }
  return {
    community: readCommunityList(stored.community),
    fetchedMs: finite(stored.fetchedMs) && stored.fetchedMs >= 0 ? stored.fetchedMs : 0,
    mine,
  };
}

// What a window writes back after its changes: the copy now in storage merged with its own.
// Marks are joined by id. `synced` holds the ids the window saw in storage at its last read or
// write: its own mark missing from storage now was removed by another window and stays out; one
// removed in this window stays out too; one sent in either copy is sent. The community list is
// the copy with the later download.
export function mergeStoredCopies(stored: StoredBoards, own: StoredBoards, removed: ReadonlySet<string>, synced: ReadonlySet<string> = new Set()): StoredBoards {
  const ownById = new Map(own.mine.map((mark) => [mark.id, mark]));
  const mine: OwnMark[] = [];
  const placed = new Set<string>();
  for (const mark of stored.mine) {
    if (removed.has(mark.id) || placed.has(mark.id)) continue;
    const mineToo = ownById.get(mark.id);
    mine.push(mineToo ? { ...mineToo, sent: mineToo.sent || mark.sent } : mark);
    placed.add(mark.id);
  }
  for (const mark of own.mine) {
    if (removed.has(mark.id) || placed.has(mark.id) || synced.has(mark.id)) continue;
    mine.push(mark);
    placed.add(mark.id);
  }
  const later = own.fetchedMs >= stored.fetchedMs ? own : stored;
  return { community: later.community, fetchedMs: later.fetchedMs, mine };
}
