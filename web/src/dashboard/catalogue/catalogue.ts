// The catalogue, built once when the interface loads: the hand-made entries in the library's
// order, then the generated channel types in registry order, and the map by type.
import { registry } from "../../registry";
import type { Category } from "./categories";
import { kWidgetEntries } from "./defs";
import { generatedEntries } from "./generated";
import type { RendererId, WidgetDef, WidgetEntry } from "./types";

function fromEntry(entry: WidgetEntry): WidgetDef {
  return {
    ...entry,
    category: entry.category as Category,
    renderer: entry.renderer as RendererId,
    icon: entry.icon ?? "Gauge",
    requiredChannels: entry.requiredChannels ?? [],
    minSize: entry.minSize ?? { width: 40, height: 30 },
    defaultConfig: entry.defaultConfig ?? {},
    hidden: entry.hidden ?? false,
  };
}

export interface Catalogue {
  entries: readonly WidgetDef[];
  handMade: number;
  byType: ReadonlyMap<string, WidgetDef>;
}

export function buildCatalogue(): Catalogue {
  const handMade = kWidgetEntries.map(fromEntry);
  const entries = [...handMade, ...generatedEntries(handMade, registry.channels)];
  return { entries, handMade: handMade.length, byType: new Map(entries.map((entry) => [entry.type, entry])) };
}

// Built at load; the time it took goes on the performance timeline ("varnell:catalogue") for
// the start-up benchmark.
export const catalogue: Catalogue = (() => {
  const clock = typeof performance === "object" ? performance : undefined;
  const start = clock?.now() ?? 0;
  const built = buildCatalogue();
  try {
    clock?.measure("varnell:catalogue", { start, end: clock.now() });
  } catch {
    // no performance timeline here: the figure is only for benchmarks
  }
  return built;
})();

// The entry of a type, or undefined for a type the catalogue does not know.
export function lookupWidget(type: string): WidgetDef | undefined {
  return catalogue.byType.get(type);
}
