// The analysis page.
import type { Table } from "../../table";

export default (): Table => ({
  "analysis.compareWith": "Compare with another lap",
  "analysis.empty": "No stored sessions with detailed laps yet: drive a few laps and they appear here.",
  "analysis.hint": "Study one lap, compare laps, read the session report and follow your progress.",
  "analysis.lap": "Lap",
  "analysis.open": "Analyse",
  "analysis.pickLap": "Choose a session and a lap to see it on the track.",
  "analysis.session": "Session",
  "analysis.tab.compare": "Compare laps",
  "analysis.tab.lap": "One lap",
  "analysis.tab.report": "Session report",
  "analysis.tabTip.compare": "Put two laps side by side and see where the time goes.",
  "analysis.tabTip.lap": "Replay one lap on the track map with its channels.",
  "analysis.tabTip.multilap": "Overlay up to four laps channel by channel.",
  "analysis.tabTip.progress": "Follow your best, average and consistency across sessions.",
  "analysis.tabTip.report": "Read the session's findings and what to work on.",
  "analysis.tabTip.training": "Plan and track your training exercises.",
  "analysis.title": "Analysis",
  "analysis.track": "Track",
  "analysis.viewLap": "See on the track",
});
