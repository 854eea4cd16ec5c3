// The catalogue card: the search over every input, GT7 layouts by place as chips, or the world
// circuits of the other games, with the driven marks and the counts.
import { useState } from "preact/hooks";

import { t } from "../../i18n";
import { type Catalog, catalogCounts, chipText, groupLayouts, isDriven, matchCircuits } from "./catalogue";

interface CatalogCardProps {
  catalog: Catalog;
  game: string;
  learnedFolds: readonly string[];
}

function LayoutChips({ catalog, search, learnedFolds }: { catalog: Catalog; search: string; learnedFolds: readonly string[] }) {
  const groups = groupLayouts(catalog.layouts, search, learnedFolds);
  if (groups.length === 0)
    return (
      <p class="tracks-hint" data-none="">
        {t("tracks.catalog.none")}
      </p>
    );
  const reverse = t("tracks.catalog.reverse");
  return (
    <ul class="tracks-places">
      {groups.map((group) => (
        <li key={group.place} data-place={group.place}>
          <strong>{group.place}</strong>
          {group.driven && <span class="tracks-badge">{t("tracks.catalog.driven")}</span>}
          <span class="tracks-chips">
            {group.layouts.map((layout) => (
              <span
                key={layout.id}
                class={layout.surveyed ? "tracks-chip surveyed" : "tracks-chip"}
                title={t(layout.surveyed ? "tracks.catalog.surveyedTip" : "tracks.catalog.lineTip")}
              >
                {chipText(layout, group.place, reverse)}
              </span>
            ))}
          </span>
        </li>
      ))}
    </ul>
  );
}

function CircuitList({ catalog, search, learnedFolds }: { catalog: Catalog; search: string; learnedFolds: readonly string[] }) {
  const circuits = matchCircuits(catalog.circuits, search);
  return (
    <>
      {circuits.length === 0 ? (
        <p class="tracks-hint" data-none="">
          {t("tracks.catalog.none")}
        </p>
      ) : (
        <ul class="tracks-places">
          {circuits.map((circuit) => (
            <li key={circuit.id} data-place={circuit.name}>
              <strong>{circuit.name}</strong>
              {isDriven(circuit.name, learnedFolds) && <span class="tracks-badge">{t("tracks.catalog.driven")}</span>}
            </li>
          ))}
        </ul>
      )}
      <p class="tracks-hint">{t("tracks.catalog.worldHint")}</p>
    </>
  );
}

// The count is the number of places (GT7) or circuits; a catalogue of none is not shown.
export function catalogSize(catalog: Catalog, game: string): number {
  return game === "gt7" && catalog.layouts.length > 0 ? catalogCounts(catalog.layouts).places : catalog.circuits.length;
}

export function CatalogCard({ catalog, game, learnedFolds }: CatalogCardProps) {
  const [search, setSearch] = useState("");
  const gt7 = game === "gt7" && catalog.layouts.length > 0;
  const counts = catalogCounts(catalog.layouts);
  return (
    <section class="tracks-card" data-section="catalog">
      <h3>
        {t("tracks.catalog.title")} <span class="tracks-count">{catalogSize(catalog, game)}</span>
      </h3>
      <p class="tracks-hint">{gt7 ? t("tracks.catalog.summaryGt7", counts) : t("tracks.catalog.summaryWorld", { n: catalog.circuits.length })}</p>
      <input type="search" data-field="search" placeholder={t("tracks.catalog.search")} value={search} onInput={(event) => setSearch(event.currentTarget.value)} />
      {gt7 ? <LayoutChips catalog={catalog} search={search} learnedFolds={learnedFolds} /> : <CircuitList catalog={catalog} search={search} learnedFolds={learnedFolds} />}
    </section>
  );
}
