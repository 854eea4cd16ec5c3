// Lap exports.
import type { Table } from "../../table";

export default (): Table => ({
  "export.allCsv": "Export laps (CSV)",
  "export.failed": "Could not export: {error}",
  "export.hint": "CSV opens in spreadsheets; MoTeC files open in MoTeC i2.",
  "export.lapCsv": "This lap as CSV",
  "export.lapMotec": "This lap for MoTeC i2 (.ld)",
  "export.saved": "Saved: {name}",
});
