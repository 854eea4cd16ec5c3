// One pass over the collector's newest sessions: pages of 100 up to 1,000 sessions, each
// completed own session copied when the pass is forced or its fingerprint changed since the
// copy made last. Every answer is the collector's, read as outside input; the copies are
// checked and stored by `copy_synced_session` on this device.
import { CopyMemory } from "./copy_memory";
import { fingerprintOf, isEligible, readSyncItem, sameFingerprint } from "./items";
import { readSyncSource, type SyncSource, sameSource } from "./source";

export const kPageSize = 100;
export const kPassLimit = 1000;

export const kCancelled = "cancelled";
export const kInvalidCatalog = "invalid session catalog";
export const kInvalidExport = "invalid session export";

export interface SyncCounts {
  scanned: number;
  copied: number;
  total: number;
  limited: boolean;
}

export interface PassWorld {
  call: (method: string, params?: Record<string, unknown>) => Promise<unknown>;
  // False once the pass was cancelled, a newer one started, the link left `connected` or the
  // source changed: every later answer is then dropped.
  valid: () => boolean;
  progress: (counts: SyncCounts) => void;
}

// A failure of the pass: its text is what the card shows after the error's lead.
export class PassFailure extends Error {}

function check(world: PassWorld): void {
  if (!world.valid()) throw new PassFailure(kCancelled);
}

const finite = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

export async function runPass(world: PassWorld, source: SyncSource, driver: string, force: boolean, memory: CopyMemory): Promise<SyncCounts> {
  // Each request checked before it goes and once its answer is back (no wrapper of its own: a
  // pass makes two requests a session, and an extra promise a request was most of its cost).
  check(world);
  const current = await world.call("remote_sync_source");
  check(world);
  if (!sameSource(readSyncSource(current), source)) throw new PassFailure(kCancelled);
  const counts: SyncCounts = { scanned: 0, copied: 0, total: 0, limited: false };
  for (let offset = 0; offset < kPassLimit; offset += kPageSize) {
    check(world);
    const page = await world.call("query_sessions", { filters: { origin: "own" }, offset, limit: kPageSize, sort: "newest" });
    check(world);
    const record = page !== null && typeof page === "object" ? (page as { items?: unknown; total?: unknown }) : {};
    if (!Array.isArray(record.items) || !finite(record.total)) throw new PassFailure(kInvalidCatalog);
    counts.total = Math.max(0, Math.min(record.total, kPassLimit));
    counts.limited = record.total > kPassLimit;
    const items = record.items.length > kPageSize ? record.items.slice(0, kPageSize) : record.items;
    for (const raw of items) {
      counts.scanned += 1;
      const item = readSyncItem(raw);
      if (!isEligible(item) || item.id === null) continue;
      const fingerprint = fingerprintOf(driver, item);
      const key = CopyMemory.key(source.id, item.id);
      if (!force && sameFingerprint(memory.get(key), fingerprint)) continue;
      check(world);
      const json = await world.call("export_session", { sessionId: item.id, driver });
      check(world);
      if (typeof json !== "string") throw new PassFailure(kInvalidExport);
      await world.call("copy_synced_session", { sourceId: source.id, generation: source.generation, json });
      check(world);
      memory.set(key, fingerprint);
      counts.copied += 1;
    }
    world.progress({ ...counts });
    if (items.length < kPageSize || offset + kPageSize >= counts.total) break;
  }
  return counts;
}
