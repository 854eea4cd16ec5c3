// Engine and shell notices every window reacts to.
import { signal } from "@preact/signals";

import { isRecord } from "../host/types";
import type { PersistenceStore } from "./persistence";

export const kRestoreReloadKey = "varnell.restoreReload";
export const kRestoreReportKey = "varnell.restoreReport";

export const maintenanceActive = signal(false);

export interface NoticeWorld {
  main: boolean;
  persistence: PersistenceStore;
  storage: Pick<Storage, "setItem"> | undefined;
  reload: () => void;
  clearTrackOutlines?: () => void;
}

export function applyNotice(notice: unknown, world: NoticeWorld): void {
  if (!isRecord(notice)) return;
  switch (notice.kind) {
    case "maintenance":
      maintenanceActive.value = notice.active === true;
      return;
    case "dataRestored":
      try {
        world.storage?.setItem(kRestoreReloadKey, "1");
        world.storage?.setItem(kRestoreReportKey, JSON.stringify(notice.report ?? null));
      } catch {
        // A window without session storage still reloads.
      }
      world.reload();
      return;
    case "persistence":
      world.persistence.apply(notice);
      return;
    case "session":
      if (isRecord(notice.notice) && (notice.notice.kind === "lapCompleted" || notice.notice.kind === "trackLearned")) world.clearTrackOutlines?.();
      return;
    default:
    // The main window's toasts and notifications for the other notices come with their own work.
  }
}

// Reads and removes the reload flag; true when this load follows a restore.
export function takeRestoreReload(storage: Pick<Storage, "getItem" | "removeItem"> | undefined): boolean {
  try {
    const flag = storage?.getItem(kRestoreReloadKey);
    storage?.removeItem(kRestoreReloadKey);
    return flag === "1";
  } catch {
    return false;
  }
}

export interface RestoreReport {
  sessionsAdded: number;
  lapsAdded: number;
  referencesAdded: number;
  eventsAdded: number;
  filesAdded: number;
  skipped: number;
  setupsAdded: number;
  warnings: string[];
}

const kCounts = ["sessionsAdded", "lapsAdded", "referencesAdded", "eventsAdded", "filesAdded", "skipped"] as const;
const isCount = (value: unknown) => typeof value === "number" && Number.isSafeInteger(value) && value >= 0;

// The stored report when every count is a non-negative safe integer and the warnings are texts.
export function readRestoreReport(text: string | null | undefined): RestoreReport | null {
  if (!text) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isRecord(value)) return null;
  const setups = value.setupsAdded ?? 0;
  if (!kCounts.every((key) => isCount(value[key])) || !isCount(setups)) return null;
  if (!Array.isArray(value.warnings) || !value.warnings.every((entry) => typeof entry === "string")) return null;
  const report = Object.fromEntries(kCounts.map((key) => [key, value[key] as number])) as Record<(typeof kCounts)[number], number>;
  return { ...report, setupsAdded: setups as number, warnings: value.warnings as string[] };
}
