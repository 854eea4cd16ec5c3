// The session analysis block of an expanded Sessions row (and of the analysis page's report
// tab): the driving report, lap by lap and stints, over one stored session. Loaded as a chunk
// of its own, never with the main page's first script.
import { useEffect, useState } from "preact/hooks";

import { followingDriver } from "../../dashboard/document/follow";
import { call } from "../../host";
import { currentLanguage, t } from "../../i18n";
import { settings } from "../../settings/current";
import { SessionSetupPanel } from "../../setups/session_panel";
import { StintsView } from "../../stints/stints_view";
import type { BlockFormat } from "../format";
import { type LapAnalysis, readLapAnalyses } from "../lap_analysis";
import { LapByLap } from "./lap_by_lap";
import { ReportView, useReport } from "./report_view";
import "./report.css";

export type BlockView = "report" | "laps" | "stints";

export interface SessionAnalysisProps {
  sessionId: string;
  // The export's title.
  title: string;
  // The session row's fuel unit and driver (a friend's session offers no training goals).
  context: { fuelUnit: string; driver: string | null };
  view?: BlockView;
}

const kViews: readonly [BlockView, string][] = [
  ["report", "report.viewReport"],
  ["laps", "report.lapByLap"],
  ["stints", "stints.title"],
];

// `lap_analyses` once per block; a failure reads as no analysed laps.
function useAnalyses(sessionId: string): LapAnalysis[] | null {
  const [analyses, setAnalyses] = useState<LapAnalysis[] | null>(null);
  useEffect(() => {
    let live = true;
    setAnalyses(null);
    call("lap_analyses", { sessionId }).then(
      (answer) => live && setAnalyses(readLapAnalyses(answer)),
      () => live && setAnalyses([]),
    );
    return () => {
      live = false;
    };
  }, [sessionId]);
  return analyses;
}

export function SessionAnalysis(props: SessionAnalysisProps) {
  const [view, setView] = useState<BlockView>(props.view ?? "report");
  // The declared setup's panel is mounted only while its fold is open.
  const [setupOpen, setSetupOpen] = useState(false);
  const report = useReport(props.sessionId);
  const analyses = useAnalyses(props.sessionId);
  const lang = currentLanguage();
  const f: BlockFormat = { lang, units: settings.state.value.units, fuelUnit: props.context.fuelUnit };
  const canSave = !followingDriver.value && (props.context.driver === null || props.context.driver === "");
  return (
    <section class="report-block" data-block="session-analysis" data-session={props.sessionId}>
      <details class="report-setup-fold" data-part="session-setup" onToggle={(event) => setSetupOpen(event.currentTarget.open)}>
        <summary>{t("setupLibrary.sessionTitle")}</summary>
        {setupOpen && <SessionSetupPanel sessionId={props.sessionId} />}
      </details>
      <div class="report-choice report-views" role="tablist">
        {kViews.map(([id, key]) => (
          <button type="button" role="tab" key={id} aria-selected={view === id} data-view-choice={id} onClick={() => setView(id)}>
            {t(key)}
          </button>
        ))}
      </div>
      {view === "report" && <ReportView f={f} sessionId={props.sessionId} title={props.title} canSave={canSave} loaded={report} />}
      {view === "laps" &&
        (analyses === null ? (
          <p class="report-status" data-view="laps" data-state="loading">
            {t("report.loading")}
          </p>
        ) : (
          <LapByLap f={f} sessionId={props.sessionId} analyses={analyses} />
        ))}
      {view === "stints" && <StintsView sessionId={props.sessionId} lang={lang} />}
    </section>
  );
}

export default SessionAnalysis;
