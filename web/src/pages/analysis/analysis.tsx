// The Analysis page: six tabs over the stored sessions. The multi-lap, progress and training
// tabs show at once; the lap, comparison and report tabs wait for the session rows.
import type { ComponentChildren } from "preact";
import { useEffect, useState } from "preact/hooks";

import { ui } from "../../app/ui_store";
import { call, telemetry } from "../../host";
import { t } from "../../i18n";
import { EmptyStart } from "../empty_start";
import { useTelemetryPart } from "../sessions/live";
import { CompareTab } from "./compare_tab";
import { LapTab } from "./lap_tab";
import { MultilapTab } from "./multilap/multilap_tab";
import { ProgressTab } from "./progress/progress_tab";
import { ReportTab } from "./report_tab";
import { analysisRows, type SessionRow } from "./rows";
import { TrainingView } from "./training/training_view";
import "./analysis.css";

export type AnalysisTab = "lap" | "compare" | "multilap" | "report" | "progress" | "training";

const kTabs: readonly [AnalysisTab, string][] = [
  ["lap", "analysis.tab.lap"],
  ["compare", "analysis.tab.compare"],
  ["multilap", "multilap.title"],
  ["report", "analysis.tab.report"],
  ["progress", "progress.title"],
  ["training", "training.title"],
];

export function readTab(value: unknown): AnalysisTab {
  return kTabs.some(([id]) => id === value) ? (value as AnalysisTab) : "lap";
}

// `list_sessions` rows with laps, again whenever the live session's lap count changes; an
// empty list on failure, null while the first answer is awaited.
function useSessionRows(): SessionRow[] | null {
  const [rows, setRows] = useState<SessionRow[] | null>(null);
  const liveLaps = useTelemetryPart("session", () => telemetry.session?.laps?.length ?? 0);
  useEffect(() => {
    let live = true;
    call("list_sessions").then(
      (answer) => live && setRows(analysisRows(answer)),
      () => live && setRows([]),
    );
    return () => {
      live = false;
    };
  }, [liveLaps]);
  return rows;
}

function WithRows({ rows, children }: { rows: SessionRow[] | null; children: (rows: SessionRow[]) => ComponentChildren }) {
  if (rows === null) return <p class="study-note">{t("track.loading")}</p>;
  if (rows.length === 0) return <EmptyStart text={t("analysis.empty")} icon="chart" />;
  return <>{children(rows)}</>;
}

export default function AnalysisPage() {
  const tab = readTab(ui.analysis.value.tab);
  const rows = useSessionRows();
  let body: ComponentChildren;
  if (tab === "lap") body = <WithRows rows={rows}>{(r) => <LapTab rows={r} />}</WithRows>;
  else if (tab === "compare") body = <WithRows rows={rows}>{(r) => <CompareTab rows={r} />}</WithRows>;
  else if (tab === "report") body = <WithRows rows={rows}>{(r) => <ReportTab rows={r} />}</WithRows>;
  else if (tab === "training") body = <TrainingView />;
  else if (tab === "progress") body = <ProgressTab />;
  else body = <MultilapTab />;
  return (
    <section class="page-analysis" data-page="analysis">
      <h2 title={t("analysis.hint")}>{t("analysis.title")}</h2>
      <div class="analysis-tabs" role="tablist">
        {kTabs.map(([id, key]) => (
          <button
            key={id}
            type="button"
            role="tab"
            data-tab={id}
            aria-selected={tab === id}
            title={t(`analysis.tabTip.${id}`)}
            onClick={() => {
              ui.analysis.value = { ...ui.analysis.value, tab: id };
            }}
          >
            {t(key)}
          </button>
        ))}
      </div>
      {body}
    </section>
  );
}
