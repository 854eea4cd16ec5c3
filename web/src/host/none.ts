// The host of a page that reaches no back end: the settings and dashboard documents live in
// local storage, versions in memory until the page reloads, and nothing else answers.
import { RequestError } from "./errors";
import { hasOwn, type Host } from "./types";

export const kSettingsKey = "orvane7.settings";
export const kDocumentKey = "orvane7.document";
export const kUnavailable = "telemetry engine unavailable";
const kMaxVersions = 30;

export interface StorageLike {
  getItem: (key: string) => string | null;
  setItem: (key: string, value: string) => void;
}

export interface VersionEntry {
  id: string;
  at: number;
  label: string;
  bytes: number;
  json: string;
}

// "orvane7.document" for GT7 (or no game), "orvane7.document." + id for every other game.
export function documentKey(game: unknown): string {
  return typeof game !== "string" || game === "" || game === "gt7" ? kDocumentKey : `${kDocumentKey}.${game}`;
}

// Storage can be switched off or full: a page without it still runs.
export function readStorage(storage: StorageLike | undefined, key: string): string | null {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeStorage(storage: StorageLike | undefined, key: string, value: string): void {
  try {
    storage?.setItem(key, value);
  } catch {
    // the back end, when there is one, still gets the text
  }
}

function text(value: unknown): string {
  return value === undefined || value === null ? "" : String(value);
}

export function createNoneHost(storage: StorageLike | undefined, now: () => number = Date.now): Host {
  const versions: VersionEntry[] = [];
  const answers: Record<string, (params: Record<string, unknown>) => unknown> = {
    version_save: (params) => {
      let at = Math.floor(now());
      while (versions.some((entry) => entry.at === at)) ++at;
      const json = text(params.json);
      const entry = { id: String(at).padStart(13, "0"), at, label: text(params.label), bytes: json.length, json };
      versions.unshift(entry);
      versions.length = Math.min(versions.length, kMaxVersions);
      return { id: entry.id, at: entry.at, label: entry.label, bytes: entry.bytes };
    },
    version_list: () => versions.map(({ json: _json, ...entry }) => entry),
    version_load: (params) => versions.find((entry) => entry.id === params.id)?.json ?? null,
    version_delete: (params) => {
      const at = versions.findIndex((entry) => entry.id === params.id);
      if (at >= 0) versions.splice(at, 1);
      return null;
    },
    load_document: (params) => readStorage(storage, documentKey(params.game)),
    load_app_settings: () => readStorage(storage, kSettingsKey),
    save_document: () => null,
    save_app_settings: () => null,
  };
  return {
    kind: "none",
    native: false,
    call: (method, params = {}) => {
      const answer = hasOwn(answers, method) ? answers[method] : undefined;
      if (!answer) return Promise.reject(new RequestError(kUnavailable, "unavailable"));
      return Promise.resolve(answer(params));
    },
  };
}
