// The remote engineer page's dump kinds: what one status change asks (the flag changes and the
// notifications), the text of a link failure, the timing tower, and the library sync's
// fingerprint and pass.
import { readFileSync } from "node:fs";

import { translate } from "../src/i18n";
import { towerColumns, towerRows } from "../src/pages/engineer/tower";
import { linkErrorKey } from "../src/remote/link_error";
import { remoteSteps } from "../src/remote/steps";
import { CopyMemory } from "../src/remote/sync/copy_memory";
import { readSyncItem, syncFingerprint } from "../src/remote/sync/items";
import { runPass } from "../src/remote/sync/pass";
import { readRemoteStatus } from "../src/remote/status";
import { rankedCars } from "../src/widgets/standings";

const en = (key: string, values?: Record<string, string | number>) => translate("en", key, values);

export function dumpRemoteStep(args: string[]): { following: string; restoreOwnGame: boolean; sendDriverState: boolean; notifications: string[] } {
  if (args[0] === undefined || args[1] === undefined) throw new Error("remote-step: PREV-JSON NEXT-JSON");
  const previous = readRemoteStatus(JSON.parse(args[0]));
  const next = readRemoteStatus(JSON.parse(args[1]));
  const steps = remoteSteps(previous, next, en);
  const following = steps.startFollowing ? "set" : steps.stopFollowing ? "cleared" : "unchanged";
  return {
    following,
    restoreOwnGame: steps.stopFollowing,
    sendDriverState: steps.sendDriverState,
    notifications: steps.notifications.map((n) => (n.body === "" ? n.title : `${n.title}: ${n.body}`)),
  };
}

// The message key, or the text itself when it is shown unchanged.
export function dumpLinkError(args: string[]): string {
  if (args[0] === undefined) throw new Error("link-error: TEXT");
  return linkErrorKey(args[0]) ?? args[0];
}

// The engineer page's timing tower over a standings file (an array of standings): its columns
// and each row's cell texts, in English.
export function dumpEngineerTower(args: string[]): { columns: string[]; rows: Record<string, string>[] } {
  if (args[0] === undefined) throw new Error("engineer-tower: FILE");
  const standings: unknown = JSON.parse(readFileSync(args[0], "utf8"));
  const cars = rankedCars(Array.isArray(standings) ? standings : []);
  const columns = towerColumns(cars);
  return { columns, rows: towerRows(cars, columns, en).map((row) => row.cells as Record<string, string>) };
}

// The fingerprint of one `query_sessions` item, for the pass's driver name (default "?", the
// name of a driver that gave none).
export function dumpFingerprint(args: string[]): string {
  if (args[0] === undefined) throw new Error("fingerprint: ITEM-JSON [DRIVER]");
  return syncFingerprint(args[1] ?? "?", readSyncItem(JSON.parse(args[0])));
}

// One pass over PAGES-FILE (a JSON list of `query_sessions` answers, the one for offset 100 × i
// at index i) with the copy memory of MEMORY-FILE (a pass's `memory`, or the whole output of an
// earlier sync-plan; "" or "-" for none),
// forced or not: {scanned, copied, limited, memory}. Exports answer a text, copies succeed.
export async function dumpSyncPlan(args: string[]): Promise<{ scanned: number; copied: number; limited: boolean; memory: [string, string][] }> {
  const [pagesFile, memoryFile, force] = args;
  if (pagesFile === undefined || memoryFile === undefined || (force !== "true" && force !== "false")) throw new Error("sync-plan: PAGES-FILE MEMORY-FILE true|false");
  const pages: unknown = JSON.parse(readFileSync(pagesFile, "utf8"));
  const stored: unknown = memoryFile === "" || memoryFile === "-" ? [] : JSON.parse(readFileSync(memoryFile, "utf8"));
  const memory = CopyMemory.from(stored !== null && typeof stored === "object" && !Array.isArray(stored) ? (stored as { memory?: unknown }).memory : stored);
  const source = { id: "collector", generation: "1" };
  const call = async (method: string, params?: Record<string, unknown>): Promise<unknown> => {
    if (method === "remote_sync_source") return source;
    if (method === "query_sessions") return Array.isArray(pages) ? (pages[Math.floor(Number(params?.offset) / 100)] ?? { items: [], total: 0 }) : null;
    if (method === "export_session") return `{"sessionId":${JSON.stringify(params?.sessionId)}}`;
    return null;
  };
  const counts = await runPass({ call, valid: () => true, progress: () => undefined }, source, "?", force === "true", memory);
  return { scanned: counts.scanned, copied: counts.copied, limited: counts.limited, memory: memory.toJSON() };
}
