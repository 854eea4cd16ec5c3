// The widget library's lists: search results with the values the game does not send, or the
// favourites, the recently used and the catalogue's categories.
import {
  availableForGame,
  catalogue,
  type Category,
  channelProvenanceForGame,
  kCategories,
  lookupWidget,
  searchWidgets,
  type WidgetDef,
  widgetChannels,
} from "../../dashboard/catalogue";
import { gameFeatures } from "../../dashboard/templates";
import { channelById, type PacketLevel, type Provenance, registry, type UnavailableValue } from "../../registry";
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

const kLevelRank: Readonly<Record<PacketLevel, number>> = { "packet.A": 1, "packet.B": 2, "packet.TILDE": 3, "packet.C": 4 };

export interface ItemFacts {
  source: Provenance;
  // The required level when it is above "packet.A" on a game with packets.
  level: PacketLevel | undefined;
  singleSource: boolean;
  unavailableNow: boolean;
  formulas: string[];
}

// The source a library item shows: the widget's own on a game with packets, else recomputed for
// the game from its known channels.
export function itemFacts(entry: WidgetDef, game: string, live: { hasData: boolean; cap: number }): ItemFacts {
  const own = widgetChannels(entry);
  const packets = gameFeatures(game).packets;
  const known = own.channels.filter((id) => channelById(id) !== undefined);
  let source = own.provenance;
  if (!packets && known.length > 0) {
    const sources = known.map((id) => channelProvenanceForGame(game, id));
    source = sources.includes("DERIVED") ? "DERIVED" : sources.includes("DIRECT") ? "DIRECT" : "SYSTEM";
  }
  const level = packets && own.requires !== "packet.A" ? own.requires : undefined;
  const unavailableNow = packets && live.hasData && live.cap < kLevelRank[own.requires];
  const formulas = known.flatMap((id) => channelById(id)?.formula ?? []);
  return { source, level, singleSource: own.singleSource, unavailableNow, formulas };
}
