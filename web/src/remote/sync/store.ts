// `LibrarySyncStore`: the collector library sync of one window (memory only). Discovery of the
// collector's source on every status change while connected (again 1 s after each attempt
// until one is found), one pass at a time behind a token that makes every late answer of a
// cancelled pass harmless, and the automatic pass every 60 s while the window is visible and
// the `librarySyncSource` setting names the source. Owned by the page's one thread; every
// outside effect goes through `SyncWorld`.
import { signal } from "@preact/signals";

import { errorText } from "../../host/errors";
import type { RemoteStatus } from "../status";
import { CopyMemory } from "./copy_memory";
import { PassFailure, runPass, type SyncCounts } from "./pass";
import { readSyncSource, type SyncSource, sameSource } from "./source";

export const kDiscoveryRetryMs = 1000;
export const kAutoPassMs = 60_000;

export interface SyncWorld {
  call: (method: string, params?: Record<string, unknown>) => Promise<unknown>;
  status: () => RemoteStatus;
  // The `librarySyncSource` setting: the source id for which automatic sync is on, "" for none.
  autoSource: () => string;
  setAutoSource: (id: string) => void;
  hidden: () => boolean;
  now: () => number;
  setTimer: (run: () => void, ms: number) => unknown;
  clearTimer: (timer: unknown) => void;
}

const connected = (status: RemoteStatus): boolean => status.role === "engineer" && status.state === "connected";

// A status change for discovery: the role, the link's state or the driver changed (a switch
// between the direct and the relayed path is not one).
const statusKey = (status: RemoteStatus): string => (status.role === "engineer" ? `engineer|${status.state}|${status.driver}` : status.role);

export class LibrarySyncStore {
  readonly source = signal<SyncSource | null>(null);
  readonly busy = signal(false);
  readonly progress = signal<SyncCounts | null>(null);
  readonly result = signal<SyncCounts | null>(null);
  readonly error = signal<string | null>(null);
  readonly lastSync = signal<number | null>(null);
  readonly memory = new CopyMemory();
  private token = 0;
  private discovery = 0;
  private discoveryTimer: unknown;
  // The automatic schedule: its run (a new one per start, so a stopped run's pass that ends late
  // schedules nothing), whether one is on, and its timer.
  private autoRun = 0;
  private autoActive = false;
  private autoTimer: unknown;
  private shownStatus = "";

  constructor(private readonly world: SyncWorld) {}

  // Every `remote` status the window handles; only a change restarts discovery.
  statusChanged(): void {
    const key = statusKey(this.world.status());
    if (key === this.shownStatus) return;
    this.shownStatus = key;
    this.cancel();
    this.stopAuto();
    this.stopDiscovery();
    this.source.value = null;
    this.result.value = null;
    this.progress.value = null;
    this.error.value = null;
    this.lastSync.value = null;
    if (connected(this.world.status())) void this.discover(this.discovery);
  }

  private stopDiscovery(): void {
    this.discovery += 1;
    if (this.discoveryTimer !== undefined) this.world.clearTimer(this.discoveryTimer);
    this.discoveryTimer = undefined;
  }

  private async discover(round: number): Promise<void> {
    let found: SyncSource | null = null;
    try {
      found = readSyncSource(await this.world.call("remote_sync_source"));
      if (round !== this.discovery) return;
      if (found) this.error.value = null;
    } catch (failure) {
      if (round !== this.discovery) return;
      this.error.value = errorText(failure);
    }
    if (found) {
      this.source.value = found;
      this.updateAuto();
      return;
    }
    this.discoveryTimer = this.world.setTimer(() => {
      this.discoveryTimer = undefined;
      if (round === this.discovery) void this.discover(round);
    }, kDiscoveryRetryMs);
  }

  cancel(): void {
    this.token += 1;
    this.busy.value = false;
  }

  // One pass; nothing without a source or while a pass is busy. Resolves when it has ended.
  async pass(force: boolean): Promise<void> {
    const source = this.source.value;
    if (source === null || this.busy.value) return;
    this.token += 1;
    const token = this.token;
    this.busy.value = true;
    this.error.value = null;
    this.progress.value = null;
    this.result.value = null;
    const status = this.world.status();
    const driver = status.role === "engineer" && status.driver.trim() !== "" ? status.driver.trim() : "?";
    const valid = () => token === this.token && connected(this.world.status()) && sameSource(this.source.value, source);
    try {
      const counts = await runPass(
        {
          call: this.world.call,
          valid,
          progress: (counts) => {
            if (valid()) this.progress.value = counts;
          },
        },
        source,
        driver,
        force,
        this.memory,
      );
      if (valid()) {
        this.result.value = counts;
        this.lastSync.value = this.world.now();
      }
    } catch (failure) {
      if (valid()) this.error.value = failure instanceof PassFailure ? failure.message : errorText(failure);
    } finally {
      if (token === this.token) this.busy.value = false;
    }
  }

  // Automatic sync is on for this source.
  get autoOn(): boolean {
    const source = this.source.value;
    return source !== null && this.world.autoSource() === source.id;
  }

  // The card's switch: writes the source id or "", and switching off cancels.
  setAuto(on: boolean): void {
    const source = this.source.value;
    if (source === null) return;
    this.world.setAutoSource(on ? source.id : "");
    if (!on) this.cancel();
    this.updateAuto();
  }

  // The setting, the source or the window's visibility changed: start or stop the schedule.
  updateAuto(): void {
    if (!this.autoOn || this.world.hidden()) {
      this.stopAuto();
      return;
    }
    if (this.autoActive) return;
    this.autoActive = true;
    void this.autoPass(this.autoRun);
  }

  private stopAuto(): void {
    this.autoRun += 1;
    this.autoActive = false;
    if (this.autoTimer !== undefined) this.world.clearTimer(this.autoTimer);
    this.autoTimer = undefined;
  }

  private async autoPass(run: number): Promise<void> {
    if (run !== this.autoRun) return;
    if (!this.world.hidden()) await this.pass(false);
    if (run !== this.autoRun) return;
    this.autoTimer = this.world.setTimer(() => {
      this.autoTimer = undefined;
      void this.autoPass(run);
    }, kAutoPassMs);
  }

  // The document became hidden (cancel and stop the schedule) or visible (run at once, resume).
  visibilityChanged(): void {
    if (this.world.hidden()) {
      if (this.autoOn) this.cancel();
      this.stopAuto();
    } else this.updateAuto();
  }

  // The card's "Disconnect and study offline" and the switch's off: the running pass ends.
  stop(): void {
    this.cancel();
    this.stopAuto();
  }
}
