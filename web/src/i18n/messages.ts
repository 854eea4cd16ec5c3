// The two merged message tables and the lookup by key.
import { kTableTexts } from "virtual:varnell-messages";

import { gameById } from "../registry";
import { settings } from "../settings/current";
import type { Language } from "../settings/defaults";
import { fillPlaceholders, type MessageValues } from "./placeholders";
import type { ModuleTables, Table } from "./table";

export const kLanguages: readonly Language[] = ["en", "pt-BR"];

const built = new Map<Language, { table: Table; own: ModuleTables }>();

const now = (): number => (typeof performance === "object" ? performance.now() : Date.now());

// Reads a language's tables, assembled when the interface was built, on first use and marks
// the time it took on the performance timeline ("varnell:messages:" + language), for the
// start-up benchmark. The merged table has no prototype, as the key lookups expect.
function build(lang: Language): { table: Table; own: ModuleTables } {
  let entry = built.get(lang);
  if (entry === undefined) {
    const start = now();
    const read = JSON.parse(kTableTexts[lang]) as { table: Table; own: ModuleTables };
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

// The merged table of a language, built on first use.
export function table(lang: Language): Table {
  return build(languageOf(lang)).table;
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

// The language the settings choose. Read inside a view, it subscribes the view, so every
// bound text re-renders when the language changes.
export function currentLanguage(): Language {
  return settings.state.value.language === "pt-BR" ? "pt-BR" : "en";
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
  const own = build(languageOf(lang)).own[part];
  if (hasOwn(own, name)) return own[name] as string;
  const english = build("en").own[part];
  return hasOwn(english, name) ? (english[name] as string) : name;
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
