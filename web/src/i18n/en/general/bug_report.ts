// Problem reports.
import { family } from "../../table";

export default family("bugReport", {
  error: "Report this error",
  failed: "Could not open the problem report page.",
  hint: "Open the website form to review and send a report",
  id: "Error ID: {id}",
  label: "Report a problem",
  opening: "Opening form…",
});
