// Errors shown anywhere.
import { family } from "../../table";

export default family("error", {
  fileWrite: "Could not save the file: {detail}",
  gameOpen: "Could not start {game}: {detail}",
  generic: "Something went wrong: {detail}",
  home: "Back to the dashboard",
  ipRequired: "Enter the PlayStation's IP address in Settings → Connection.",
  loadDocument: "Could not load the dashboards. Your current document has been kept.",
  page: "Something went wrong on this screen.",
  pageHint: "The rest of the app keeps working. Try again, or go back to the dashboard.",
  panel: "This panel could not be shown.",
  pcIpRequired: "Enter the address of the PC running {game} in Settings → Connection.",
  recordLiveOnly: "Recording works only with a live connection.",
  replayOpen: "Could not open the recording: {detail}",
  retry: "Try again",
  saveBeforeClose: "Your changes could not be saved, so the app stayed open. Try closing again.",
  trackImport: "Could not import the track: {detail}",
});
