// Progress charts on the analysis page.
import { family } from "../../table";

export default family("progress", {
  combination: "Car and track",
  eligibility: "Only official laps count: valid, complete, timed by the game and not in the pits.",
  empty: "No sessions with an identified car and track yet.",
  excludedLaps: "Other recorded laps",
  lapCounts: "Official / recorded",
  loadFailed: "Could not load your progress. Try again.",
  "metric.averageMs": "Average lap",
  "metric.bestLapMs": "Best lap",
  "metric.consistencyMs": "Consistency",
  noPlot: "Not enough official laps to plot this metric.",
  noSessions: "No sessions for this car and track.",
  organize: "Organize sessions",
  samples: "{invalid} invalid · {estimated} estimated",
  table: "Sessions",
  title: "Progress",
  valid: "Valid laps",
});
