// Hints of the analysis bench (sessions copied from a driver).
import type { Table } from "../../table";

export default (): Table => ({
  "bench.copied": "{n} session(s) on this device. They stay here after disconnecting.",
  "bench.copyAll": "Download these sessions to this device",
  "bench.copyFailed": "Could not download:",
  "bench.copying": "Downloading {n}…",
  "bench.copyOne": "Download to this device",
  "bench.go": "Open the analysis bench",
  "bench.how": "Connect to a driver as engineer, then download their sessions to study them here.",
  "bench.pcOnly": "The analysis bench works in the computer app.",
  "bench.title": "Analysis bench",
});
