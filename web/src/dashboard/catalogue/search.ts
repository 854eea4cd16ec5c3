// The library's search: every word of the query must appear in the entry's text, in either
// language; tyre, tire and pneu find each other.
import type { Language } from "../../settings/defaults";
import { pick } from "../../i18n/names";
import { catalogue, type Catalogue } from "./catalogue";
import { kCategories } from "./categories";
import { listedChannels } from "./channels";
import { kGeneratedPrefix } from "./generated";
import type { WidgetDef } from "./types";

const categoryPt = new Map<string, string>(kCategories.map((category) => [category.id, category.pt]));
const searchTexts = new WeakMap<WidgetDef, string>();

function searchText(entry: WidgetDef): string {
  let text = searchTexts.get(entry);
  if (text === undefined) {
    text = [
      entry.type,
      entry.name.en,
      entry.name.pt,
      entry.category,
      categoryPt.get(entry.category) ?? "",
      entry.description.en,
      entry.description.pt,
      ...(entry.keywords ?? []),
      ...listedChannels(entry),
    ]
      .join(" ")
      .toLowerCase()
      .replaceAll("tyre", "tyre tire pneu")
      .replaceAll("pneu", "pneu tyre tire");
    searchTexts.set(entry, text);
  }
  return text;
}

export function searchWidgets(query: string, lang: Language, from: Catalogue = catalogue): WidgetDef[] {
  const whole = query.trim().toLowerCase();
  const offered = from.entries.filter((entry) => !entry.hidden);
  if (whole === "") return offered;
  const words = whole.split(/\s+/).map((word) => (word === "tire" ? "tyre" : word));
  const found = offered.filter((entry) => {
    const text = searchText(entry);
    return words.every((word) => text.includes(word));
  });
  // "tire" ranks as "tyre" too, so both words give the same list.
  const phrase = words.join(" ");
  const rank = (entry: WidgetDef) => (entry.type.startsWith(kGeneratedPrefix) ? 2 : 0) + (pick(entry.name, lang).toLowerCase().includes(phrase) ? 0 : 1);
  return found
    .map((entry, at) => ({ entry, at, rank: rank(entry) }))
    .sort((a, b) => a.rank - b.rank || a.at - b.at)
    .map(({ entry }) => entry);
}
