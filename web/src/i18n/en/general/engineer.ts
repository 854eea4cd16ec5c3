// The engineer desk.
import type { Table } from "../../table";

export default (): Table => ({
  "engineer.desk.analysis": "Last lap analysis",
  "engineer.desk.analysisHint": "Turn on to compare the driver's last lap with their best.",
  "engineer.desk.best": "best",
  "engineer.desk.edit": "Edit screen",
  "engineer.desk.follow": "Follow new laps",
  "engineer.desk.isBest": "it is the best lap",
  "engineer.desk.last": "last lap",
  "engineer.desk.live": "Live dashboard",
  "engineer.desk.newLaps": "{n} new lap(s)",
  "engineer.desk.noLaps": "No laps with detailed data yet.",
  "engineer.desk.noScreen": "No dashboard",
  "engineer.desk.screenHint": "Choose a screen to watch the driver's live dashboard.",
  "engineer.desk.showAnalysis": "Show analysis",
});
