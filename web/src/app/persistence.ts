// Sessions the engine has not saved yet, from its persistence notices.
import { computed, signal } from "@preact/signals";

import { isRecord } from "../host/types";

export interface PersistenceNotice {
  state: string;
  sessionId?: unknown;
  lapId?: unknown;
  detail?: unknown;
  [field: string]: unknown;
}

export function persistenceKey(notice: PersistenceNotice): string {
  const lap = notice.lapId === undefined || notice.lapId === null ? "session" : String(notice.lapId);
  return `${String(notice.sessionId)}:${lap}`;
}

export const kPersistencePollMs = 50;
export const kPersistenceWaitMs = 9500;

export class PersistenceStore {
  readonly pending = signal<ReadonlyMap<string, PersistenceNotice>>(new Map());
  readonly revision = signal(0);
  readonly firstError = computed(() => [...this.pending.value.values()].find((notice) => notice.state === "error"));

  apply(notice: unknown): void {
    if (!isRecord(notice) || typeof notice.state !== "string") return;
    const entry = notice as PersistenceNotice;
    const key = persistenceKey(entry);
    const next = new Map(this.pending.value);
    if (entry.state === "saved") {
      next.delete(key);
      this.revision.value += 1;
    } else next.set(key, entry);
    this.pending.value = next;
  }

  // The flush listener: resolves once nothing is pending.
  wait(schedule: (run: () => void, ms: number) => unknown = setTimeout, now: () => number = Date.now): Promise<void> {
    const start = now();
    return new Promise((resolve, reject) => {
      const check = () => {
        if (this.pending.value.size === 0) return resolve();
        if (this.firstError.value) return reject(new Error("Session not saved"));
        if (now() - start >= kPersistenceWaitMs) return reject(new Error("Session save timed out"));
        schedule(check, kPersistencePollMs);
      };
      check();
    });
  }
}

export const persistence = new PersistenceStore();
