// The telemetry inspector: every channel the current game provides with its live value, unit,
// source, availability and the time since it changed, and for GT7 the values it never sends.
// The table is built once per game and search text; the live cells are written in place at
// 10 Hz, and only when their text changed.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";

import { dashboardStore } from "../../dashboard/live";
import { gameFeatures } from "../../dashboard/templates/features";
import { telemetry } from "../../host";
import { currentLanguage, t } from "../../i18n";
import { registry } from "../../registry";
import { settings } from "../../settings/current";
import { registerDraw } from "../../viewer/loop";
import { ChangeTracker, type InspectorRow, type InspectorSource, idTooltip, inspectorRows, labelText, liveCells, rawCardNote, refreshContext, unitText } from "./model";
import "./inspector.css";

const kRefreshHz = 10;

// The cell elements of one row and the texts last written into them.
interface LiveRow {
  row: InspectorRow;
  cells: [HTMLElement, HTMLElement, HTMLElement];
  texts: [string, string, string];
}

function StaticRow({ row, game, lang }: { row: InspectorRow; game: string; lang: string }) {
  const units = settings.state.value.units;
  const channel = row.channel;
  return (
    <tr data-channel={channel.id}>
      <td class="inspector-id" title={idTooltip(channel, game, t)}>
        {channel.id}
      </td>
      <td>{labelText(channel, lang, game)}</td>
      <td class="inspector-live" data-cell="value" />
      <td>{unitText(channel, units, game)}</td>
      <td>
        <span class={`inspector-badge inspector-${row.provenance.toLowerCase()}`}>{row.provenance}</span>
        {channel.verification === "singleSource" && (
          <span class="inspector-single" title={t("source.singleSource.help")}>
            ◐
          </span>
        )}
      </td>
      <td class="inspector-live" data-cell="available" />
      <td class="inspector-live" data-cell="updated" />
    </tr>
  );
}

function collectLiveRows(body: HTMLTableSectionElement, rows: readonly InspectorRow[]): LiveRow[] {
  const live: LiveRow[] = [];
  rows.forEach((row, at) => {
    const element = body.rows[at];
    if (!element) return;
    const cell = (name: string) => element.querySelector<HTMLElement>(`[data-cell="${name}"]`) as HTMLElement;
    live.push({ row, cells: [cell("value"), cell("available"), cell("updated")], texts: ["", "", ""] });
  });
  return live;
}

function UnavailableCard({ lang }: { lang: string }) {
  const pt = lang.startsWith("pt");
  return (
    <section class="inspector-card" data-card="unavailable">
      <h3>{t("inspector.unavailable")}</h3>
      <p class="inspector-help">{t("inspector.unavailable.help")}</p>
      <table class="inspector-table">
        <tbody>
          {registry.unavailable.map((value) => (
            <tr key={value.id} data-unavailable={value.id}>
              <td class="inspector-id">{value.id}</td>
              <td>{pt ? value.labelPt : value.label}</td>
              <td>
                <span class="inspector-badge inspector-unavailable">{t("source.UNAVAILABLE")}</span>
              </td>
              <td>{pt ? value.reasonPt : value.reason}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </section>
  );
}

export default function InspectorPage() {
  const game = dashboardStore.game.value;
  const lang = currentLanguage();
  const [search, setSearch] = useState("");
  const rows = useMemo(() => inspectorRows(game, search), [game, search]);
  const note = rawCardNote(game);
  const body = useRef<HTMLTableSectionElement>(null);
  // Change times belong to this showing of the page.
  const tracker = useMemo(() => new ChangeTracker(registry.channels.length), []);

  useEffect(() => {
    const element = body.current;
    if (!element) return undefined;
    const live = collectLiveRows(element, rows);
    const source: InspectorSource = telemetry;
    return registerDraw((now) => {
      const context = refreshContext({ game, units: settings.value.units, lang: currentLanguage() }, source);
      for (const entry of live) {
        const next = liveCells(entry.row, source, tracker, now, context);
        const texts: [string, string, string] = [next.value, next.available, next.updated];
        texts.forEach((text, at) => {
          if (entry.texts[at] === text) return;
          entry.texts[at] = text;
          (entry.cells[at] as HTMLElement).textContent = text;
        });
      }
    }, kRefreshHz);
  }, [rows, game, tracker]);

  return (
    <section class="inspector-page" data-page="inspector" data-game={game}>
      <header class="inspector-header">
        <h2>{t("inspector.title")}</h2>
        <input
          type="search"
          class="inspector-search"
          placeholder={t("inspector.search")}
          aria-label={t("inspector.search")}
          value={search}
          onInput={(event) => setSearch((event.currentTarget as HTMLInputElement).value)}
        />
      </header>
      <section class="inspector-card" data-card="raw">
        {note !== undefined && <p class="inspector-note">{t(note)}</p>}
        <h3>{t("inspector.raw")}</h3>
      </section>
      <section class="inspector-card" data-card="channels">
        <table class="inspector-table">
          <thead>
            <tr>
              <th>{t("inspector.channel")}</th>
              <th />
              <th>{t("inspector.value")}</th>
              <th>{t("inspector.unit")}</th>
              <th>{t("inspector.source")}</th>
              <th>{t("inspector.available")}</th>
              <th>{t("inspector.updated")}</th>
            </tr>
          </thead>
          <tbody ref={body}>
            {rows.map((row) => (
              <StaticRow key={row.channel.id} row={row} game={game} lang={lang} />
            ))}
          </tbody>
        </table>
      </section>
      {gameFeatures(game).unavailableList && <UnavailableCard lang={lang} />}
    </section>
  );
}
