// The online client's and the braking boards' dump kinds: the endpoint rule, an answer read as
// the client reads it, the ranking loop's back-off, a mark's estimate, the boards merged for
// display by source and a point's distance along a track map; the Online page's initials,
// scores, default challenge period and upload rule.
import { readFileSync } from "node:fs";

import { alongTrackM, mergeForDisplay } from "../src/boards/geometry";
import { estimatedM } from "../src/boards/marking";
import { readCommunityList, readMark } from "../src/boards/records";
import { readAnswer } from "../src/online/answer";
import { resolveEndpoint } from "../src/online/endpoint";
import { backoffMs } from "../src/online/ranking";
import { defaultPeriod, initials, scoreText, uploadEligible } from "../src/pages/online/rules";
import { readTrackMap } from "../src/trackmap/map";

function json(text: string, what: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    throw new Error(`${what} is no JSON`);
  }
}

function number(text: string, what: string): number {
  const value = Number(text);
  if (text.trim() === "" || !Number.isFinite(value)) throw new Error(`${what} is no number`);
  return value;
}

// endpoint URL: the endpoint the client posts to, or "invalidURL".
export function dumpEndpoint(args: string[]): unknown {
  const [url] = args;
  if (url === undefined) return undefined;
  return resolveEndpoint(url) ?? "invalidURL";
}

// answer STATUS BODY-FILE [LOCATION]: {data} or {error}; a LOCATION makes it a redirect.
export function dumpAnswer(args: string[]): unknown {
  const [status, file, location] = args;
  if (status === undefined || file === undefined) return undefined;
  return readAnswer(number(status, "the status"), readFileSync(file, "utf8"), location !== undefined && location !== "");
}

export function dumpBackoff(args: string[]): unknown {
  const [failures] = args;
  return failures === undefined ? undefined : backoffMs(number(failures, "the failure count"));
}

// estimated-m ENTRY N FEET: where the estimate puts board N of a corner entered at ENTRY.
export function dumpEstimatedM(args: string[]): unknown {
  const [entry, n, feet] = args;
  if (entry === undefined || n === undefined) return undefined;
  return estimatedM(number(entry, "the entry"), number(n, "the board number"), feet === "true");
}

// board-merge FILE: FILE holds {map, community, mine} (a `track_map` answer, the community
// list, own marks); the merged boards by source.
export function dumpBoardMerge(args: string[]): unknown {
  const [file] = args;
  if (file === undefined) return undefined;
  const input = json(readFileSync(file, "utf8"), file) as { map?: unknown; community?: unknown; mine?: unknown };
  const mine = Array.isArray(input.mine) ? input.mine.map(readMark).filter((mark) => mark !== null) : [];
  const merged = mergeForDisplay(readTrackMap(input.map), readCommunityList(input.community), mine);
  const bySource: Record<string, unknown[]> = { estimated: [], confirmed: [], community: [], mine: [] };
  for (const board of merged) bySource[board.source]?.push(board);
  return bySource;
}

// along FILE X Z: the distance along FILE's track map at (X, Z), or null.
export function dumpAlong(args: string[]): unknown {
  const [file, x, z] = args;
  if (file === undefined || x === undefined || z === undefined) return undefined;
  const map = readTrackMap(json(readFileSync(file, "utf8"), file));
  return map ? alongTrackM(map, number(x, "X"), number(z, "Z")) : null;
}

// initials NAME USERNAME: the profile avatar's letters.
export function dumpInitials(args: string[]): unknown {
  const [name, username] = args;
  if (name === undefined) return undefined;
  return initials(name, username ?? "");
}

// score VALUE METRIC: a challenge board's score text (METRIC bestLap or consistency).
export function dumpScore(args: string[]): unknown {
  const [value, metric] = args;
  if (value === undefined || (metric !== "bestLap" && metric !== "consistency")) return undefined;
  return scoreText(number(value, "the score"), metric);
}

// period NOW-MS TZ: the creation form's default {start, end} in time zone TZ.
export function dumpPeriod(args: string[]): unknown {
  const [now, zone] = args;
  if (now === undefined) return undefined;
  if (zone !== undefined && zone !== "") process.env.TZ = zone;
  return defaultPeriod(number(now, "NOW-MS"));
}

// upload-eligible ROW-JSON: whether a `query_sessions` row is offered for upload.
export function dumpUploadEligible(args: string[]): unknown {
  const [row] = args;
  return row === undefined ? undefined : uploadEligible(json(row, "ROW-JSON"));
}
