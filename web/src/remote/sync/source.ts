// The collector's library identity (`remote_sync_source`): {id, generation}, both texts;
// anything else counts as not available.
import { isRecord } from "../../host/types";

export interface SyncSource {
  id: string;
  generation: string;
}

export function readSyncSource(value: unknown): SyncSource | null {
  if (!isRecord(value) || typeof value.id !== "string" || value.id === "" || typeof value.generation !== "string") return null;
  return { id: value.id, generation: value.generation };
}

export const sameSource = (a: SyncSource | null, b: SyncSource | null): boolean => a !== null && b !== null && a.id === b.id && a.generation === b.generation;
