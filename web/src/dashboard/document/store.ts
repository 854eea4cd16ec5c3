// The window's dashboard document in memory, with its undo history. Views read the signals;
// every change goes through `commit`, `undo` and `redo`.
import { signal } from "@preact/signals";

import { layoutScreen } from "./layout";
import { kScreenCount, type Canvas, type DashboardDocument, type DashboardScreen } from "./types";

export const kMergeWindowMs = 1_500;
export const kHistoryLimit = 200;

export interface HistoryEntry {
  label: string;
  before: DashboardDocument;
  after: DashboardDocument;
  mergeKey: string | undefined;
  at: number;
}

// The template screen of a missing position, for the document's canvas.
export type ScreenSource = (position: number, canvas: Canvas, game: string) => DashboardScreen;

export interface StoreOptions {
  game: string;
  screenFor: ScreenSource;
  now?: () => number;
}

export type StoreEvent = { kind: "load" } | { kind: "change"; label: string; before: DashboardDocument; merged: boolean } | { kind: "history" };

export class DashboardStore {
  readonly doc = signal<DashboardDocument | null>(null);
  readonly game = signal<string>("gt7");
  readonly dirty = signal(false);
  readonly revision = signal(0);
  readonly lastSavedAt = signal<number | null>(null);
  readonly saving = signal(false);
  private pastEntries: HistoryEntry[] = [];
  private futureEntries: HistoryEntry[] = [];
  private readonly listeners = new Set<(event: StoreEvent) => void>();
  private readonly screenFor: ScreenSource;
  private readonly now: () => number;

  constructor(options: StoreOptions) {
    this.game.value = options.game;
    this.screenFor = options.screenFor;
    this.now = options.now ?? Date.now;
  }

  get past(): readonly HistoryEntry[] {
    return this.pastEntries;
  }

  get future(): readonly HistoryEntry[] {
    return this.futureEntries;
  }

  subscribe(listener: (event: StoreEvent) => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  // Takes a document of a game: tops it up to six screens with the template screens and
  // starts a fresh history.
  load(doc: DashboardDocument, game: string): void {
    let screens = doc.screens;
    if (screens.length < kScreenCount) {
      screens = [...screens];
      for (let at = screens.length; at < kScreenCount; ++at) screens.push(layoutScreen(this.screenFor(at, doc.canvas, game), doc.canvas));
    }
    this.doc.value = screens === doc.screens ? doc : { ...doc, screens };
    this.game.value = game;
    this.pastEntries = [];
    this.futureEntries = [];
    this.dirty.value = false;
    this.saving.value = false;
    this.lastSavedAt.value = null;
    ++this.revision.value;
    this.emit({ kind: "load" });
  }

  commit(label: string, change: (doc: DashboardDocument) => DashboardDocument, mergeKey?: string): void {
    const before = this.doc.value;
    if (before === null) return;
    const after = change(before);
    if (after === before) return;
    const at = this.now();
    const newest = this.pastEntries[this.pastEntries.length - 1];
    const merged = mergeKey !== undefined && newest !== undefined && newest.mergeKey === mergeKey && at - newest.at < kMergeWindowMs;
    if (merged) {
      newest.after = after;
      newest.at = at;
    } else {
      this.pastEntries.push({ label, before, after, mergeKey, at });
      if (this.pastEntries.length > kHistoryLimit) this.pastEntries.splice(0, this.pastEntries.length - kHistoryLimit);
    }
    this.futureEntries = [];
    this.changed(after);
    this.emit({ kind: "change", label, before, merged });
  }

  undo(): void {
    const entry = this.pastEntries.pop();
    if (entry === undefined) return;
    this.futureEntries.unshift(entry);
    this.changed(entry.before);
    this.emit({ kind: "history" });
  }

  redo(): void {
    const entry = this.futureEntries.shift();
    if (entry === undefined) return;
    this.pastEntries.push(entry);
    this.changed(entry.after);
    this.emit({ kind: "history" });
  }

  // Marks the document unsaved without changing it (a fresh default document).
  markDirty(): void {
    if (this.doc.value === null) return;
    this.dirty.value = true;
    ++this.revision.value;
    this.emit({ kind: "history" });
  }

  // A save completed: clean only when nothing changed meanwhile.
  markSaved(at: number, revision: number, game: string): void {
    if (revision !== this.revision.value || game !== this.game.value) return;
    this.dirty.value = false;
    this.saving.value = false;
    this.lastSavedAt.value = at;
  }

  setSaving(saving: boolean): void {
    this.saving.value = saving;
  }

  private changed(doc: DashboardDocument): void {
    this.doc.value = doc;
    this.dirty.value = true;
    ++this.revision.value;
  }

  private emit(event: StoreEvent): void {
    for (const listener of this.listeners) listener(event);
  }
}
