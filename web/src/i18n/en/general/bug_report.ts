// Problem reports.
import type { Table } from "../../table";

export default (): Table => ({
  "bugReport.error": "Report this error",
  "bugReport.failed": "Could not open the browser. Try again.",
  "bugReport.hint": "Open the website form to review and send a report",
  "bugReport.id": "Error ID: {id}",
  "bugReport.label": "Report a problem",
  "bugReport.opening": "Opening form…",
});
