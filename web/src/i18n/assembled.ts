// Run once when the web interface is built (and when the tests start): each language's
// merged table and its three module tables as one JSON text, which the page parses on first
// use instead of running some eighty table functions.
import { enModules } from "./en";
import { ptModules } from "./pt";
import { assemble, moduleTables, type LanguageModules } from "./table";

function assembledText(modules: LanguageModules): string {
  const own = moduleTables(modules);
  return JSON.stringify({ table: assemble(modules, own), own });
}

export function assembledTexts(): { en: string; "pt-BR": string } {
  return { en: assembledText(enModules), "pt-BR": assembledText(ptModules) };
}
