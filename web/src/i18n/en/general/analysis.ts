// The analysis page.
import { family } from "../../table";

export default family("analysis", {
  compareWith: "Compare with another lap",
  empty: "No stored sessions with detailed laps yet: drive a few laps and they appear here.",
  hint: "Study one lap, compare laps, read the session report and follow your progress.",
  lap: "Lap",
  open: "Analyse",
  pickLap: "Choose a session and a lap to see it on the track.",
  session: "Session",
  "tab.compare": "Compare",
  "tab.lap": "Lap",
  "tab.report": "Report",
  "tabTip.compare": "Put two laps side by side and see where the time goes.",
  "tabTip.lap": "Replay one lap on the track map with its channels.",
  "tabTip.multilap": "Overlay up to four laps channel by channel.",
  "tabTip.progress": "Follow your best, average and consistency across sessions.",
  "tabTip.report": "Read the session's findings and what to work on.",
  "tabTip.training": "Plan and track your training exercises.",
  title: "Analysis",
  track: "Track",
  viewLap: "View lap",
});
