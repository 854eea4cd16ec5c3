// The search field and the filters behind their toggle (always shown in technical mode).
import { useState } from "preact/hooks";

import { t } from "../../i18n";
import type { CatalogRow } from "./answers";
import { trackChoices, vehicleChoices } from "./choices";
import { GameSelect } from "./game_select";
import { activeFilterCount, type FilterState, kMaxSearch, kOrigins, kSessionTypes, type Origin, type SessionType } from "./filters";

export interface FilterPanelProps {
  filters: FilterState;
  catalog: readonly CatalogRow[];
  technical: boolean;
  change: (patch: Partial<FilterState>) => void;
  clear: () => void;
}

const kOriginKeys: Record<Origin, string> = { all: "history.all", own: "history.own", imported: "history.imported" };

const value = (event: Event) => (event.currentTarget as HTMLInputElement).value;

export function FilterPanel({ filters, catalog, technical, change, clear }: FilterPanelProps) {
  const count = activeFilterCount(filters);
  const [opened, setOpened] = useState(count > 0);
  const open = technical || opened;
  return (
    <section class="sessions-filters" data-section="filters">
      <div class="sessions-filter-bar">
        <input
          type="search"
          class="sessions-search"
          data-filter="search"
          maxLength={kMaxSearch}
          placeholder={t("history.searchHint")}
          aria-label={t("history.search")}
          value={filters.search}
          onInput={(event) => change({ search: value(event) })}
        />
        {!technical && (
          <button type="button" data-action="filters" aria-expanded={open} onClick={() => setOpened(!opened)}>
            {count > 0 ? t("history.filtersN", { n: count }) : t("history.filters")}
          </button>
        )}
      </div>
      {open && (
        <div class="sessions-filter-grid">
          <GameSelect label={t("history.game")} name="game" value={filters.gameId} none={t("history.all")} choose={(gameId) => change({ gameId })} />
          <label>
            {t("sessions.vehicle")}
            <select data-filter="car" value={filters.carKey} onChange={(event) => change({ carKey: value(event) })}>
              <option value="">{t("history.all")}</option>
              {vehicleChoices(catalog, filters.gameId).map((choice) => (
                <option key={choice.key} value={choice.key}>
                  {choice.label}
                </option>
              ))}
            </select>
          </label>
          <label>
            {t("sessions.track")}
            <select data-filter="track" value={filters.trackKey} onChange={(event) => change({ trackKey: value(event) })}>
              <option value="">{t("history.all")}</option>
              {trackChoices(catalog, filters.gameId, filters.carKey).map((choice) => (
                <option key={choice.key} value={choice.key}>
                  {choice.label}
                </option>
              ))}
            </select>
          </label>
          <label>
            {t("history.type")}
            <select data-filter="type" value={filters.sessionType} onChange={(event) => change({ sessionType: value(event) as SessionType | "" })}>
              <option value="">{t("history.all")}</option>
              {kSessionTypes.map((type) => (
                <option key={type} value={type}>
                  {t(`history.type.${type}`)}
                </option>
              ))}
            </select>
          </label>
          <label>
            {t("history.origin")}
            <select data-filter="origin" value={filters.origin} onChange={(event) => change({ origin: value(event) as Origin })}>
              {kOrigins.map((origin) => (
                <option key={origin} value={origin}>
                  {t(kOriginKeys[origin])}
                </option>
              ))}
            </select>
          </label>
          <label>
            {t("history.from")}
            <input type="date" data-filter="from" value={filters.from} max={filters.to || undefined} onChange={(event) => change({ from: value(event) })} />
          </label>
          <label>
            {t("history.to")}
            <input type="date" data-filter="to" value={filters.to} min={filters.from || undefined} onChange={(event) => change({ to: value(event) })} />
          </label>
          <label class="sessions-check">
            <input
              type="checkbox"
              data-filter="favorites"
              checked={filters.favoritesOnly}
              onChange={(event) => change({ favoritesOnly: (event.currentTarget as HTMLInputElement).checked })}
            />
            {t("history.favoritesOnly")}
          </label>
          <button type="button" data-action="clear-filters" onClick={clear}>
            {t("history.clear")}
          </button>
        </div>
      )}
    </section>
  );
}
