// The two merged message tables and the lookup by key.
import { kTablesStart } from "./timing";
import { gameById } from "../registry";
import { settings } from "../settings/current";
import type { Language } from "../settings/defaults";
import { enModules } from "./en";
import { fillPlaceholders, type MessageValues } from "./placeholders";
import { ptModules } from "./pt";
import { assemble, type LanguageModules, type Table } from "./table";

export const kLanguages: readonly Language[] = ["en", "pt-BR"];

export const modules: Readonly<Record<Language, LanguageModules>> = { en: enModules, "pt-BR": ptModules };
export const tables: Readonly<Record<Language, Table>> = { en: assemble(enModules), "pt-BR": assemble(ptModules) };

// How long evaluating and merging the tables took at start, for the start-up benchmark.
export const kTablesBuildMs = typeof performance === "object" ? performance.now() - kTablesStart : 0;
if (typeof performance === "object" && typeof performance.measure === "function") {
  try {
    performance.measure("varnell:messages", { start: kTablesStart, end: kTablesStart + kTablesBuildMs });
  } catch {
    // an older engine without measure options: the figure is only for benchmarks
  }
}

const hasOwn = (table: Table, key: string) => Object.prototype.hasOwnProperty.call(table, key);

// The stored text of a key in a pair of tables: the language's, else the English one, else
// undefined.
export function storedTextIn(pair: Readonly<Record<Language, Table>>, lang: Language, key: string): string | undefined {
  const table = pair[lang] ?? pair.en;
  if (hasOwn(table, key)) return table[key];
  return hasOwn(pair.en, key) ? pair.en[key] : undefined;
}

export function storedText(lang: Language, key: string): string | undefined {
  return storedTextIn(tables, lang, key);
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

function moduleText(lang: Language, part: "reference" | "raceHistory" | "backup", name: string): string {
  const own = (modules[lang] ?? modules.en)[part];
  if (hasOwn(own, name)) return own[name] as string;
  const english = modules.en[part];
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
