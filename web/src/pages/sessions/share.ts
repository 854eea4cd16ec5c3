// Sharing sessions: the driver name a shared file carries and the file name the save dialog
// suggests. Driver names and track names come from friends' files and the back end, so the
// suggestion keeps no character that a file system reads as a path or refuses.
import type { SessionRow } from "./answers";

export const kShareExtension = "gt7session";
export const kMaxShareName = 120;

// The followed driver's name while following, else the own name; `unnamed` when it is blank.
export function shareDriverName(following: boolean, followedName: string, ownName: string, unnamed: string): string {
  const name = (following ? followedName : ownName).trim();
  return name === "" ? unnamed : name;
}

// The UTC day of a time as year-month-day; empty for a time that is no date.
export function utcDay(ms: number): string {
  if (!Number.isFinite(ms)) return "";
  const date = new Date(ms);
  return Number.isNaN(date.getTime()) ? "" : date.toISOString().slice(0, 10);
}

// Control characters, "/", "\" and <>:"|?* become "_".
export function safeFileText(name: string): string {
  // biome-ignore lint/suspicious/noControlCharactersInRegex: control characters are what it replaces
  return name.replace(/[\u0000-\u001f\u007f-\u009f/\\<>:"|?*]/g, "_");
}

// "{driver} - {track} - {UTC day}.gt7session", at most 120 characters with the extension.
export function shareFileName(row: Pick<SessionRow, "driver" | "trackName" | "startedMs">, driver: string): string {
  const own = row.driver !== null && row.driver.trim() !== "" ? row.driver : driver;
  const stem = safeFileText(`${own.trim()} - ${row.trackName} - ${utcDay(row.startedMs)}`);
  const room = kMaxShareName - kShareExtension.length - 1;
  return `${[...stem].slice(0, room).join("")}.${kShareExtension}`;
}
