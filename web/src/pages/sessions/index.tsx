// The session library: the stored sessions page by page with filters, each session's laps,
// setups, exports and sharing, recording and replay, and the live session's laps. While the
// app follows a driver it shows the driver's library read-only with downloads to this device.
import { useEffect, useRef, useState } from "preact/hooks";

import { persistence } from "../../app/persistence";
import { toasts } from "../../app/stores";
import { ui } from "../../app/ui_store";
import { followedDriverName, followingDriver } from "../../dashboard/document/follow";
import { call, currentHost, errorText, openRecording } from "../../host";
import { isRecord } from "../../host/types";
import { t } from "../../i18n";
import { settings } from "../../settings/current";
import { EmptyStart } from "../empty_start";
import { downloadSessions, importSession, shareSession } from "./actions";
import { type CatalogRow, type LapView, type LiveContext, readCatalog, readLaps, readLiveContext, readSessionPage, type SessionPage, type SessionRow } from "./answers";
import { CurrentSessionCard } from "./current_session";
import { FilterPanel } from "./filter_panel";
import { changeFilters, defaultFilters, type FilterState, filtersDiffer, kPageSize, queryFilters } from "./filters";
import { nextOffset, pageFigures, previousOffset } from "./format";
import { SessionsHeader } from "./header";
import { useLiveSessionId } from "./live";
import { type RowHandlers, SessionTable } from "./session_table";
import { shareDriverName } from "./share";
import { ShareCard } from "./share_card";
import "./sessions.css";

const kNoPage: SessionPage = { items: [], total: 0 };

function driverName(following: boolean): string {
  return shareDriverName(following, followedDriverName.value, settings.value.remote.name, t("share.unnamed"));
}

// The library query: it runs again when its inputs change, and an answer to older inputs (or
// one arriving after the page was left) is dropped.
function useLibrary(filters: FilterState, offset: number, reload: number, revision: number, following: boolean) {
  const [page, setPage] = useState<SessionPage>(kNoPage);
  const [loading, setLoading] = useState(true);
  const [failed, setFailed] = useState(false);
  const query = JSON.stringify(queryFilters(filters));
  useEffect(() => {
    let current = true;
    setLoading(true);
    call("query_sessions", { filters: JSON.parse(query), offset, limit: kPageSize, sort: "newest" }).then(
      (answer) => {
        if (!current) return;
        setPage(readSessionPage(answer));
        setFailed(false);
        setLoading(false);
      },
      () => {
        if (!current) return;
        setPage(kNoPage);
        setFailed(true);
        setLoading(false);
      },
    );
    return () => {
      current = false;
    };
  }, [query, offset, reload, revision, following]);
  return { page, loading, failed };
}

// The catalog, the storage figure and the live session's context; failures leave them as they were.
function useSideData(reload: number, revision: number, liveSessionId: string, following: boolean) {
  const [catalog, setCatalog] = useState<CatalogRow[]>([]);
  const [recordingsBytes, setRecordingsBytes] = useState(0);
  const [live, setLive] = useState<LiveContext | null>(null);
  useEffect(() => {
    let current = true;
    const quiet = () => undefined;
    call("session_catalog").then((answer) => current && setCatalog(readCatalog(answer)), quiet);
    call("storage_info").then((answer) => {
      const bytes = isRecord(answer) ? answer.recordingsBytes : undefined;
      if (current) setRecordingsBytes(typeof bytes === "number" && Number.isFinite(bytes) ? bytes : 0);
    }, quiet);
    if (liveSessionId === "") setLive(null);
    else call("session_metadata", { sessionId: liveSessionId }).then((answer) => current && setLive(readLiveContext(answer)), quiet);
    return () => {
      current = false;
    };
  }, [reload, revision, liveSessionId, following]);
  return { catalog, recordingsBytes, live };
}

// The laps of the opened row: emptied when another row opens, read again on each revision.
function useRowLaps(expandedId: string | null, revision: number): LapView[] {
  const [laps, setLaps] = useState<LapView[]>([]);
  const shownFor = useRef<string | null>(null);
  useEffect(() => {
    if (shownFor.current !== expandedId) {
      shownFor.current = expandedId;
      setLaps([]);
    }
    if (expandedId === null) return undefined;
    let current = true;
    call("list_laps", { sessionId: expandedId }).then(
      (answer) => current && setLaps(readLaps(answer)),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [expandedId, revision]);
  return laps;
}

function Pagination({ offset, total, loading, move }: { offset: number; total: number; loading: boolean; move: (offset: number) => void }) {
  const figures = pageFigures(offset, total, loading);
  return (
    <nav class="sessions-pages" data-section="pages">
      <span data-line="pages">
        {t("history.count", { count: figures.count })} · {figures.page}/{figures.pages}
      </span>
      <button type="button" data-action="previous" disabled={!figures.previousEnabled} onClick={() => move(previousOffset(offset))}>
        {t("history.previous")}
      </button>
      <button type="button" data-action="next" disabled={!figures.nextEnabled} onClick={() => move(nextOffset(offset))}>
        {t("history.next")}
      </button>
    </nav>
  );
}

export default function SessionsPage() {
  const following = followingDriver.value;
  const revision = persistence.revision.value;
  const technical = settings.state.value.technical;
  const reportSession = ui.reportSession.value;
  const [filters, setFilters] = useState(defaultFilters);
  const [offset, setOffset] = useState(0);
  const [reload, setReload] = useState(0);
  const [expandedId, setExpandedId] = useState<string | null>(null);
  const [progress, setProgress] = useState<string | null>(null);
  const liveSessionId = useLiveSessionId();
  const { page, loading, failed } = useLibrary(filters, offset, reload, revision, following);
  const { catalog, recordingsBytes, live } = useSideData(reload, revision, liveSessionId, following);
  const laps = useRowLaps(expandedId, revision);
  const bump = () => setReload((count) => count + 1);

  // Another page asked for a session's report: hand it to the analysis page.
  useEffect(() => {
    if (reportSession === null || reportSession === undefined) return;
    ui.openReport(null);
    ui.openAnalysis({ tab: "report", sessionId: reportSession });
  }, [reportSession]);

  const change = (patch: Partial<FilterState>) => {
    setFilters((current) => changeFilters(current, patch));
    setOffset(0);
  };
  const replay = (path: string) => {
    call("engine_command", { cmd: { type: "loadReplay", path } }).then(
      () => ui.setPage("dashboard"),
      (failure: unknown) => toasts.push(errorText(failure), "error"),
    );
  };
  const download = (rows: SessionRow[]) => {
    if (progress === null) downloadSessions(rows, driverName(following), setProgress);
  };
  const handlers: RowHandlers = {
    toggle: (id) => setExpandedId((current) => (current === id ? null : id)),
    favorite: (row) => {
      call("update_session_metadata", { sessionId: row.id, patch: { favorite: !row.favorite } }).then(bump, () => toasts.push(t("history.updateFailed"), "error"));
    },
    remove: (row) => {
      call("delete_session", { id: row.id }).then(
        () => {
          setExpandedId((current) => (current === row.id ? null : current));
          bump();
        },
        () => toasts.push(t("history.deleteFailed"), "error"),
      );
    },
    share: (row) => shareSession(row, driverName(following)),
    download,
    replay,
    saved: bump,
  };
  const importFile = async () => {
    const id = await importSession();
    if (id === undefined) return;
    bump();
    if (id !== "") setExpandedId(id);
  };
  const openFile = async () => {
    const path = await openRecording(currentHost()).catch(() => null);
    if (typeof path === "string" && path !== "") replay(path);
  };

  const rows = page.items;
  return (
    <section class="sessions-page" data-page="sessions" data-following={following || undefined}>
      <SessionsHeader
        following={following}
        technical={technical}
        recordingsBytes={recordingsBytes}
        downloadable={rows.some((row) => row.laps > 0)}
        progress={progress}
        openRecording={openFile}
        importFile={importFile}
        downloadAll={() => download(rows)}
      />
      <CurrentSessionCard fuelUnit={live?.fuelUnit ?? ""} />
      <FilterPanel filters={filters} catalog={catalog} technical={technical} change={change} clear={() => change(defaultFilters())} />
      {loading && (
        <p class="sessions-status" role="status" data-state="loading">
          {t("history.loading")}
        </p>
      )}
      {failed && !loading && (
        <p class="sessions-banner" role="alert" data-state="failed">
          {t("history.loadFailed")}{" "}
          <button type="button" data-action="retry" onClick={bump}>
            {t("error.retry")}
          </button>
        </p>
      )}
      {!loading &&
        !failed &&
        rows.length === 0 &&
        (filtersDiffer(filters) ? (
          <p class="sessions-status" data-state="no-results">
            {t("history.noResults")}
          </p>
        ) : (
          <EmptyStart text={t("sessions.empty")} icon="folder" />
        ))}
      {rows.length > 0 && (
        <SessionTable rows={rows} expandedId={expandedId} laps={laps} catalog={catalog} live={live} following={following} downloading={progress !== null} on={handlers} />
      )}
      <Pagination offset={offset} total={page.total} loading={loading} move={setOffset} />
      <ShareCard technical={technical} />
    </section>
  );
}
