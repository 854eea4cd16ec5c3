// Keeps the window's document saved and on the right game: the automatic save 800 ms after a
// change, one save at a time, the flush the shell asks for, reloading after another window's
// save and switching between the games' documents.
import { errorText } from "../../host/errors";
import type { Language } from "../../settings/defaults";
import { translate } from "../../i18n/messages";
import { parseDashboard } from "./parse";
import type { DashboardStore } from "./store";
import type { DashboardDocument } from "./types";

export const kAutoSaveDelayMs = 800;
export const kWritesBlocked = "document writes blocked";

export type Tone = "error" | "warning" | "info" | "success";

export interface DocumentLink {
  load: (game: string) => Promise<unknown>;
  save: (json: string, game: string) => Promise<unknown>;
  log: (level: "error" | "warn" | "info", message: string) => void;
}

export interface SyncOptions {
  store: DashboardStore;
  link: DocumentLink;
  toast: (text: string, tone: Tone) => void;
  language: () => Language;
  defaultDocument: (lang: Language, game: string) => DashboardDocument;
  screenNames: (lang: Language) => string[];
  writesBlocked: () => boolean;
  following: () => boolean;
  settingsGame: () => string;
  setSettingsGame: (game: string) => void;
  // The game's short name for channel texts and its fuel unit for value display.
  gameLoaded?: ((game: string) => void) | undefined;
  now?: () => number;
}

export interface LoadedDocument {
  doc: DashboardDocument;
  fresh: boolean;
}

export class DocumentSync {
  private timer: ReturnType<typeof setTimeout> | undefined;
  private queue: Promise<void> = Promise.resolve();
  private switching: Promise<void> | undefined;
  private wanted: string | undefined;
  private readonly now: () => number;

  constructor(private readonly options: SyncOptions) {
    this.now = options.now ?? Date.now;
    options.store.subscribe((event) => {
      if (event.kind !== "load" && options.store.dirty.value) this.schedule();
    });
  }

  private schedule(): void {
    this.cancel();
    this.timer = setTimeout(() => {
      this.timer = undefined;
      this.saveDocumentNow().catch(() => undefined);
    }, kAutoSaveDelayMs);
  }

  private cancel(): void {
    if (this.timer !== undefined) clearTimeout(this.timer);
    this.timer = undefined;
  }

  // Saves the current document once, behind any save in flight; fails (after the toast) when
  // the back end refused it.
  saveDocumentNow(): Promise<void> {
    const { store, link, toast } = this.options;
    const doc = store.doc.value;
    if (doc === null || this.options.writesBlocked()) return Promise.resolve();
    this.cancel();
    const json = JSON.stringify(doc);
    const revision = store.revision.value;
    const game = store.game.value;
    const run = this.queue.then(async () => {
      if (store.game.value === game) store.setSaving(true);
      try {
        await link.save(json, game);
        store.markSaved(this.now(), revision, game);
      } catch (failure) {
        toast(errorText(failure), "error");
        throw failure;
      } finally {
        if (store.game.value === game) store.setSaving(false);
      }
    });
    this.queue = run.catch(() => undefined);
    return run;
  }

  // Saves until nothing is unsaved.
  async flushDocument(): Promise<void> {
    if (this.options.writesBlocked()) throw new Error(kWritesBlocked);
    const { store } = this.options;
    while (store.dirty.value) {
      await this.saveDocumentNow();
      if (this.options.writesBlocked()) throw new Error(kWritesBlocked);
    }
    await this.queue;
  }

  // The stored document of a game, else its default one (fresh when nothing was stored).
  async loadGameDocument(game: string): Promise<LoadedDocument> {
    const { link, toast, language } = this.options;
    let stored: unknown;
    try {
      stored = await link.load(game);
    } catch (failure) {
      toast(translate(language(), "error.loadDocument"), "error");
      throw failure;
    }
    const lang = language();
    if (stored === null || stored === undefined) return { doc: this.options.defaultDocument(lang, game), fresh: true };
    const read = typeof stored === "string" ? parseDashboard(stored, this.options.screenNames(lang)) : undefined;
    if (read?.ok) return { doc: read.value, fresh: false };
    link.log("warn", `dashboard of ${game} could not be read; using the templates`);
    return { doc: this.options.defaultDocument(lang, game), fresh: false };
  }

  // Serialised: a call while a switch runs only remembers its game, and the last one wins.
  switchGameDocument(game: string): Promise<void> {
    if (this.switching) {
      this.wanted = game;
      return this.switching;
    }
    const run = (async () => {
      let next: string | undefined = game;
      let failure: unknown;
      while (next !== undefined) {
        this.wanted = undefined;
        try {
          failure = undefined;
          await this.switchOnce(next);
        } catch (error) {
          failure = error;
        }
        next = this.wanted !== undefined && this.wanted !== this.options.store.game.value ? this.wanted : undefined;
      }
      if (failure !== undefined) throw failure;
    })().finally(() => {
      this.switching = undefined;
      this.wanted = undefined;
    });
    this.switching = run;
    return run;
  }

  private async switchOnce(game: string): Promise<void> {
    const { store, following } = this.options;
    if (store.doc.value !== null && store.game.value === game) return;
    if (store.dirty.value) await this.flushDocument();
    const { doc, fresh } = await this.loadGameDocument(game);
    // Changes made while loading belong to the previous game.
    if (store.dirty.value) await this.flushDocument();
    this.options.gameLoaded?.(game);
    store.load(doc, game);
    if (following()) return;
    if (fresh) store.markDirty();
    if (this.options.settingsGame() !== game) this.options.setSettingsGame(game);
  }

  // Another window saved this game's document: take it while nothing here is unsaved.
  async reloadAfterSync(game: string | undefined): Promise<void> {
    const { store } = this.options;
    const held = store.game.value;
    if ((game ?? "gt7") !== held || store.dirty.value) return;
    const { doc } = await this.loadGameDocument(held);
    if (store.dirty.value || store.game.value !== held) return;
    store.load(doc, held);
  }

  // The page is going away: start a flush, nothing to wait for.
  flushOnLeave(): void {
    if (this.options.store.dirty.value) this.flushDocument().catch(() => undefined);
  }
}
