// The widget library's lists: search results with the values the game does not send, or the
// favourites, the recently used and the catalogue's categories.
import { availableForGame, catalogue, type Category, kCategories, lookupWidget, searchWidgets, type WidgetDef, widgetChannels } from "../../dashboard/catalogue";
import { gameFeatures } from "../../dashboard/templates";
import { registry, type UnavailableValue } from "../../registry";
import type { Language } from "../../settings/defaults";

export const kMaxResults = 200;
export const kRecentShown = 5;
const kUnavailableMinQuery = 3;

export interface LibraryOptions {
  game: string;
  lang: Language;
  favorites: readonly string[];
  recent: readonly string[];
  showSingleSource: boolean;
}

export type LibraryList =
  | { kind: "search"; entries: WidgetDef[]; notSent: UnavailableValue[] }
  | { kind: "browse"; favorites: WidgetDef[]; recent: WidgetDef[]; groups: { category: Category; entries: WidgetDef[] }[] };

function offered(entry: WidgetDef, options: LibraryOptions): boolean {
  return availableForGame(entry, options.game) && (options.showSingleSource || !widgetChannels(entry).singleSource);
}

function known(types: readonly string[], options: LibraryOptions): WidgetDef[] {
  const out: WidgetDef[] = [];
  for (const type of types) {
    const entry = lookupWidget(type);
    if (entry && !entry.hidden && offered(entry, options) && !out.includes(entry)) out.push(entry);
  }
  return out;
}

// The values a game never sends that a query of at least three characters names: in the id,
// either label or a keyword, ignoring case.
export function unavailableMatches(query: string, list: readonly UnavailableValue[] = registry.unavailable): UnavailableValue[] {
  const wanted = query.trim().toLowerCase();
  if (wanted.length < kUnavailableMinQuery) return [];
  return list.filter((value) => [value.id, value.label, value.labelPt, ...value.keywords].some((text) => text.toLowerCase().includes(wanted)));
}

export function libraryList(query: string, options: LibraryOptions): LibraryList {
  if (query.trim() !== "") {
    const entries = searchWidgets(query, options.lang)
      .filter((entry) => offered(entry, options))
      .slice(0, kMaxResults);
    const notSent = gameFeatures(options.game).unavailableList ? unavailableMatches(query) : [];
    return { kind: "search", entries, notSent };
  }
  const all = catalogue.entries.filter((entry) => !entry.hidden && offered(entry, options));
  const groups = kCategories.map(({ id }) => ({ category: id, entries: all.filter((entry) => entry.category === id) })).filter((group) => group.entries.length > 0);
  return { kind: "browse", favorites: known(options.favorites, options), recent: known(options.recent, options).slice(0, kRecentShown), groups };
}
