// The back end's answers for the session analysis block and the expanded row's panels,
// captured from `varnell-devtools request` on a data directory of two stored five-lap GT7 demo
// sessions (tests/fixtures/report/; the lap trace and track map are the lap study's).
import { readFileSync } from "node:fs";

const fixture = (dir: string, name: string): unknown => JSON.parse(readFileSync(new URL(`../fixtures/${dir}/${name}.json`, import.meta.url), "utf8"));

export const kReportSessions = fixture("report", "query_sessions") as { items: Record<string, unknown>[]; total: number };
export const kReportSessionId = kReportSessions.items[0]?.id as string;
export const kSessionReport = fixture("report", "session_report") as Record<string, unknown>;
export const kLapAnalyses = fixture("report", "lap_analyses");
export const kSessionStints = fixture("report", "session_stints");
export const kReportLaps = fixture("report", "list_laps") as Record<string, unknown>[];
export const kRaceHistory = fixture("report", "session_race_history");
export const kReportTrace = fixture("study", "lap_trace_own");
export const kReportTrackMap = fixture("study", "track_map");

// The captured report with one braking finding in zone 2, so guided coaching has one
// opportunity to save.
export function reportWithFinding(): Record<string, unknown> {
  return { ...kSessionReport, findings: [{ kind: "brakeLater", zone: 2, gainMs: 240, values: { m: 12 } }] };
}

// The back end's refusal once 200 training goals are stored.
export const kGoalLimit = { code: "failed", message: "training goal limit reached (200)" };
