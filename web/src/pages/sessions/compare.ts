// Which sessions "Compare this session" puts side by side, and the same-known-context rule: two
// rows share a known context when game, car and track are all set and equal.
import type { SessionRow } from "./answers";

type Context = Pick<SessionRow, "gameId" | "carKey" | "trackKey">;

const known = (value: string) => value.trim() !== "";

export function sameKnownContext(a: Context, b: Context): boolean {
  return known(a.gameId) && known(a.carKey) && known(a.trackKey) && a.gameId === b.gameId && a.carKey === b.carKey && a.trackKey === b.trackKey;
}

// A side: the session's best lap, which the comparison resolves from lap −1.
export interface CompareSide {
  sessionId: string;
  lap: number;
  timeMs: number;
}

export const sessionSide = (row: Pick<SessionRow, "id">): CompareSide => ({ sessionId: row.id, lap: -1, timeMs: 0 });

const isFriends = (row: Pick<SessionRow, "driver">) => row.driver !== null && row.driver !== "";

// A friend's session goes on side B against the first own session of the page with laps and the
// same known context (none when the page has none); an own session goes on side A alone.
export function compareSides(row: SessionRow, pageRows: readonly SessionRow[]): { a: CompareSide | null; b: CompareSide | null } {
  if (!isFriends(row)) return { a: sessionSide(row), b: null };
  const partner = pageRows.find((other) => other.id !== row.id && !isFriends(other) && other.laps > 0 && sameKnownContext(other, row));
  return { a: partner ? sessionSide(partner) : null, b: sessionSide(row) };
}
