// The expanded row's panels' dump kinds: pit visits paired from a captured
// `session_race_history` answer, a row's known context and the reference name rule.
import { readFileSync } from "node:fs";

import { isRecord } from "../src/host/types";
import { pairPitVisits, readRaceHistory } from "../src/pages/sessions/panels/race_history";
import { isKnownContext, validName } from "../src/pages/sessions/panels/references";

function json(text: string, what: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    throw new Error(`${what} is no JSON`);
  }
}

// pit-visits FILE: the visits, {entry, end, interrupted} with the events' ids (null: none).
export function dumpPitVisits(args: string[]): unknown {
  const [file] = args;
  if (file === undefined) return undefined;
  const history = readRaceHistory(json(readFileSync(file, "utf8"), file));
  return pairPitVisits(history.events).map((visit) => ({ entry: visit.entry?.id ?? null, end: visit.end?.id ?? null, interrupted: visit.interrupted }));
}

// known-context ROW-JSON: whether the row's game, car and track are known.
export function dumpKnownContext(args: string[]): unknown {
  const [row] = args;
  if (row === undefined) return undefined;
  const r = json(row, "the row");
  const text = (v: unknown) => (typeof v === "string" ? v : "");
  if (!isRecord(r)) return false;
  return isKnownContext({ gameId: text(r.gameId), carKey: text(r.carKey), trackKey: text(r.trackKey) });
}

// ref-name TEXT: whether a reference may take the name.
export function dumpRefName(args: string[]): unknown {
  const [name] = args;
  return name === undefined ? undefined : validName(name);
}
