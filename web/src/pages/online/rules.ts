// The Online page's pure rules: what is offered to whom, how scores and periods are written,
// and which message a failure code shows. Every input here comes from the service or the back
// end, so each reader tolerates any shape.
import type { TeamRole } from "../../online/account";
import { kDash, lapTimeText } from "../../viewer/time_text";

export const kPageSize = 50;
export const kUserNameMax = 32;
export const kPasswordMax = 128;
export const kTeamNameMax = 80;
export const kInviteCodeLength = 64;
export const kNoteMax = 2_000;
export const kExerciseMax = 2_000;
export const kChallengeTitleMax = 80;
const kDayMs = 86_400_000;

// Up to two initials: the first letter of each blank-separated word of the name, else the
// user name's first letter, else "?".
export function initials(name: string, username: string): string {
  const words = name.split(/\s+/).filter((word) => word !== "");
  const letters = words.slice(0, 2).map((word) => Array.from(word)[0] ?? "");
  if (letters.length > 0) return letters.join("").toUpperCase();
  const first = Array.from(username.trim())[0];
  return first ? first.toUpperCase() : "?";
}

export type Metric = "bestLap" | "consistency";

// A board's score: a lap time for best lap ("1:32.045"), a percentage with three decimals for
// consistency.
export function scoreText(value: number, metric: Metric): string {
  if (metric === "bestLap") return lapTimeText(value);
  return Number.isFinite(value) ? `${value.toFixed(3)}%` : kDash;
}

const two = (n: number) => String(n).padStart(2, "0");

// A local date and time to the minute, as a datetime-local field holds it.
export function localInputText(ms: number): string {
  const at = new Date(ms);
  return `${at.getFullYear()}-${two(at.getMonth() + 1)}-${two(at.getDate())}T${two(at.getHours())}:${two(at.getMinutes())}`;
}

// A datetime-local field's text as milliseconds in the computer's time zone, or null.
export function localInputMs(text: string): number | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})$/.exec(text);
  if (!match) return null;
  const [, y, mo, d, h, mi] = match.map(Number);
  const at = new Date(y ?? 0, (mo ?? 1) - 1, d ?? 1, h ?? 0, mi ?? 0);
  return Number.isFinite(at.getTime()) ? at.getTime() : null;
}

// The creation form's default period: from a day before now to a week after, local time.
export function defaultPeriod(nowMs: number): { start: string; end: string } {
  return { start: localInputText(nowMs - kDayMs), end: localInputText(nowMs + 7 * kDayMs) };
}

// A `query_sessions` row that may be shared: recorded here live, not a copy of another
// driver's session, closed, ended and with a whole number of laps above 0 (a fraction is no
// lap count: the row reader makes 5e-324 laps 0).
export function uploadEligible(row: unknown): boolean {
  if (typeof row !== "object" || row === null) return false;
  const { source, driver, status, endedMs, laps } = row as Record<string, unknown>;
  const noDriver = driver === undefined || driver === null || driver === "";
  return source === "live" && noDriver && status === "closed" && typeof endedMs === "number" && Number.isFinite(endedMs) && Number.isInteger(laps) && (laps as number) > 0;
}

// Next is disabled when the following page would start at or after the total.
export const nextDisabled = (offset: number, total: number) => offset + kPageSize >= total;

export const inviteSubmittable = (code: string) => code.length === kInviteCodeLength;

export const mayGiveFeedback = (role: TeamRole | null) => role === "owner" || role === "coach";

// An owner removes any feedback; a coach only what they wrote.
export const mayRemoveFeedback = (role: TeamRole | null, accountId: number, authorId: number) => role === "owner" || (role === "coach" && accountId === authorId);

// A shared session goes away by its own driver or the team's owner.
export const mayRemoveSession = (role: TeamRole | null, accountId: number, driverId: number) => role === "owner" || accountId === driverId;

// The page banner's message for the store's error code.
export function bannerKey(code: string): string {
  switch (code) {
    case "invalidCredentials":
      return "online.error.credentials";
    case "unauthorized":
      return "online.error.unauthorized";
    case "invalidInvite":
    case "alreadyMember":
      return "online.error.invite";
    case "quota":
      return "online.error.quota";
    case "rateLimited":
    case "busy":
      return "online.error.rate";
    case "logoutUnavailable":
      return "online.error.logout";
    default:
      return "online.error";
  }
}

// The team library's message for a failed action's code.
export function libraryKey(code: string): string {
  switch (code) {
    case "invalidSession":
    case "tooLarge":
    case "invalidLap":
      return "online.invalidSession";
    case "sessionChanged":
      return "online.sessionChanged";
    case "quota":
      return "online.error.quota";
    default:
      return "online.error";
  }
}

// The account portal on the maker's web service, or null when the build names no valid host.
export function portalUrl(makerHost: string, language: string): string | null {
  if (makerHost.trim() === "") return null;
  try {
    const base = new URL(/^[a-z][a-z0-9+.-]*:\/\//i.test(makerHost) ? makerHost : `https://${makerHost}`);
    if (base.protocol !== "https:" && base.protocol !== "http:") return null;
    return new URL(language.startsWith("pt") ? "/pt/painel" : "/en/dashboard", base.origin).href;
  } catch {
    return null;
  }
}

export interface SourceContext {
  gameId: string;
  carKey: string;
  trackKey: string;
}

export interface Source extends SourceContext {
  id: number;
  teamId: number | null;
  trackName: string;
  carName: string;
  startedMs: number | null;
}

export const sourceUsable = (source: Source) => source.gameId !== "" && source.carKey !== "" && source.trackKey !== "";

// The sources a board can be entered with: usable, of its context, and for a team challenge
// shared with that team.
export function sourcesFor(sources: readonly Source[], board: SourceContext & { scope: string; teamId: number | null }): Source[] {
  return sources.filter(
    (source) =>
      sourceUsable(source) &&
      source.gameId === board.gameId &&
      source.carKey === board.carKey &&
      source.trackKey === board.trackKey &&
      (board.scope !== "team" || (board.teamId !== null && source.teamId === board.teamId)),
  );
}

// The scopes a new challenge may have: team only with a selected team whose role is not driver.
export function creatableScopes(teamId: number | null, role: TeamRole | null): Array<"global" | "team"> {
  return teamId !== null && role !== null && role !== "driver" ? ["global", "team"] : ["global"];
}

// The creation form's contexts: usable sources, for a team scope only those of that team.
export function contextsFor(sources: readonly Source[], scope: "global" | "team", teamId: number | null): Source[] {
  return sources.filter((source) => sourceUsable(source) && (scope !== "team" || (teamId !== null && source.teamId === teamId)));
}
