// Errors shown anywhere.
import type { Table } from "../../table";

export default (): Table => ({
  "error.fileWrite": "Could not save the file: {detail}",
  "error.gameOpen": "Could not start {game}: {detail}",
  "error.generic": "Something went wrong: {detail}",
  "error.home": "Back to the dashboard",
  "error.ipRequired": "Enter the PlayStation's IP address in Settings → Connection.",
  "error.loadDocument": "Could not load the dashboards. Your current document has been kept.",
  "error.page": "Something went wrong on this screen.",
  "error.pageHint": "The rest of the app keeps working. Try again, or go back to the dashboard.",
  "error.panel": "This panel could not be shown.",
  "error.pcIpRequired": "Enter the address of the PC running {game} in Settings → Connection.",
  "error.recordLiveOnly": "Recording works only with a live connection.",
  "error.replayOpen": "Could not open the recording: {detail}",
  "error.retry": "Try again",
  "error.saveBeforeClose": "Your changes could not be saved, so the app stayed open. Try closing again.",
  "error.trackImport": "Could not import the track: {detail}",
});
