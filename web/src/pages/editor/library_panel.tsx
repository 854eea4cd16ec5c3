// The widget library column: search, favourites, recently used and the categories; an item is
// added with "+", a double click or Enter, or dragged onto the canvas.
import { Ban, Plus, Star, X } from "lucide-preact";
import { useState } from "preact/hooks";

import { kCategories, type WidgetDef, widgetChannels } from "../../dashboard/catalogue";
import { gameFeatures, gameShortName } from "../../dashboard/templates";
import { telemetry } from "../../host";
import { currentLanguage, t } from "../../i18n";
import { pick } from "../../i18n/names";
import { settings } from "../../settings/current";
import { channelText } from "../../viewer/channel_text";
import { kWidgetDragType } from "./canvas";
import { kPacketNames } from "../../viewer/frame/mount";
import { itemFacts, libraryList } from "./library";

export interface LibraryProps {
  game: string;
  draggable: boolean;
  onAdd: (type: string) => void;
}

interface ItemProps {
  entry: WidgetDef;
  game: string;
  draggable: boolean;
  onAdd: (type: string) => void;
}

function Item({ entry, game, draggable, onAdd }: ItemProps) {
  const lang = currentLanguage();
  const favourite = settings.value.favorites.includes(entry.type);
  const name = channelText(pick(entry.name, lang));
  const facts = itemFacts(entry, game, { hasData: telemetry.hasData, cap: telemetry.cap });
  const packets = gameFeatures(game).packets;
  const levelName = kPacketNames[widgetChannels(entry).requires] ?? "";
  const tip = [
    name,
    `${t("insp.source")}: ${t(`source.${facts.source}`)}`,
    packets ? `${t("insp.requiresLabel")}: ${levelName}` : "",
    pick(entry.description, lang),
    ...facts.formulas.map((formula) => `${t("insp.formula")}: ${formula}`),
    facts.singleSource ? t("source.singleSource.help") : "",
    facts.unavailableNow ? t("editor.unavailableNow") : "",
  ]
    .filter((line) => line !== "")
    .join("\n");
  return (
    // biome-ignore lint/a11y/useSemanticElements: the item holds its own buttons, so it cannot be one
    <div
      class={`ed-lib-item${facts.unavailableNow ? " ed-lib-dim" : ""}`}
      role="button"
      tabIndex={0}
      data-widget={entry.type}
      title={tip}
      draggable={draggable}
      onDragStart={(event) => event.dataTransfer?.setData(kWidgetDragType, entry.type)}
      onDblClick={() => onAdd(entry.type)}
      onKeyDown={(event) => {
        if (event.key === "Enter") onAdd(entry.type);
      }}
    >
      <span class="ed-lib-name">{name}</span>
      <span class="ed-badge" data-source={facts.source}>
        {t(`source.${facts.source}`)}
      </span>
      {facts.level && <span class={`ed-badge${facts.unavailableNow ? " ed-badge-warn" : ""}`}>{kPacketNames[facts.level]}</span>}
      {facts.singleSource && (
        <span class="ed-badge" title={t("source.singleSource.help")}>
          ◐
        </span>
      )}
      <button
        type="button"
        class={`ed-icon${favourite ? " lit" : ""}`}
        aria-pressed={favourite}
        aria-label={t("editor.favorites")}
        onClick={() => settings.toggleFavorite(entry.type)}
      >
        <Star size={14} aria-hidden="true" />
      </button>
      <button type="button" class="ed-icon" aria-label={t("editor.library")} onClick={() => onAdd(entry.type)}>
        <Plus size={14} aria-hidden="true" />
      </button>
    </div>
  );
}

export function LibraryPanel({ game, draggable, onAdd }: LibraryProps) {
  const [query, setQuery] = useState("");
  const [open, setOpen] = useState<ReadonlySet<string>>(new Set(["Essentials"]));
  const current = settings.state.value;
  const lang = currentLanguage();
  const list = libraryList(query, { game, lang, favorites: current.favorites, recent: current.recent, showSingleSource: current.showSingleSource });
  const items = (entries: readonly WidgetDef[]) => entries.map((entry) => <Item key={entry.type} entry={entry} game={game} draggable={draggable} onAdd={onAdd} />);
  return (
    <div class="ed-library">
      <div class="ed-search">
        <input
          type="search"
          value={query}
          placeholder={t("editor.searchWidgets")}
          aria-label={t("editor.searchWidgets")}
          onInput={(event) => setQuery((event.target as HTMLInputElement).value)}
        />
        {query !== "" && (
          <button type="button" class="ed-icon" aria-label="×" onClick={() => setQuery("")}>
            <X size={14} aria-hidden="true" />
          </button>
        )}
      </div>
      <div class="ed-lib-list">
        {list.kind === "search" ? (
          <>
            {items(list.entries)}
            {list.notSent.length > 0 && (
              <>
                <h3 class="ed-lib-head">{t("editor.notSentByGame", { game: gameShortName(game) })}</h3>
                {list.notSent.map((value) => {
                  const reason = lang === "pt-BR" ? value.reasonPt : value.reason;
                  return (
                    <div key={value.id} class="ed-lib-item ed-lib-unavailable" aria-disabled="true" data-unavailable={value.id} title={reason}>
                      <Ban size={14} aria-hidden="true" />
                      <span class="ed-lib-name">{lang === "pt-BR" ? value.labelPt : value.label}</span>
                      <span class="ed-badge">{t("source.UNAVAILABLE")}</span>
                      <span class="ed-lib-reason">{reason}</span>
                    </div>
                  );
                })}
              </>
            )}
            {list.entries.length === 0 && list.notSent.length === 0 && <p class="ed-lib-none">{t("editor.noResults")}</p>}
          </>
        ) : (
          <>
            {list.favorites.length > 0 && (
              <section data-list="favorites">
                <h3 class="ed-lib-head">{t("editor.favorites")}</h3>
                {items(list.favorites)}
              </section>
            )}
            {list.recent.length > 0 && (
              <section data-list="recent">
                <h3 class="ed-lib-head">{t("editor.recent")}</h3>
                {items(list.recent)}
              </section>
            )}
            <h3 class="ed-lib-head">{t("editor.all")}</h3>
            {list.groups.map((group) => {
              const shown = open.has(group.category);
              const label = lang === "pt-BR" ? (kCategories.find((one) => one.id === group.category)?.pt ?? group.category) : group.category;
              return (
                <section key={group.category} data-category={group.category}>
                  <button
                    type="button"
                    class="ed-lib-group"
                    aria-expanded={shown}
                    onClick={() => {
                      const next = new Set(open);
                      if (shown) next.delete(group.category);
                      else next.add(group.category);
                      setOpen(next);
                    }}
                  >
                    <span>{label}</span>
                    <span class="ed-count">{group.entries.length}</span>
                  </button>
                  {shown && items(group.entries)}
                </section>
              );
            })}
          </>
        )}
      </div>
    </div>
  );
}
