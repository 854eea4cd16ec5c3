// Lap exports.
import { family } from "../../table";

export default family("export", {
  allCsv: "Export laps (CSV)",
  failed: "Could not export: {error}",
  hint: "CSV opens in spreadsheets; MoTeC files open in MoTeC i2.",
  lapCsv: "Export lap (CSV)",
  lapMotec: "Export lap (MoTeC)",
  saved: "Saved: {name}",
});
