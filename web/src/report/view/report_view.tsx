// The driving report: tiles and the export, guided coaching or the detailed analysis, the study
// alongside with a shared focus, notes, braking zones, losses per lap and the missing groups.
import { useEffect, useMemo, useState } from "preact/hooks";

import { toasts } from "../../app/stores";
import { call, currentHost, saveTextFile } from "../../host";
import { t } from "../../i18n";
import type { Zone } from "../../study/corners";
import { lapTimeText, signedSeconds } from "../../viewer/time_text";
import { readSessionReport } from "../answer";
import { reportFileName, reportText } from "../export_text";
import { type BlockFormat, fixed } from "../format";
import { findingTexts } from "../finding_text";
import { isBestLap, defaultStudyLaps } from "../study_laps";
import type { ReportLap, SessionReport } from "../types";
import { CoachingView } from "./coaching_view";
import { FindingGroups, LapLosses, NotesSection, ZonesTable } from "./findings_view";
import { type StudyLap, StudyPanel } from "./study_panel";

export interface ReportViewProps {
  f: BlockFormat;
  sessionId: string;
  title: string;
  canSave: boolean;
  loaded: LoadedReport;
}

export type LoadedReport = { state: "loading" } | { state: "failed" } | { state: "ready"; report: SessionReport };

// The report is asked once per session id; the block holds it, so switching views keeps it.
export function useReport(sessionId: string): LoadedReport {
  const [loaded, setLoaded] = useState<LoadedReport>({ state: "loading" });
  useEffect(() => {
    let live = true;
    setLoaded({ state: "loading" });
    call("session_report", { sessionId }).then(
      (answer) => live && setLoaded({ state: "ready", report: readSessionReport(answer) }),
      () => live && setLoaded({ state: "failed" }),
    );
    return () => {
      live = false;
    };
  }, [sessionId]);
  return loaded;
}

export async function exportReport(f: BlockFormat, report: SessionReport, sessionId: string, title: string): Promise<void> {
  const saved = await saveTextFile(currentHost(), reportFileName(sessionId), reportText(f, report, title), "Text", "txt").catch(() => false);
  if (saved) toasts.push(t("report.exported"), "success");
}

function Tile({ name, value, detail, id }: { name: string; value: string; detail?: string | undefined; id: string }) {
  return (
    <div class="report-tile" data-tile={id}>
      <span class="report-tile-name">{name}</span>
      <strong>{value}</strong>
      {detail !== undefined && <small>{detail}</small>}
    </div>
  );
}

function Tiles({ f, report }: { f: BlockFormat; report: SessionReport }) {
  const best = report.bestLap;
  const ideal = report.theoreticalBestMs;
  return (
    <div class="report-tiles" data-part="tiles">
      <Tile id="best" name={t("report.bestLap")} value={best ? lapTimeText(best.timeMs) : "—"} detail={best ? t("report.lapOf", { n: best.lap }) : undefined} />
      <Tile
        id="ideal"
        name={t("report.theoretical")}
        value={ideal !== null ? lapTimeText(ideal) : "—"}
        detail={ideal !== null && best ? signedSeconds((ideal - best.timeMs) / 1000, 3) : undefined}
      />
      <Tile
        id="average"
        name={t("report.average")}
        value={report.averageMs !== null ? lapTimeText(report.averageMs) : "—"}
        detail={t("report.validOf", { n: report.validLaps, of: report.laps.length })}
      />
      <Tile id="consistency" name={t("report.consistency")} value={report.consistencyMs !== null ? `±${fixed(f.lang, report.consistencyMs / 1000, 2, " s")}` : "—"} />
    </div>
  );
}

// The study's entries: "lap {n}", the best lap starred, an invalid lap marked.
export function studyLaps(report: SessionReport, sessionId: string): StudyLap[] {
  return report.laps.map((lap: ReportLap) => {
    let label = t("report.lapOf", { n: lap.lap });
    if (isBestLap(report, lap)) label += ` ★ ${t("corner.best")}`;
    if (!lap.valid) label += ` (${t("report.invalid")})`;
    return { sessionId, lapId: lap.lapId, lap: lap.lap, timeMs: lap.timeMs, label };
  });
}

function ReadyReport({ props, report }: { props: ReportViewProps; report: SessionReport }) {
  const { f } = props;
  const [mode, setMode] = useState<"guided" | "detailed">("guided");
  const [alongside, setAlongside] = useState(true);
  const [focusZone, setFocusZone] = useState<number | null>(null);
  const laps = useMemo(() => studyLaps(report, props.sessionId), [report, props.sessionId]);
  const defaults = useMemo(() => defaultStudyLaps(report), [report]);
  const [chosen, setChosen] = useState<[StudyLap | null, StudyLap | null]>([null, null]);
  const a = chosen[0] ?? (defaults ? (laps[defaults.a] ?? null) : null);
  const b = chosen[1] ?? (defaults ? (laps[defaults.b] ?? null) : null);
  const offerStudy = !report.notEnoughLaps && report.laps.length > 0;
  const withStudy = offerStudy && alongside;
  const zones: Zone[] = useMemo(() => report.zones.map((z) => ({ zone: z.zone, startM: z.startM })), [report]);
  const focus = withStudy ? (zone: number) => setFocusZone(zone) : undefined;
  const cornerNote = (zone: number) => {
    const items = report.findings.filter((finding) => finding.zone === zone);
    const reportZone = report.zones.find((z) => z.zone === zone);
    return (
      <ul class="report-corner-note">
        {items.map((finding, i) => {
          const texts = findingTexts(f, finding, reportZone);
          return (
            <li key={i}>
              <strong>{texts.title}</strong> {texts.how}
            </li>
          );
        })}
      </ul>
    );
  };

  const column = report.notEnoughLaps ? (
    <p class="report-banner" data-state="not-enough">
      {t("report.notEnough")}
    </p>
  ) : mode === "guided" ? (
    <CoachingView f={f} report={report} sessionId={props.sessionId} canSave={props.canSave} focus={focus} focused={focusZone} />
  ) : (
    <FindingGroups f={f} report={report} focus={focus} focused={focusZone} />
  );
  const missing = report.missing.map((group) => t(`report.missing.${group}`)).join(", ");
  return (
    <div class="report-view" data-view="report" data-mode={mode}>
      <div class="report-head">
        <Tiles f={f} report={report} />
        <button type="button" data-action="export-report" onClick={() => void exportReport(f, report, props.sessionId, props.title)}>
          {t("report.export")}
        </button>
      </div>
      <div class="report-toolbar">
        <div class="report-choice">
          {(["guided", "detailed"] as const).map((m) => (
            <button type="button" key={m} aria-pressed={mode === m} data-mode-choice={m} onClick={() => setMode(m)}>
              {t(m === "guided" ? "coaching.guided" : "coaching.detailed")}
            </button>
          ))}
        </div>
        {offerStudy && (
          <label class="report-toggle" title={t("corner.mapHint")}>
            <input type="checkbox" data-action="map-alongside" checked={alongside} onChange={(event) => setAlongside(event.currentTarget.checked)} />
            {t("corner.map")}
          </label>
        )}
      </div>
      <div class={withStudy ? "report-columns" : "report-column"}>
        <div class="report-findings-column">{column}</div>
        {withStudy && (
          <StudyPanel
            laps={laps}
            a={a}
            b={b}
            pick={(side, lap) => setChosen((current) => (side === 0 ? [lap, current[1]] : [current[0], lap]))}
            zones={zones}
            focusZone={focusZone}
            setFocusZone={setFocusZone}
            cornerNote={cornerNote}
          />
        )}
      </div>
      <NotesSection f={f} report={report} />
      {mode === "detailed" && <ZonesTable f={f} report={report} />}
      <LapLosses f={f} report={report} />
      {report.missing.length > 0 && (
        <p class="report-hint" data-line="missing">
          {t("report.missingNote", { list: missing })}
        </p>
      )}
    </div>
  );
}

export function ReportView(props: ReportViewProps) {
  const { loaded } = props;
  if (loaded.state === "loading")
    return (
      <p class="report-status" data-state="loading">
        {t("report.loading")}
      </p>
    );
  if (loaded.state === "failed")
    return (
      <p class="report-banner" role="alert" data-state="failed">
        {t("report.unavailable")}
      </p>
    );
  if (loaded.report.lapsAnalysed === 0)
    return (
      <p class="report-banner" data-state="no-lap-data">
        {t("report.noLapData")}
      </p>
    );
  return <ReadyReport props={props} report={loaded.report} />;
}
