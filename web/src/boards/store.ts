// The braking boards a page holds: the community boards downloaded from the online service and
// the driver's own marks, kept in local storage under "varnell.boards.v1". Every window keeps
// a copy; before each write it reads the stored copy again and merges, so a mark added in one
// window survives another window's next write, and it reloads when another window wrote.
import { signal } from "@preact/signals";

import { onlineCode } from "../online/client";
import { markId } from "./marking";
import { type CommunityBoard, kStorageKey, type MarkFields, mergeStoredCopies, type OwnMark, readPublicList, readStoredBoards, type StoredBoards } from "./records";

export const kCommunityCacheMs = 21_600_000; // 6 hours
export const kRetryAfterFailureMs = 600_000; // 10 minutes
export const kSendBatch = 50;
export const kDuplicateSq = 100; // a sent mark within 10 m of a community board is that board
export const kMaxAppVersion = 32;

export interface BoardsWorld {
  storage: Pick<Storage, "getItem" | "setItem"> | undefined;
  now: () => number;
  random: (bytes: Uint8Array) => void;
  // The online service through the page's client; `signedIn` is whether an account is.
  call: (method: string, params: Record<string, unknown>) => Promise<unknown>;
  signedIn: () => boolean;
  // The back end's `app_info` answer.
  appInfo: () => Promise<unknown>;
}

const sentInCommunity = (mark: OwnMark, community: readonly CommunityBoard[]) =>
  mark.sent &&
  community.some((board) => {
    if (board.trackKey !== mark.trackKey || board.n !== mark.n) return false;
    const dx = board.x - mark.x;
    const dz = board.z - mark.z;
    return dx * dx + dz * dz <= kDuplicateSq;
  });

// Owned by one page's event loop.
export class BoardsStore {
  readonly community = signal<CommunityBoard[]>([]);
  readonly fetchedMs = signal(0);
  readonly mine = signal<OwnMark[]>([]);
  readonly sending = signal(false);
  readonly error = signal<string | null>(null);

  private failedAt = Number.NEGATIVE_INFINITY;
  private download: Promise<void> | null = null;
  // Marks this window removed: a merge with the stored copy never brings them back.
  private readonly removed = new Set<string>();
  // The mark ids in storage at this window's last read or write.
  private synced = new Set<string>();

  constructor(private readonly world: BoardsWorld) {
    this.reload();
  }

  // The stored copy, as at page load and after another window wrote it.
  reload(): void {
    const stored = readStoredBoards(this.readStorage());
    this.synced = new Set(stored.mine.map((mark) => mark.id));
    this.community.value = stored.community;
    this.fetchedMs.value = stored.fetchedMs;
    this.mine.value = stored.mine.filter((mark) => !this.removed.has(mark.id));
  }

  refresh(force = false): Promise<void> {
    const now = this.world.now();
    const age = now - this.fetchedMs.value;
    const fresh = this.fetchedMs.value > 0 && age >= 0 && age < kCommunityCacheMs;
    const sinceFailure = now - this.failedAt;
    if (!force && (fresh || (sinceFailure >= 0 && sinceFailure < kRetryAfterFailureMs))) return Promise.resolve();
    this.download ??= this.fetchCommunity().finally(() => {
      this.download = null;
    });
    return this.download;
  }

  add(fields: MarkFields): OwnMark {
    const createdMs = this.world.now();
    const mark: OwnMark = { ...fields, id: markId(createdMs, this.world.random), createdMs, sent: false };
    this.mine.value = [...this.mine.value, mark];
    this.persist();
    return mark;
  }

  remove(id: string): void {
    this.removed.add(id);
    this.mine.value = this.mine.value.filter((mark) => mark.id !== id);
    this.persist();
  }

  // Unsent marks per game in batches of 50; the first refused batch stops the sending and keeps
  // its marks and the later ones unsent. Answers how many were sent.
  async send(): Promise<number> {
    const unsent = this.mine.value.filter((mark) => !mark.sent);
    if (unsent.length === 0 || !this.world.signedIn() || this.sending.value) return 0;
    this.sending.value = true;
    this.error.value = null;
    let sent = 0;
    try {
      const appVersion = await this.appVersion();
      for (const [gameId, marks] of groupByGame(unsent))
        for (let at = 0; at < marks.length; at += kSendBatch) {
          const batch = marks.slice(at, at + kSendBatch);
          try {
            await this.world.call("boards.submit", { gameId, appVersion, marks: batch.map(submitted) });
          } catch (failure) {
            this.error.value = onlineCode(failure);
            return sent;
          }
          const ids = new Set(batch.map((mark) => mark.id));
          this.mine.value = this.mine.value.map((mark) => (ids.has(mark.id) ? { ...mark, sent: true } : mark));
          this.persist();
          sent += batch.length;
        }
      return sent;
    } finally {
      this.sending.value = false;
    }
  }

  private async appVersion(): Promise<string> {
    try {
      const info = await this.world.appInfo();
      const version = typeof info === "object" && info !== null ? (info as { appVersion?: unknown }).appVersion : undefined;
      return typeof version === "string" || typeof version === "number" ? String(version).slice(0, kMaxAppVersion) : "";
    } catch {
      return "";
    }
  }

  private async fetchCommunity(): Promise<void> {
    try {
      const list = readPublicList(await this.world.call("boards.publicList", {}));
      if (list === null) throw new Error("unavailable");
      const pruned = this.mine.value.filter((mark) => sentInCommunity(mark, list));
      for (const mark of pruned) this.removed.add(mark.id);
      this.community.value = list;
      this.fetchedMs.value = this.world.now();
      if (pruned.length > 0) this.mine.value = this.mine.value.filter((mark) => !this.removed.has(mark.id));
      this.persist();
    } catch {
      this.failedAt = this.world.now();
    }
  }

  private readStorage(): string | null {
    try {
      return this.world.storage?.getItem(kStorageKey) ?? null;
    } catch {
      return null;
    }
  }

  // Writes that fail (no storage, over its quota) are ignored: the page keeps its copy.
  private persist(): void {
    const own: StoredBoards = { community: this.community.value, fetchedMs: this.fetchedMs.value, mine: this.mine.value };
    const merged = mergeStoredCopies(readStoredBoards(this.readStorage()), own, this.removed, this.synced);
    this.community.value = merged.community;
    this.fetchedMs.value = merged.fetchedMs;
    this.mine.value = merged.mine;
    try {
      this.world.storage?.setItem(kStorageKey, JSON.stringify(merged));
      this.synced = new Set(merged.mine.map((mark) => mark.id));
    } catch {
      // Nothing to do: the next change writes again.
    }
  }
}

function groupByGame(marks: readonly OwnMark[]): Map<string, OwnMark[]> {
  const groups = new Map<string, OwnMark[]>();
  for (const mark of marks) {
    const game = mark.gameId || "gt7";
    const group = groups.get(game);
    if (group) group.push(mark);
    else groups.set(game, [mark]);
  }
  return groups;
}

const submitted = (mark: OwnMark) => ({
  trackKey: mark.trackKey,
  trackName: mark.trackName,
  n: mark.n,
  feet: mark.feet,
  left: mark.left,
  x: mark.x,
  z: mark.z,
  entryM: mark.entryM,
  estimatedM: mark.estimatedM,
  alongM: mark.alongM ?? null,
  corner: mark.corner,
});
