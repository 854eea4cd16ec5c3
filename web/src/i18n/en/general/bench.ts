// Hints of the analysis bench (sessions copied from a driver).
import { family } from "../../table";

export default family("bench", {
  copied: "{n} session(s) on this device. They stay here after disconnecting.",
  copyAll: "Download these sessions to this device",
  copyFailed: "Could not download:",
  copying: "Downloading {n}…",
  copyOne: "Download to this device",
  go: "Open the analysis bench",
  how: "Connect to a driver as engineer, then download their sessions to study them here.",
  pcOnly: "The analysis bench works in the computer app.",
  title: "Analysis bench",
});
