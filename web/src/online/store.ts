// The online state a page observes (account, teams, selected team, busy flag, error) and the
// account operations. Every operation but sign-out and reset runs through the guarded runner:
// one at a time, and a store generation so that the late answers of an abandoned operation
// change nothing.
import { signal } from "@preact/signals";

import { type Account, readAccount, readConsent, readId, readTeams, selectTeam, type Team } from "./account";
import { type OnlineClient, OnlineError, onlineCode } from "./client";

export interface OnlineHost {
  kind: () => string; // "desktop", "ws" or "none": the back end's ranking requests skip "none"
  call: (method: string, params?: Record<string, unknown>) => Promise<unknown>;
}

export interface OnlineStoreOptions {
  host: OnlineHost;
  makeClient: () => OnlineClient;
}

// Owned by one page's event loop.
export class OnlineStore {
  readonly account = signal<Account | null>(null);
  readonly teams = signal<Team[]>([]);
  readonly selectedTeamId = signal<number | null>(null);
  readonly busy = signal(false);
  readonly error = signal<string | null>(null);

  private generationCount = 0;
  private instance: OnlineClient | null = null;
  private readonly options: OnlineStoreOptions;

  constructor(options: OnlineStoreOptions) {
    this.options = options;
  }

  get generation(): number {
    return this.generationCount;
  }

  // The page's client, made on first use (again after a reset).
  client(): OnlineClient {
    this.instance ??= this.options.makeClient();
    return this.instance;
  }

  // The client in use, without making one.
  currentClient(): OnlineClient | null {
    return this.instance;
  }

  signIn(username: string, password: string): Promise<void> {
    return this.run(async (current) => {
      const client = this.client();
      await client.signIn("account.login", { username, password });
      const account = await this.loadAccount(client);
      if (!current()) return;
      this.account.value = account;
      await this.loadTeams(current);
    });
  }

  refreshTeams(): Promise<void> {
    return this.run((current) => this.loadTeams(current));
  }

  createTeam(name: string): Promise<void> {
    return this.run(async (current) => {
      const id = readId(await this.client().call("team.create", { name }));
      if (current()) await this.loadTeams(current, id);
    });
  }

  joinTeam(code: string): Promise<void> {
    return this.run(async (current) => {
      const id = readId(await this.client().call("team.join", { code: code.trim() }));
      if (current()) await this.loadTeams(current, id);
    });
  }

  selectTeamId(id: number | null): void {
    this.selectedTeamId.value = id;
  }

  // Turning off is recorded locally first, so a failure after that leaves the revocation
  // pending and the ranking loop completes it.
  setRankingConsent(enabled: boolean): Promise<void> {
    return this.run(async (current) => {
      const account = this.account.value;
      if (!account) throw new OnlineError("unauthorized");
      const local = this.options.host.kind() !== "none";
      const driverId = account.id;
      if (!enabled && local) {
        await this.options.host.call("ranking_set_local_consent", { driverId, generation: account.lapRankingGeneration, enabled: false, pendingServerRevocation: true });
        if (!current()) return;
        this.account.value = { ...account, lapRankingEnabled: false, rankingRevocationPending: true };
      }
      const params: Record<string, unknown> = enabled ? { enabled: true } : { enabled: false, expectedGeneration: account.lapRankingGeneration };
      const consent = readConsent(await this.client().call("ranking.setConsent", params));
      if (!current()) return;
      if (local) {
        if (enabled) await this.options.host.call("ranking_set_local_consent", { driverId, generation: consent.generation, enabled: true, pendingServerRevocation: false });
        else await this.options.host.call("ranking_ack_revocation", { driverId, generation: consent.generation });
      }
      if (!current() || !this.account.value) return;
      this.account.value = { ...this.account.value, lapRankingEnabled: consent.enabled, lapRankingGeneration: consent.generation, rankingRevocationPending: false };
    });
  }

  async signOut(): Promise<void> {
    if (this.busy.value) return;
    this.busy.value = true;
    if (this.options.host.kind() !== "none") await this.options.host.call("ranking_pause_all").catch(() => undefined);
    let failed = false;
    try {
      await this.client().call("account.logout");
    } catch {
      failed = true;
    }
    this.reset();
    if (failed) this.error.value = "logoutUnavailable";
  }

  // A local sign-out: the service is not asked.
  reset(): void {
    if (this.options.host.kind() !== "none") this.options.host.call("ranking_pause_all").catch(() => undefined);
    ++this.generationCount;
    this.instance?.clear();
    this.instance = null;
    this.account.value = null;
    this.teams.value = [];
    this.selectedTeamId.value = null;
    this.busy.value = false;
    this.error.value = null;
  }

  // The ranking loop's repair and passes write the account through here.
  setAccount(account: Account): void {
    this.account.value = account;
  }

  private async run(operation: (current: () => boolean) => Promise<void>): Promise<void> {
    if (this.busy.value) return;
    const generation = ++this.generationCount;
    const current = () => this.generationCount === generation;
    this.busy.value = true;
    this.error.value = null;
    try {
      await operation(current);
    } catch (failure) {
      if (current()) {
        const code = onlineCode(failure);
        if (code === "unauthorized") this.reset();
        this.error.value = code;
      }
    } finally {
      // A reset meanwhile already cleared it, and a newer operation may hold it now.
      if (current()) this.busy.value = false;
    }
  }

  private async loadAccount(client: OnlineClient): Promise<Account> {
    const account = readAccount(await client.call("account.me"));
    const { host } = this.options;
    if (host.kind() === "none") return account;
    await host.call("ranking_pause_all");
    if ((await host.call("ranking_revocation_pending", { driverId: account.id })) === true) return { ...account, lapRankingEnabled: false, rankingRevocationPending: true };
    await host.call("ranking_set_local_consent", {
      driverId: account.id,
      generation: account.lapRankingGeneration,
      enabled: account.lapRankingEnabled,
      pendingServerRevocation: false,
    });
    return account;
  }

  private async loadTeams(current: () => boolean, preferred?: number): Promise<void> {
    const teams = readTeams(await this.client().call("team.list"));
    if (!current()) return;
    this.teams.value = teams;
    this.selectedTeamId.value = selectTeam(teams, preferred, this.selectedTeamId.value);
  }
}
