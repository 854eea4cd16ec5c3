// The telemetry inspector page.
import { family } from "../../table";

export default family("inspector", {
  available: "Available",
  channel: "Channel",
  raw: "Raw packet diagnostics",
  search: "Filter channels…",
  source: "Source",
  title: "Telemetry inspector",
  unavailable: "Not sent by GT7 (UNAVAILABLE)",
  "unavailable.help": "GT7's telemetry does not carry these values, so no widget can show them.",
  unit: "Unit",
  updated: "Updated",
  value: "Value",
});
