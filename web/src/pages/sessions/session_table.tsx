// The library table: one row per session with its actions, the opened row below its row.
import { Star } from "lucide-preact";
import { useState } from "preact/hooks";

import { ui } from "../../app/ui_store";
import { carDisplayName, currentLanguage, t, trackDisplayName } from "../../i18n";
import { gameById } from "../../registry";
import type { CatalogRow, LapView, LiveContext, SessionRow } from "./answers";
import { compareSides } from "./compare";
import { ExpandedRow } from "./expanded_row";
import { isSessionType } from "./filters";
import { bestLapText, durationText, recordingText, startTimeText } from "./format";

export interface RowHandlers {
  toggle: (id: string) => void;
  favorite: (row: SessionRow) => void;
  remove: (row: SessionRow) => void;
  share: (row: SessionRow) => void;
  download: (rows: SessionRow[]) => void;
  replay: (path: string) => void;
  saved: () => void;
}

export interface SessionTableProps {
  rows: readonly SessionRow[];
  expandedId: string | null;
  laps: readonly LapView[];
  catalog: readonly CatalogRow[];
  live: LiveContext | null;
  following: boolean;
  downloading: boolean;
  on: RowHandlers;
}

const kStatusKeys: Record<string, string> = { open: "history.status.open", closed: "history.status.closed", interrupted: "history.status.interrupted" };

function DateCell({ row, expanded, toggle }: { row: SessionRow; expanded: boolean; toggle: () => void }) {
  const lang = currentLanguage();
  const start = startTimeText(row.startedMs, lang);
  const status = kStatusKeys[row.status];
  return (
    <td class="sessions-date">
      <button type="button" class="sessions-link" aria-expanded={expanded} data-action="expand" onClick={toggle}>
        {row.title !== "" ? row.title : start}
      </button>
      {row.title !== "" && <small>{start}</small>}
      <span class={`sessions-badge sessions-status-${status ? row.status : "none"}`}>{status ? t(status) : "—"}</span>
    </td>
  );
}

function VehicleCell({ row }: { row: SessionRow }) {
  const game = gameById(row.gameId);
  return (
    <td>
      {game && <span class="sessions-badge">{game.short}</span>}
      <span>{carDisplayName(row.carName, currentLanguage())}</span>
      {row.category !== "" && <span class="sessions-badge">{row.category}</span>}
      {row.driver !== null && row.driver !== "" && (
        <span class="sessions-badge sessions-driver" title={t("share.importedHint")}>
          {t("share.by", { name: row.driver })}
        </span>
      )}
    </td>
  );
}

function TrackCell({ row }: { row: SessionRow }) {
  return (
    <td>
      {trackDisplayName(row.trackName, currentLanguage())}
      {isSessionType(row.sessionType) && row.sessionType !== "unknown" && <small>{t(`history.type.${row.sessionType}`)}</small>}
    </td>
  );
}

function RowActions({ row, rows, following, downloading, on }: { row: SessionRow; rows: readonly SessionRow[]; following: boolean; downloading: boolean; on: RowHandlers }) {
  const [asking, setAsking] = useState(false);
  const hasLaps = row.laps > 0;
  return (
    <td>
      <div class="sessions-actions">
        {!following && (
          <button
            type="button"
            class={`sessions-star${row.favorite ? " on" : ""}`}
            data-action="favorite"
            aria-pressed={row.favorite}
            title={t(row.favorite ? "history.unfavorite" : "history.favorite")}
            onClick={() => on.favorite(row)}
          >
            <Star size={16} aria-hidden="true" />
          </button>
        )}
        {hasLaps && (
          <button type="button" data-action="analyse" onClick={() => ui.openAnalysis({ tab: "report", sessionId: row.id })}>
            {t("analysis.open")}
          </button>
        )}
        {hasLaps && (
          <button type="button" data-action="compare" onClick={() => ui.openAnalysis({ tab: "compare", compare: compareSides(row, rows) })}>
            {t("compare.withThis")}
          </button>
        )}
        {hasLaps && (
          <button type="button" data-action="share" onClick={() => on.share(row)}>
            {t("share.export")}
          </button>
        )}
        {following && hasLaps && (
          <button type="button" data-action="download" disabled={downloading} onClick={() => on.download([row])}>
            {t("bench.copyOne")}
          </button>
        )}
        {row.recordingPath !== null && !following && (
          <button type="button" data-action="replay" onClick={() => row.recordingPath && on.replay(row.recordingPath)}>
            {t("sessions.replay")}
          </button>
        )}
        {!following && (
          <button type="button" class="danger" data-action="delete" disabled={row.status === "open"} onClick={() => setAsking(true)}>
            {t("common.delete")}
          </button>
        )}
        {asking && (
          <div class="sessions-confirm" role="alertdialog" aria-modal="false">
            <p>{t("history.confirmDelete")}</p>
            <button
              type="button"
              class="danger"
              data-action="confirm-delete"
              onClick={() => {
                setAsking(false);
                on.remove(row);
              }}
            >
              {t("common.delete")}
            </button>
            <button type="button" onClick={() => setAsking(false)}>
              {t("common.cancel")}
            </button>
          </div>
        )}
      </div>
    </td>
  );
}

export function SessionTable({ rows, expandedId, laps, catalog, live, following, downloading, on }: SessionTableProps) {
  return (
    <div class="sessions-scroll">
      <table class="sessions-table">
        <thead>
          <tr>
            <th>{t("sessions.date")}</th>
            <th>{t("sessions.duration")}</th>
            <th>{t("sessions.vehicle")}</th>
            <th>{t("sessions.track")}</th>
            <th>{t("sessions.laps")}</th>
            <th>{t("sessions.best")}</th>
            <th>{t("sessions.recording")}</th>
            <th />
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => {
            const expanded = row.id === expandedId;
            return [
              <tr key={row.id} data-session={row.id} class={expanded ? "sessions-open" : undefined}>
                <DateCell row={row} expanded={expanded} toggle={() => on.toggle(row.id)} />
                <td>{durationText(row)}</td>
                <VehicleCell row={row} />
                <TrackCell row={row} />
                <td>{row.laps}</td>
                <td>{bestLapText(row)}</td>
                <td>{recordingText(row)}</td>
                <RowActions row={row} rows={rows} following={following} downloading={downloading} on={on} />
              </tr>,
              expanded && (
                <tr key={`${row.id}:laps`} class="sessions-expanded-row">
                  <td colSpan={8} class="sessions-expanded-cell">
                    <ExpandedRow row={row} laps={laps} catalog={catalog} live={live} following={following} onSaved={on.saved} />
                  </td>
                </tr>
              ),
            ];
          })}
        </tbody>
      </table>
    </div>
  );
}
