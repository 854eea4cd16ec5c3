// Dated versions of a game's document kept by the back end, and the automatic versions the
// main window makes before risky changes, when the editor opens and every ten minutes.
import type { Language } from "../../settings/defaults";
import { translate } from "../../i18n/messages";
import { errorText } from "../../host/errors";
import { isRecord } from "./fields";
import type { DashboardStore } from "./store";
import type { DashboardDocument } from "./types";

export interface VersionInfo {
  id: string;
  at: number;
  label: string;
  bytes: number;
}

export const kSameLabelMs = 300_000;
export const kPeriodicCheckMs = 60_000;
export const kPeriodicMs = 600_000;

const kLabelKeys: Readonly<Record<string, string>> = {
  theme: "version.auto.theme",
  template: "version.auto.template",
  "restore template": "version.auto.template",
  "import screen": "version.auto.import",
  import: "version.auto.import",
  "clear screen": "version.auto.clear",
  "clone screen": "version.auto.clone",
  canvas: "version.auto.canvas",
  restore: "version.auto.restore",
  "reset dashboard": "version.auto.reset",
};

type Call = (method: string, params?: Record<string, unknown>) => Promise<unknown>;
type Log = (level: "error" | "warn" | "info", message: string) => void;

function readVersion(value: unknown): VersionInfo | undefined {
  if (!isRecord(value)) return undefined;
  const { id, at, label, bytes } = value;
  if (typeof id !== "string" || typeof at !== "number" || typeof label !== "string" || typeof bytes !== "number") return undefined;
  return { id, at, label, bytes };
}

export class DocumentVersions {
  constructor(
    private readonly store: DashboardStore,
    private readonly call: Call,
    private readonly log: Log,
  ) {}

  async saveVersion(label: string, doc: DashboardDocument | null = this.store.doc.value): Promise<VersionInfo | undefined> {
    if (doc === null) return undefined;
    try {
      const answer = await this.call("version_save", { label, json: JSON.stringify(doc), game: this.store.game.value });
      return readVersion(answer);
    } catch (failure) {
      this.log("warn", `could not save a dashboard version: ${errorText(failure)}`);
      return undefined;
    }
  }

  async listVersions(): Promise<VersionInfo[]> {
    try {
      const answer = await this.call("version_list", { game: this.store.game.value });
      return Array.isArray(answer) ? answer.flatMap((entry) => readVersion(entry) ?? []) : [];
    } catch {
      return [];
    }
  }

  async loadVersion(id: string): Promise<string | null> {
    try {
      const answer = await this.call("version_load", { id, game: this.store.game.value });
      return typeof answer === "string" ? answer : null;
    } catch {
      return null;
    }
  }

  async deleteVersion(id: string): Promise<void> {
    await this.call("version_delete", { id, game: this.store.game.value }).catch(() => undefined);
  }
}

// The main window's automatic versions; pane windows make none.
export class AutoVersions {
  private readonly lastByLabel = new Map<string, number>();
  private editorDone = false;
  private changed = false;
  private lastPeriodic: number;
  private readonly now: () => number;

  constructor(
    private readonly store: DashboardStore,
    private readonly versions: DocumentVersions,
    private readonly language: () => Language,
    now: () => number = Date.now,
  ) {
    this.now = now;
    this.lastPeriodic = now();
  }

  // Listens to the store and checks every minute; returns the stop.
  start(): () => void {
    const stop = this.store.subscribe((event) => {
      if (event.kind === "load") return;
      this.changed = true;
      if (event.kind === "change" && !event.merged) this.beforeChange(event.label, event.before);
    });
    const timer = setInterval(() => this.periodic(), kPeriodicCheckMs);
    return () => {
      stop();
      clearInterval(timer);
    };
  }

  beforeChange(label: string, before: DashboardDocument): void {
    const key = Object.prototype.hasOwnProperty.call(kLabelKeys, label) ? kLabelKeys[label] : undefined;
    if (key === undefined) return;
    const at = this.now();
    const last = this.lastByLabel.get(key);
    if (last !== undefined && at - last < kSameLabelMs) return;
    this.lastByLabel.set(key, at);
    void this.versions.saveVersion(translate(this.language(), key), before);
  }

  // The window's page became the editor.
  editorShown(): void {
    if (this.editorDone || this.store.doc.value === null) return;
    this.editorDone = true;
    void this.versions.saveVersion(translate(this.language(), "version.auto.editor"));
  }

  periodic(): void {
    const at = this.now();
    if (!this.changed || at - this.lastPeriodic < kPeriodicMs || this.store.doc.value === null) return;
    this.changed = false;
    this.lastPeriodic = at;
    void this.versions.saveVersion(translate(this.language(), "version.auto.periodic"));
  }
}
