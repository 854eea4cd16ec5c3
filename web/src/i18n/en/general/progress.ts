// Progress charts on the analysis page.
import type { Table } from "../../table";

export default (): Table => ({
  "progress.combination": "Car and track",
  "progress.eligibility": "Only official laps count: valid, complete, timed by the game and not in the pits.",
  "progress.empty": "No sessions with an identified car and track yet.",
  "progress.excludedLaps": "Other recorded laps",
  "progress.lapCounts": "Official / recorded",
  "progress.loadFailed": "Progress could not be loaded. Try again.",
  "progress.metric.averageMs": "Average pace",
  "progress.metric.bestLapMs": "Best lap",
  "progress.metric.consistencyMs": "Consistency",
  "progress.noPlot": "Not enough official laps to plot this metric.",
  "progress.noSessions": "No eligible sessions in this period.",
  "progress.organize": "Organize sessions",
  "progress.samples": "{invalid} invalid · {estimated} estimated",
  "progress.table": "Session-by-session progress",
  "progress.title": "Progress",
  "progress.valid": "Valid laps",
});
