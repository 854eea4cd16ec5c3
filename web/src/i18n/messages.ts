// The two merged message tables and the lookup by key.
import { signal } from "@preact/signals";
import { kTableTexts, loadTableText } from "virtual:varnell-messages";

import { gameById } from "../registry";
import { settings } from "../settings/current";
import type { Language } from "../settings/defaults";
import { fillPlaceholders, type MessageValues } from "./placeholders";
import type { ModuleTables, Table } from "./table";

export const kLanguages: readonly Language[] = ["en", "pt-BR"];

interface BuiltTables {
  table: Table;
  own: ModuleTables;
}

const built = new Map<Language, BuiltTables>();
const texts: Partial<Record<Language, string>> = { ...kTableTexts };
const fetching = new Map<Language, Promise<void>>();
// Counts the tables that arrived after start, so views showing the language re-render.
const arrivals = signal(0);

const now = (): number => (typeof performance === "object" ? performance.now() : Date.now());

// Reads a language's tables, assembled when the interface was built, on first use and marks
// the time it took on the performance timeline ("varnell:messages:" + language), for the
// start-up benchmark. The merged table has no prototype, as the key lookups expect.
// Undefined while the language's table is still being fetched.
function build(lang: Language): BuiltTables | undefined {
  let entry = built.get(lang);
  const text = texts[lang];
  if (entry === undefined && text !== undefined) {
    const start = now();
    const read = JSON.parse(text) as BuiltTables;
    entry = { table: Object.setPrototypeOf(read.table, null) as Table, own: read.own };
    built.set(lang, entry);
    try {
      performance.measure(`varnell:messages:${lang}`, { start, end: now() });
    } catch {
      // no performance timeline here: the figure is only for benchmarks
    }
  }
  return entry;
}

function languageOf(lang: Language): Language {
  return lang === "pt-BR" ? "pt-BR" : "en";
}

const englishTables = (): BuiltTables => build("en") as BuiltTables;

// Whether a language's table is here (English always is).
export function hasLanguage(lang: Language): boolean {
  return texts[languageOf(lang)] !== undefined;
}

// Fetches a language's table when the build keeps it in a chunk of its own; resolves once
// it is here. A failed fetch leaves the language on English and may be tried again.
export function loadLanguage(lang: Language): Promise<void> {
  const wanted = languageOf(lang);
  if (hasLanguage(wanted)) return Promise.resolve();
  let pending = fetching.get(wanted);
  if (pending === undefined) {
    pending = loadTableText(wanted)
      .then((text) => {
        if (text !== undefined) texts[wanted] = text;
        arrivals.value += 1;
      })
      .finally(() => fetching.delete(wanted));
    fetching.set(wanted, pending);
  }
  return pending;
}

// The merged table of a language, built on first use.
// English stands in for a language still being fetched.
export function table(lang: Language): Table {
  return (build(languageOf(lang)) ?? englishTables()).table;
}

// Both merged tables, each built when first read.
export const tables: Readonly<Record<Language, Table>> = Object.freeze({
  get en() {
    return table("en");
  },
  get "pt-BR"() {
    return table("pt-BR");
  },
});

const hasOwn = (table: Table, key: string) => Object.prototype.hasOwnProperty.call(table, key);

// The stored text of a key in a pair of tables: the language's, else the English one, else
// undefined.
export function storedTextIn(pair: Readonly<Record<Language, Table>>, lang: Language, key: string): string | undefined {
  const table = pair[lang] ?? pair.en;
  if (hasOwn(table, key)) return table[key];
  return hasOwn(pair.en, key) ? pair.en[key] : undefined;
}

export function storedText(lang: Language, key: string): string | undefined {
  const own = table(lang);
  if (hasOwn(own, key)) return own[key];
  if (lang === "en" || languageOf(lang) === "en") return undefined;
  const english = table("en");
  return hasOwn(english, key) ? english[key] : undefined;
}

// The language the window shows: the settings' choice once its table is here, English until
// then (asking for the table). Read inside a view, it subscribes the view, so every bound
// text re-renders when the language changes or its table arrives.
export function currentLanguage(): Language {
  const chosen: Language = settings.state.value.language === "pt-BR" ? "pt-BR" : "en";
  void arrivals.value;
  if (hasLanguage(chosen)) return chosen;
  loadLanguage(chosen).catch(() => undefined);
  return "en";
}

// The short name of the settings' game ("GT7", "F1 25", …), the default of `{game}`.
export function currentGameShort(): string | undefined {
  return gameById(settings.state.value.game)?.short;
}

const gameDefault = (name: string) => (name === "game" ? currentGameShort() : undefined);

// The text of a key in a language with its placeholders filled; the caller's values come
// first, `game` defaults to the current game. A key no table has reads as itself.
export function translate(lang: Language, key: string, values?: MessageValues): string {
  return fillPlaceholders(storedText(lang, key) ?? key, values, gameDefault);
}

// The form views use: the current language.
export function t(key: string, values?: MessageValues): string {
  return translate(currentLanguage(), key, values);
}

// Whether a table has the key (either language).
export function hasMessage(key: string): boolean {
  return hasOwn(tables.en, key) || hasOwn(tables["pt-BR"], key);
}

function moduleText(lang: Language, part: keyof ModuleTables, name: string): string {
  const own = (build(languageOf(lang)) ?? englishTables()).own[part];
  if (hasOwn(own, name)) return own[name] as string;
  const fallback = englishTables().own[part];
  return hasOwn(fallback, name) ? (fallback[name] as string) : name;
}

// The references module's own reading: the text as stored, no placeholders.
export function referenceText(lang: Language, name: string): string {
  return moduleText(lang, "reference", name);
}

// The race-history module's reading: each given value fills its placeholder everywhere.
export function raceHistoryText(lang: Language, name: string, values?: MessageValues): string {
  return fillPlaceholders(moduleText(lang, "raceHistory", name), values);
}

// The backup module's reading: each placeholder takes the value of its name; one without a
// value stays as written.
export function backupText(lang: Language, name: string, values?: MessageValues): string {
  return fillPlaceholders(moduleText(lang, "backup", name), values);
}
