// The catalogue of known tracks: the search fold, GT7 layouts grouped by place, the world
// circuits of the other games and the "driven" mark against the learned tracks.
import { isRecord } from "../../host/types";

export interface CatalogLayout {
  id: string;
  name: string;
  layout: string;
  reverse: boolean;
  surveyed: boolean;
  lengthM: number; // m
}

export interface CatalogCircuit {
  id: string;
  name: string;
}

export interface Catalog {
  layouts: CatalogLayout[];
  circuits: CatalogCircuit[];
}

const text = (value: unknown) => (typeof value === "string" ? value : "");
const finite = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);

// The `track_catalog` answer; entries of the wrong shape are dropped.
export function readCatalog(answer: unknown): Catalog {
  const record = isRecord(answer) ? answer : {};
  const layouts = (Array.isArray(record.layouts) ? record.layouts : []).filter(isRecord).map((entry) => ({
    id: text(entry.id),
    name: text(entry.name),
    layout: text(entry.layout),
    reverse: entry.reverse === true,
    surveyed: entry.surveyed === true,
    lengthM: finite(entry.lengthM),
  }));
  const circuits = (Array.isArray(record.circuits) ? record.circuits : []).filter(isRecord).map((entry) => ({ id: text(entry.id), name: text(entry.name) }));
  return { layouts, circuits };
}

// Both sides of a search: decomposed, combining marks removed, lower case, trimmed.
export function foldSearch(value: string): string {
  return value.normalize("NFD").replace(/\p{M}/gu, "").toLowerCase().trim();
}

const kReverseTail = /\s*\(\s*reverse\s*\)\s*$/i;

// The place of a layout: the name without a trailing "(reverse)", cut before the first
// " - ", and without its layout text when the name ends with a blank and that layout.
export function placeName(name: string, layout: string): string {
  let place = name.replace(kReverseTail, "");
  const dash = place.indexOf(" - ");
  if (dash >= 0) place = place.slice(0, dash);
  const tail = ` ${layout}`.toLowerCase();
  if (layout !== "" && place.toLowerCase().endsWith(tail)) place = place.slice(0, place.length - tail.length);
  return place.trim();
}

export interface PlaceGroup {
  place: string;
  layouts: CatalogLayout[];
  driven: boolean;
}

const byText = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

// A name is driven when its fold contains, or is contained in, a learned track's fold.
export function isDriven(name: string, learnedFolds: readonly string[]): boolean {
  const folded = foldSearch(name);
  if (folded === "") return false;
  return learnedFolds.some((learned) => learned !== "" && (folded.includes(learned) || learned.includes(folded)));
}

// The matching layouts by place, places sorted by name, layouts by layout name and forward first.
export function groupLayouts(layouts: readonly CatalogLayout[], search: string, learnedFolds: readonly string[]): PlaceGroup[] {
  const wanted = foldSearch(search);
  const groups = new Map<string, CatalogLayout[]>();
  for (const layout of layouts) {
    if (!foldSearch(`${layout.name} ${layout.layout}`).includes(wanted)) continue;
    const place = placeName(layout.name, layout.layout);
    const group = groups.get(place);
    if (group) group.push(layout);
    else groups.set(place, [layout]);
  }
  return [...groups.entries()]
    .sort(([a], [b]) => byText(a, b))
    .map(([place, members]) => ({
      place,
      layouts: members.sort((a, b) => byText(a.layout, b.layout) || Number(a.reverse) - Number(b.reverse)),
      driven: isDriven(place, learnedFolds),
    }));
}

// The other games' circuits whose fold contains the search, by name.
export function matchCircuits(circuits: readonly CatalogCircuit[], search: string): CatalogCircuit[] {
  const wanted = foldSearch(search);
  return circuits.filter((circuit) => foldSearch(circuit.name).includes(wanted)).sort((a, b) => byText(a.name, b.name));
}

// A layout chip's text: its layout (the place when empty), reverse, and the length in km.
export function chipText(layout: CatalogLayout, place: string, reverseWord: string): string {
  const parts = [layout.layout === "" ? place : layout.layout];
  if (layout.reverse) parts.push(reverseWord);
  parts.push(`${(layout.lengthM / 1000).toFixed(2)} km`);
  return parts.join(" · ");
}

export function catalogCounts(layouts: readonly CatalogLayout[]): { places: number; layouts: number; surveyed: number } {
  const places = new Set(layouts.map((layout) => placeName(layout.name, layout.layout)));
  return { places: places.size, layouts: layouts.length, surveyed: layouts.filter((layout) => layout.surveyed).length };
}
