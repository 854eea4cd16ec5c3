// Backup and restore, stored without the "backup." prefix: the backup module reads it as is.
import type { Table } from "../table";

const backup: Table = {
  addressWarning: "The restored settings hold a console or PC address from another network. Check it in Settings → Connection.",
  cancel: "Cancel",
  choose: "Choose backup file…",
  confirm: "Restore this backup? Your current data is replaced; a safety backup is made first.",
  conflicts: "{n} item(s) already exist and will be replaced.",
  counts: "{sessions} sessions · {laps} laps · {setups} setups · {dashboards} dashboards",
  dashboards: "Dashboards",
  description: "Save all your data in one file, or restore it from a backup.",
  discardFailed: "Could not discard the chosen backup: {detail}",
  dismissReport: "Dismiss",
  export: "Export backup",
  exported: "Backup saved: {path}",
  exportFailed: "Could not export the backup: {detail}",
  files: "Files",
  includeRecordings: "Include recordings",
  keptAsset: "Kept your current file: {name}",
  keptConfiguration: "Kept your current configuration: {name}",
  partialRestore: "The restore finished with warnings. Some items were not restored.",
  preview: "Backup from {date} · version {version}",
  previewFailed: "Could not read the backup: {detail}",
  reportTitle: "Restore report",
  restore: "Restore backup",
  restored: "Backup restored. The windows reload now.",
  restoreFailed: "Could not restore the backup: {detail}",
  safetyBackup: "Safety backup of your previous data: {path}",
  savedToFiles: "Saved to your Files app.",
  settings: "Settings",
  setups: "Setups",
  stopWarning: "Stop the live session, recording and sharing before restoring.",
  title: "Backup and restore",
  unavailable: "Backups are available in the installed desktop app.",
  working: "Working…",
};

export default backup;
