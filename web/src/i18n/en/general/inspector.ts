// The telemetry inspector page.
import type { Table } from "../../table";

export default (): Table => ({
  "inspector.available": "Available",
  "inspector.channel": "Channel",
  "inspector.raw": "Raw packet diagnostics",
  "inspector.search": "Filter channels…",
  "inspector.source": "Source",
  "inspector.title": "Telemetry inspector",
  "inspector.unavailable": "Not sent by GT7 (UNAVAILABLE)",
  "inspector.unavailable.help": "GT7's telemetry does not carry these values, so no widget can show them.",
  "inspector.unit": "Unit",
  "inspector.updated": "Updated",
  "inspector.value": "Value",
});
