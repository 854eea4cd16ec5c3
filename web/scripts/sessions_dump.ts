// The sessions page's dump kinds: what its pure parts make of a filter state, a `list_laps`
// answer, a list of lap numbers or a session row.
import { readFileSync } from "node:fs";

import { readLaps, readSessionRow } from "../src/pages/sessions/answers";
import { changeFilters, defaultFilters, type FilterState, queryFilters } from "../src/pages/sessions/filters";
import { bestLapIndex, bestLapMs } from "../src/pages/sessions/laps";
import { lapRanges, setupGroups, setupLetter } from "../src/pages/sessions/setup_groups";
import { shareFileName } from "../src/pages/sessions/share";
import { probeSessions } from "../tests/support/sessions_probe";

function json(text: string, what: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    throw new Error(`${what} is no JSON`);
  }
}

// filters STATE-JSON: the `filters` sent for a filter state (unnamed fields at their defaults).
export function dumpFilters(args: string[]): unknown {
  if (args[0] === undefined) return undefined;
  const state = json(args[0], "the state");
  if (typeof state !== "object" || state === null) throw new Error("the state is no object");
  return queryFilters(changeFilters(defaultFilters(), state as Partial<FilterState>));
}

// setup-groups FILE: the groups of a `list_laps` answer.
export function dumpSetupGroups(args: string[]): unknown {
  if (args[0] === undefined) return undefined;
  const groups = setupGroups(readLaps(json(readFileSync(args[0], "utf8"), args[0])));
  return groups.map((group, at) => ({
    name: setupLetter(at),
    setup: group.setup,
    laps: lapRanges(group.laps.map((lap) => lap.number)),
    best: group.best,
    mean: group.mean,
    changed: [...group.changed],
  }));
}

// lap-ranges LIST: "1,2,3,5,6" as the group header writes it.
export function dumpLapRanges(args: string[]): unknown {
  if (args[0] === undefined) return undefined;
  const numbers = args[0].split(",").map((part) => Number(part.trim()));
  if (numbers.some((value) => !Number.isInteger(value))) throw new Error("the list holds a value that is no whole number");
  return lapRanges(numbers);
}

// best-lap FILE: the best lap of a `list_laps` answer, {timeMs, lap, lapId} or null.
export function dumpBestLap(args: string[]): unknown {
  if (args[0] === undefined) return undefined;
  const laps = readLaps(json(readFileSync(args[0], "utf8"), args[0]));
  const at = bestLapIndex(laps);
  const lap = laps[at];
  return lap ? { timeMs: bestLapMs(laps), lap: lap.number, lapId: lap.lapId } : null;
}

// share-name ROW-JSON DRIVER: the file name the share dialog suggests.
export function dumpShareName(args: string[]): unknown {
  const [text, driver] = args;
  if (text === undefined || driver === undefined) return undefined;
  const row = readSessionRow({ id: "row", ...(json(text, "the row") as object) });
  if (!row) throw new Error("the row is no session row");
  return shareFileName(row, driver);
}

// sessions: the built page in Chromium answered with the back end's captured answers.
export async function dumpSessionsPage(dist: string): Promise<unknown> {
  const report = await probeSessions(dist);
  const { rows, laps, csvSaved, importRefusedToast, recordDisabled, deleteAsked, screenshots, consoleErrors } = report;
  return { rows, laps, csvSaved, importRefusedToast, recordDisabled, deleteAsked, screenshots, consoleErrors };
}
