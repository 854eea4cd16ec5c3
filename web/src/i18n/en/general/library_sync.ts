// Copying a driver's library to this device.
import type { Table } from "../../table";

export default (): Table => ({
  "librarySync.auto": "Download new sessions automatically",
  "librarySync.cancel": "Cancel download",
  "librarySync.collector": "Follow a driver as engineer to copy their sessions here.",
  "librarySync.done": "{n} session(s) copied.",
  "librarySync.error": "Download failed. Completed copies were kept; try again.",
  "librarySync.help": "Copy the driver's completed sessions to this device and study them offline.",
  "librarySync.last": "Last copy: {date}",
  "librarySync.limit": "Only the most recent sessions were copied.",
  "librarySync.now": "Download completed sessions",
  "librarySync.progress": "Checked {n} of {total} · copied {copied}",
  "librarySync.ready": "Connected: ready to copy.",
  "librarySync.scope": "Completed sessions with their laps and traces are copied; live ones wait until they end.",
  "librarySync.study": "Disconnect and study offline",
  "librarySync.tip": "Keep a copy of a driver's sessions to analyse without a connection.",
  "librarySync.title": "Collector and offline library",
  "librarySync.waiting": "Waiting for the connection to the driver…",
});
