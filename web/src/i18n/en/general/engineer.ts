// The engineer desk.
import { family } from "../../table";

export default family("engineer", {
  "desk.analysis": "Last lap analysis",
  "desk.analysisHint": "Turn on to compare the driver's last lap with their best.",
  "desk.best": "best",
  "desk.edit": "Edit screen",
  "desk.follow": "Follow new laps",
  "desk.isBest": "it is the best lap",
  "desk.last": "last lap",
  "desk.live": "Live dashboard",
  "desk.newLaps": "{n} new lap(s)",
  "desk.noLaps": "No laps with detailed data yet.",
  "desk.noScreen": "No dashboard",
  "desk.screenHint": "Choose a screen to watch the driver's live dashboard.",
  "desk.showAnalysis": "Show analysis",
});
