// What the engineer desk's last-lap analysis reads of the driver's library (answered by the
// driver's app while following, so every answer is outside input): the session with laps that
// started last, its last traced lap A and its fastest valid traced lap B, and the pinned count.
import { isRecord } from "../../../host/types";
import { kRegularScreens } from "../../../dashboard/document/types";
import type { Zone } from "../../../study/corners";
import { type LapPick, zonesFor } from "../../../study/picks";

export interface DeskSession {
  id: string;
  // The session's driver name ("" for one's own).
  driver: string;
}

export interface DeskLaps {
  a: LapPick;
  // Null when A is itself the fastest valid lap, or no traced lap is valid.
  b: LapPick | null;
  aIsBest: boolean;
}

const finite = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

// The `list_sessions` row with laps whose start is the latest; null when there is none.
export function latestSession(answer: unknown): DeskSession | null {
  if (!Array.isArray(answer)) return null;
  let found: { row: DeskSession; startedMs: number } | null = null;
  for (const entry of answer) {
    if (!isRecord(entry) || typeof entry.id !== "string" || entry.id === "" || !finite(entry.laps) || entry.laps <= 0) continue;
    const startedMs = finite(entry.startedMs) ? entry.startedMs : Number.NEGATIVE_INFINITY;
    if (found === null || startedMs > found.startedMs) found = { row: { id: entry.id, driver: typeof entry.driver === "string" ? entry.driver.trim() : "" }, startedMs };
  }
  return found?.row ?? null;
}

// Among the laps of a `list_laps` answer that have a trace, the last is A; the fastest valid one
// is B unless it is A. Null without a traced lap.
export function deskLaps(sessionId: string, answer: unknown): DeskLaps | null {
  if (!Array.isArray(answer)) return null;
  let a: LapPick | null = null;
  let best: LapPick | null = null;
  for (const entry of answer) {
    if (!isRecord(entry) || entry.hasTrace !== true || !finite(entry.number)) continue;
    const lap: LapPick = {
      sessionId,
      lapId: typeof entry.lapId === "string" && entry.lapId !== "" ? entry.lapId : null,
      lap: Math.trunc(entry.number),
      timeMs: finite(entry.timeMs) ? entry.timeMs : 0,
    };
    if (a === null || lap.lap >= a.lap) a = lap;
    if (entry.valid === true && lap.timeMs > 0 && (best === null || lap.timeMs < best.timeMs)) best = lap;
  }
  if (a === null) return null;
  return { a, b: best === null || best === a ? null : best, aIsBest: best === a };
}

// The lap count the analysis works on: the live count while following new laps, else the
// count pinned when the switch went off; `newLaps` the laps completed since.
export function pinnedLaps(follow: boolean, liveCount: number, pinned: number): { count: number; newLaps: number } {
  if (follow) return { count: liveCount, newLaps: 0 };
  return { count: pinned, newLaps: Math.max(0, liveCount - pinned) };
}

// The study's names: the session's driver (else `you`), " · ", which lap, and its number.
export function deskNames(session: DeskSession, laps: DeskLaps, texts: { you: string; last: string; best: string; lapN: (n: number) => string }): [string, string] {
  const who = session.driver !== "" ? session.driver : texts.you;
  const name = (what: string, lap: LapPick) => `${who} · ${what} (${texts.lapN(lap.lap)})`;
  return [name(texts.last, laps.a), laps.b ? name(texts.best, laps.b) : ""];
}

export type DeskAnalysis = { state: "loading" } | { state: "none" } | { state: "ready"; session: DeskSession; laps: DeskLaps; zones: Zone[] };

// The session, its two laps and A's braking zones; any failure reads as no session.
export async function loadDeskAnalysis(ask: (method: string, params?: Record<string, unknown>) => Promise<unknown>): Promise<DeskAnalysis> {
  try {
    const session = latestSession(await ask("list_sessions"));
    if (!session) return { state: "none" };
    const laps = deskLaps(session.id, await ask("list_laps", { sessionId: session.id }));
    if (!laps) return { state: "none" };
    const zones = await ask("lap_analyses", { sessionId: session.id }).then(
      (answer) => zonesFor(laps.a, answer).filter((zone) => Number.isFinite(zone.startM)),
      () => [],
    );
    return { state: "ready", session, laps, zones };
  } catch {
    return { state: "none" };
  }
}

// The desk's screen setting: −1 (none) or a regular screen; anything else stored reads as none.
export const deskScreen = (value: unknown): number => (typeof value === "number" && Number.isInteger(value) && value >= 0 && value < kRegularScreens ? value : -1);
