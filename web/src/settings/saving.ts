// Keeps the stored document in step with the window's store: a save 400 ms after the last
// change, one save at a time, nothing sent when the text is what was last saved or loaded,
// and a reload when another window saved.
import type { SettingsStore } from "./store";

export const kSaveDelayMs = 400;

export interface SettingsLink {
  save: (json: string) => Promise<unknown>;
  load: () => Promise<unknown>;
}

export class SettingsSaver {
  private remembered: string | undefined;
  private timer: ReturnType<typeof setTimeout> | undefined;
  private queue: Promise<void> = Promise.resolve();

  constructor(
    private readonly store: SettingsStore,
    private readonly link: SettingsLink,
  ) {
    store.subscribe(() => {
      if (!store.loaded.value) return;
      if (this.timer !== undefined) clearTimeout(this.timer);
      this.timer = setTimeout(() => {
        this.timer = undefined;
        this.save().catch(() => undefined);
      }, kSaveDelayMs);
    });
  }

  // Hydrates and remembers the result as saved, so loading never saves again.
  hydrate(text: string | null | undefined, language: string): void {
    this.store.hydrate(text, language);
    this.remembered = JSON.stringify(this.store.snapshot());
  }

  // Saves now (after any save in flight); fails when the back end refused the text.
  save(): Promise<void> {
    const run = this.queue.then(async () => {
      const text = JSON.stringify(this.store.snapshot());
      if (text === this.remembered) return;
      await this.link.save(text);
      this.remembered = text;
    });
    this.queue = run.catch(() => undefined);
    return run;
  }

  // Another window saved: take its document, keeping this window's language as the fallback.
  async reload(): Promise<void> {
    let text: unknown;
    try {
      text = await this.link.load();
    } catch {
      return;
    }
    this.hydrate(typeof text === "string" ? text : null, this.store.value.language);
  }
}
