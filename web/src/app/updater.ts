// The updater as the main window sees it: the shell's last status, the checks on a schedule
// and the operations the update panel starts.
import { computed, signal } from "@preact/signals";

import { isRecord } from "../host/types";
import { isFixVersion } from "./fix_rule";

export interface UpdaterStatus {
  phase: string;
  currentVersion: string;
  available: { version: string; notes: string } | null;
  downloadedBytes: number;
  totalBytes: number;
  blocker: string | null;
  unsupportedReason: string | null;
  restartRequired: boolean;
  error: { code: string; detail: string } | null;
}

const kBusyPhases = new Set(["checking", "downloading", "preparing", "installing"]);
export const kLaunchCheckMs = 30_000;
export const kSilentCheckMs = 21_600_000;

export const isBusy = (s: UpdaterStatus) => s.restartRequired || kBusyPhases.has(s.phase);
export const isBlocking = (s: UpdaterStatus) => s.restartRequired || s.phase === "preparing" || s.phase === "installing";

const text = (value: unknown) => (typeof value === "string" ? value : "");
const count = (value: unknown) => (typeof value === "number" && Number.isFinite(value) && value > 0 ? value : 0);
const nameOrNull = (value: unknown) => (typeof value === "string" && value !== "" ? value : null);

// The shell's status as it arrives; null when it is no status at all.
export function readUpdaterStatus(value: unknown): UpdaterStatus | null {
  if (!isRecord(value) || typeof value.phase !== "string") return null;
  const available = isRecord(value.available) ? { version: text(value.available.version), notes: text(value.available.notes) } : null;
  const error = isRecord(value.error) ? { code: text(value.error.code), detail: text(value.error.detail) } : null;
  return {
    phase: value.phase,
    currentVersion: text(value.currentVersion),
    available,
    downloadedBytes: count(value.downloadedBytes),
    totalBytes: count(value.totalBytes),
    blocker: nameOrNull(value.blocker),
    unsupportedReason: nameOrNull(value.unsupportedReason),
    restartRequired: value.restartRequired === true,
    error,
  };
}

export interface UpdaterWorld {
  call: (method: string) => Promise<unknown>;
  onUpdate: (listener: (status: unknown) => void) => unknown;
  log: (level: "warn" | "info", message: string) => void;
  supported: boolean;
  schedule?: (run: () => void, ms: number) => unknown;
  every?: (run: () => void, ms: number) => unknown;
}

const errorMessage = (failure: unknown) => (failure instanceof Error ? failure.message : String(failure));

export class UpdaterStore {
  readonly snapshot = signal<UpdaterStatus | null>(null);
  readonly dismissedVersion = signal<string | null>(null);
  readonly showError = signal(false);
  readonly bannerErrorDismissed = signal(false);
  readonly inFlight = signal(false);
  private snapshots = 0;
  private started = false;
  readonly busy = computed(() => (this.snapshot.value ? isBusy(this.snapshot.value) : false));

  constructor(private readonly world: UpdaterWorld) {}

  private take(value: unknown): void {
    const status = readUpdaterStatus(value);
    if (!status) return;
    this.snapshot.value = status;
    if (status.error) this.world.log("warn", `updater ${status.error.code}: ${status.error.detail}`);
  }

  start(): void {
    if (this.started || !this.world.supported) return;
    this.started = true;
    this.world.onUpdate((status) => {
      this.snapshots += 1;
      this.take(status);
    });
    const before = this.snapshots;
    this.world
      .call("updater_status")
      .then((answer) => {
        if (this.snapshots === before) this.take(answer);
      })
      .catch((failure: unknown) => this.world.log("warn", `updater status: ${errorMessage(failure)}`));
    const schedule = this.world.schedule ?? setTimeout;
    const every = this.world.every ?? setInterval;
    schedule(() => {
      void this.launchCheck();
      every(() => void this.run("check", false), kSilentCheckMs);
    }, kLaunchCheckMs);
  }

  async run(operation: "check" | "apply", showErrors: boolean): Promise<void> {
    const current = this.snapshot.value;
    if (!this.world.supported || this.inFlight.value) return;
    if (current && (current.unsupportedReason || isBusy(current))) return;
    if (operation === "apply" && !current?.available) return;
    this.showError.value = showErrors;
    this.bannerErrorDismissed.value = false;
    this.inFlight.value = true;
    const before = this.snapshots;
    try {
      const answer = await this.world.call(operation === "check" ? "updater_check" : "updater_apply");
      if (this.snapshots === before) this.take(answer);
    } catch (failure) {
      const detail = errorMessage(failure);
      this.world.log("warn", `updater: ${detail}`);
      if (showErrors && this.snapshots === before)
        this.take({
          phase: "error",
          currentVersion: current?.currentVersion ?? "",
          available: current?.available ?? null,
          downloadedBytes: 0,
          totalBytes: 0,
          blocker: null,
          unsupportedReason: null,
          restartRequired: false,
          error: { code: "network", detail },
        });
    } finally {
      this.inFlight.value = false;
    }
  }

  async launchCheck(): Promise<void> {
    await this.run("check", false);
    const status = this.snapshot.value;
    if (status?.phase !== "available" || status.blocker || !status.available) return;
    if (!isFixVersion(status.currentVersion, status.available.version)) return;
    this.world.log("info", `updater: installing fix ${status.available.version} at launch`);
    await this.run("apply", false);
  }

  async restart(): Promise<void> {
    if (!this.world.supported || !this.snapshot.value?.restartRequired || this.inFlight.value) return;
    try {
      await this.world.call("updater_restart");
    } catch (failure) {
      this.world.log("warn", `updater restart: ${errorMessage(failure)}`);
    }
  }

  later(): void {
    this.dismissedVersion.value = this.snapshot.value?.available?.version ?? null;
    this.bannerErrorDismissed.value = true;
  }
}
