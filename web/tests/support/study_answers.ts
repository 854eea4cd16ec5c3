// The back end's answers for the lap study's browser test and benchmark, captured with
// `varnell-devtools request` on a data directory of two stored three-lap GT7 demo sessions
// and a third imported from one of them as driver "Guest 2" (tests/fixtures/study/; the trace
// keeps the ten channels the study reads of the 49 stored, and track_map is the answer to the
// path of the own lap 1 thinned as the study sends it).
import { readFileSync } from "node:fs";

const fixture = (name: string): unknown => JSON.parse(readFileSync(new URL(`../fixtures/study/${name}.json`, import.meta.url), "utf8"));

export const kStudySessions = fixture("query_sessions") as { items: Record<string, unknown>[]; total: number };
export const kOwnLaps = fixture("list_laps_own") as Record<string, unknown>[];
export const kOwnAnalyses = fixture("lap_analyses_own") as Record<string, unknown>[];
export const kOwnTrace = fixture("lap_trace_own") as { t: number[]; channels: Record<string, number[]> };
export const kTrackMap = fixture("track_map");
