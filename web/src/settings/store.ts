// The window's copy of the settings. Views read `state`; every change goes through the
// operations here, which replace the document so that a snapshot never changes under a reader.
import { signal } from "@preact/signals";

import { defaultSettings, type AppSettings } from "./defaults";
import { readSettings } from "./hydrate";

const kMaxRecent = 8;

export class SettingsStore {
  readonly state = signal<AppSettings>(defaultSettings(typeof navigator === "object" ? navigator.language : "en"));
  readonly loaded = signal(false);
  private readonly listeners = new Set<() => void>();

  get value(): AppSettings {
    return this.state.value;
  }

  // Shallow: a nested object in the patch replaces the stored one whole.
  set(patch: Partial<AppSettings>): void {
    this.replace({ ...this.state.value, ...patch });
  }

  hydrate(text: string | null | undefined, language: string): void {
    this.loaded.value = true;
    this.replace(readSettings(text, language));
  }

  toggleFavorite(type: string): void {
    const favorites = this.state.value.favorites;
    this.set({ favorites: favorites.includes(type) ? favorites.filter((id) => id !== type) : [...favorites, type] });
  }

  pushRecent(type: string): void {
    this.set({ recent: [type, ...this.state.value.recent.filter((id) => id !== type)].slice(0, kMaxRecent) });
  }

  // The document as it is saved.
  snapshot(): AppSettings {
    return this.state.value;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  private replace(next: AppSettings): void {
    this.state.value = next;
    for (const listener of this.listeners) listener();
  }
}
