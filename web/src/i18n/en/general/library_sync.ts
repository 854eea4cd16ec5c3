// Copying a driver's library to this device.
import { family } from "../../table";

export default family("librarySync", {
  auto: "Download new sessions automatically",
  cancel: "Cancel download",
  collector: "Follow a driver as engineer to copy their sessions here.",
  done: "{n} session(s) copied.",
  error: "Download failed:",
  help: "Copy the driver's completed sessions to this device and study them offline.",
  last: "Last copy: {date}",
  limit: "Only the most recent sessions were copied.",
  now: "Download completed sessions",
  progress: "Checked {n} of {total} · copied {copied}",
  ready: "Connected: ready to copy.",
  scope: "Completed sessions with their laps and traces are copied; live ones wait until they end.",
  study: "Disconnect and study offline",
  tip: "Keep a copy of a driver's sessions to analyse without a connection.",
  title: "Collector and offline library",
  waiting: "Waiting for the connection to the driver…",
});
