// The answer of `backup_preview` read field by field: the token and what the backup holds.
import { isRecord } from "../../host/types";

const kCountNames = ["sessions", "laps", "references", "events", "recordings", "dashboards", "tracks", "versions", "settings", "setups"] as const;
type Counts = Record<(typeof kCountNames)[number], number>;

export interface BackupPreview {
  token: string;
  counts: Counts;
  conflictingSessions: number;
  warnings: string[];
}

const count = (value: unknown) => (typeof value === "number" && Number.isSafeInteger(value) && value >= 0 ? value : 0);
// The back end's manifest says whether the backup holds settings with a boolean; a count is
// read too. `counts.settings` is then 1 or 0.
const settingsFlag = (value: unknown) => (value === true || count(value) > 0 ? 1 : 0);

// The answer of `backup_preview`; null without a token.
export function readBackupPreview(answer: unknown): BackupPreview | null {
  if (!isRecord(answer) || typeof answer.token !== "string" || answer.token === "") return null;
  const preview = isRecord(answer.preview) ? answer.preview : {};
  const manifest = isRecord(preview.manifest) ? preview.manifest : {};
  const counts = isRecord(manifest.counts) ? manifest.counts : {};
  const conflicts = preview.conflictingSessions;
  return {
    token: answer.token,
    counts: Object.fromEntries(kCountNames.map((name) => [name, name === "settings" ? settingsFlag(counts[name]) : count(counts[name])])) as Counts,
    conflictingSessions: Array.isArray(conflicts) ? conflicts.length : count(conflicts),
    warnings: Array.isArray(preview.warnings) ? preview.warnings.filter((entry): entry is string => typeof entry === "string") : [],
  };
}
