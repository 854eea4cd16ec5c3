// The automatic best-lap ranking kept in step between the local database and the service, in
// the main window only. One loop runs for one set of expected account values; `watchRanking`
// starts a new one whenever those values change and stops it when the account goes away.
import { effect, untracked } from "@preact/signals";

import type { Account } from "./account";
import { readAccount, readConsent } from "./account";
import type { OnlineClient } from "./client";
import { onlineCode } from "./client";
import type { OnlineStore } from "./store";

export const kPassEveryMs = 15_000;
export const kBatch = 50;
const kBackoffBaseMs = 2_000;
const kBackoffMaxMs = 60_000;
const kBackoffMaxPower = 5;

// The wait after `failures` failed passes in a row: 4 s, 8 s, 16 s, 32 s, then 60 s.
export function backoffMs(failures: number): number {
  const power = Math.min(Math.max(0, Math.floor(failures)), kBackoffMaxPower);
  return Math.min(kBackoffMaxMs, kBackoffBaseMs * 2 ** power);
}

export interface Expected {
  id: number;
  enabled: boolean;
  generation: number;
  pending: boolean;
}

export interface RankingWorld {
  store: Pick<OnlineStore, "account" | "currentClient" | "reset" | "setAccount">;
  host: { kind: () => string; call: (method: string, params?: Record<string, unknown>) => Promise<unknown> };
  setTimeout: (run: () => void, ms: number) => unknown;
  clearTimeout: (handle: unknown) => void;
  // Calls back whenever the browser reports the network is back; answers the unsubscribe.
  onOnline: (run: () => void) => () => void;
}

type Next = { kind: "wait"; ms: number } | { kind: "now" } | { kind: "end" };

const sameExpected = (account: Account | null, expected: Expected) =>
  account !== null &&
  account.lapRankingGeneration === expected.generation &&
  account.lapRankingEnabled === expected.enabled &&
  account.rankingRevocationPending === expected.pending;

const applied = (answer: unknown) => typeof answer === "object" && answer !== null && (answer as { applied?: unknown }).applied === true;

// The accepted pairs the service answered, each a text session id and lap id.
function acceptedPairs(answer: unknown): { sourceSessionId: string; lapId: string }[] {
  const list = typeof answer === "object" && answer !== null ? (answer as { accepted?: unknown }).accepted : undefined;
  if (!Array.isArray(list)) return [];
  const pairs: { sourceSessionId: string; lapId: string }[] = [];
  for (const entry of list.slice(0, kBatch)) {
    const { sourceSessionId, lapId } = (typeof entry === "object" && entry !== null ? entry : {}) as Record<string, unknown>;
    if (typeof sourceSessionId === "string" && typeof lapId === "string") pairs.push({ sourceSessionId, lapId });
  }
  return pairs;
}

// Owned by the main window's event loop; passes never overlap.
export class RankingLoop {
  private running = false;
  private passing = false;
  private rerun = false;
  private failures = 0;
  private timer: unknown = null;
  private unsubscribe: (() => void) | null = null;

  constructor(
    private readonly world: RankingWorld,
    readonly expected: Expected,
  ) {}

  start(): void {
    if (this.running) return;
    this.running = true;
    this.unsubscribe = this.world.onOnline(() => this.kick());
    this.kick();
  }

  stop(): void {
    this.running = false;
    this.cancelTimer();
    this.unsubscribe?.();
    this.unsubscribe = null;
  }

  get isRunning(): boolean {
    return this.running;
  }

  // A pass now, or right after the one that runs.
  private kick(): void {
    if (!this.running) return;
    if (this.passing) {
      this.rerun = true;
      return;
    }
    this.cancelTimer();
    void this.runPass();
  }

  private cancelTimer(): void {
    if (this.timer !== null) this.world.clearTimeout(this.timer);
    this.timer = null;
  }

  private async runPass(): Promise<void> {
    this.passing = true;
    let next: Next;
    try {
      next = await this.pass();
    } catch {
      next = { kind: "wait", ms: backoffMs(++this.failures) };
    }
    this.passing = false;
    if (!this.running || next.kind === "end") return;
    if (next.kind === "now" || this.rerun) {
      this.rerun = false;
      this.kick();
      return;
    }
    this.timer = this.world.setTimeout(() => {
      this.timer = null;
      this.kick();
    }, next.ms);
  }

  private async pass(): Promise<Next> {
    const { store, host } = this.world;
    if (host.kind() === "none") return { kind: "wait", ms: kPassEveryMs };
    const client = store.currentClient();
    const { id } = this.expected;
    const valid = () => this.running && store.account.value?.id === id && client !== null && store.currentClient() === client;
    const unchanged = () => valid() && sameExpected(store.account.value, this.expected);
    if (!client || !valid()) return { kind: "end" };
    try {
      const next = await this.steps(client, valid, unchanged);
      if (next.kind === "wait") this.failures = 0;
      return next;
    } catch (failure) {
      if (!valid()) return { kind: "end" };
      const code = onlineCode(failure);
      if (code === "unauthorized") {
        store.reset();
        this.stop();
        return { kind: "end" };
      }
      if (code === "consentRequired") {
        try {
          if ((await this.syncConsent(client, unchanged))?.kind === "now") return { kind: "now" };
        } catch {
          // The repair's own failure waits like any other.
        }
      }
      return { kind: "wait", ms: backoffMs(++this.failures) };
    }
  }

  private async steps(client: OnlineClient, valid: () => boolean, unchanged: () => boolean): Promise<Next> {
    const { store, host } = this.world;
    const { id: driverId, generation, enabled, pending } = this.expected;
    if (pending) {
      const revoked = await host.call("ranking_revocation_generation", { driverId });
      if (!unchanged()) return { kind: "end" };
      if (typeof revoked === "number" && Number.isFinite(revoked)) {
        const consent = readConsent(await client.call("ranking.setConsent", { enabled: false, expectedGeneration: revoked }));
        if (!unchanged()) return { kind: "end" };
        const answer = await host.call("ranking_reconcile_local_consent", {
          driverId,
          expectedGeneration: revoked,
          expectedEnabled: false,
          expectedPendingRevocation: true,
          generation: consent.generation,
          enabled: consent.enabled,
        });
        if (!unchanged()) return { kind: "end" };
        if (!applied(answer)) return { kind: "now" };
        const account = store.account.value as Account;
        store.setAccount({ ...account, lapRankingEnabled: consent.enabled, lapRankingGeneration: consent.generation, rankingRevocationPending: false });
        return { kind: "wait", ms: kPassEveryMs };
      }
    }
    const synced = await this.syncConsent(client, unchanged);
    if (synced) return synced;
    if (!enabled || generation < 1) return { kind: "wait", ms: kPassEveryMs };
    const records = await host.call("ranking_pending", { driverId, generation, limit: kBatch });
    if (!unchanged()) return { kind: "end" };
    if (!Array.isArray(records) || records.length === 0) return { kind: "wait", ms: kPassEveryMs };
    const account = store.account.value;
    if (!account?.lapRankingEnabled || account.rankingRevocationPending) return { kind: "wait", ms: kPassEveryMs };
    const answer = await client.call("ranking.submit", { records: records.slice(0, kBatch) });
    if (!valid()) return { kind: "end" };
    const pairs = acceptedPairs(answer);
    if (pairs.length > 0) await host.call("ranking_ack_many", { driverId, generation, pairs });
    return { kind: "wait", ms: kPassEveryMs };
  }

  // `account.me`; when the service's consent differs from the store's, the local consent is
  // reconciled and the store takes the service's account. Null when the two agree.
  private async syncConsent(client: OnlineClient, unchanged: () => boolean): Promise<Next | null> {
    const { store, host } = this.world;
    const service = readAccount(await client.call("account.me"));
    if (!unchanged()) return { kind: "end" };
    const account = store.account.value as Account;
    if (service.lapRankingGeneration === account.lapRankingGeneration && service.lapRankingEnabled === account.lapRankingEnabled) return null;
    const answer = await host.call("ranking_reconcile_local_consent", {
      driverId: this.expected.id,
      expectedGeneration: this.expected.generation,
      expectedEnabled: this.expected.enabled,
      expectedPendingRevocation: this.expected.pending,
      generation: service.lapRankingGeneration,
      enabled: service.lapRankingEnabled,
    });
    if (!unchanged()) return { kind: "end" };
    if (!applied(answer)) return { kind: "now" };
    store.setAccount({ ...service, rankingRevocationPending: false });
    return { kind: "wait", ms: kPassEveryMs };
  }
}

const expectedOf = (account: Account): Expected => ({
  id: account.id,
  enabled: account.lapRankingEnabled,
  generation: account.lapRankingGeneration,
  pending: account.rankingRevocationPending,
});

const sameValues = (a: Expected, b: Expected) => a.id === b.id && a.enabled === b.enabled && a.generation === b.generation && a.pending === b.pending;

// A loop for the account's values of the moment, a new one when they change; none without an
// account. Answers the stop.
export function watchRanking(world: RankingWorld): () => void {
  let loop: RankingLoop | null = null;
  const dispose = effect(() => {
    const account = world.store.account.value;
    const expected = account ? expectedOf(account) : null;
    if (loop && expected && sameValues(loop.expected, expected) && loop.isRunning) return;
    loop?.stop();
    loop = null;
    if (!expected) return;
    const next = new RankingLoop(world, expected);
    loop = next;
    untracked(() => next.start());
  });
  return () => {
    dispose();
    loop?.stop();
    loop = null;
  };
}
