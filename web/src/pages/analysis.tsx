// The analysis page's body until its own tabs land: the lap study of `analysis.lap` ("See on
// the track") or of the two sides of `analysis.compare`, each lap −1 resolved to its session's
// fastest valid lap with a trace and the zones taken from A's `lap_analyses`; the laps are named
// by their sessions' drivers as the comparison tab names them.
import { useEffect, useState } from "preact/hooks";

import { ui } from "../app/ui_store";
import { call } from "../host";
import { t } from "../i18n";
import type { Zone } from "../study/corners";
import { type LapPick, pickKey, readCompare, readPick, resolveBest, type SessionRow, studyNames, studyRows, zonesFor } from "../study/picks";
import { StudyView } from "../study/view/study_view";
import { Placeholder } from "./placeholder";

async function resolve(pick: LapPick | null): Promise<LapPick | null> {
  if (!pick || pick.lap >= 0) return pick;
  try {
    return resolveBest(pick, await call("list_laps", { sessionId: pick.sessionId }));
  } catch {
    return null;
  }
}

async function zonesOf(pick: LapPick): Promise<Zone[]> {
  try {
    return zonesFor(pick, await call("lap_analyses", { sessionId: pick.sessionId }));
  } catch {
    return [];
  }
}

async function sessionRows(): Promise<unknown> {
  try {
    return await call("list_sessions");
  } catch {
    return [];
  }
}

interface Study {
  a: LapPick;
  b: LapPick | null;
  zones: Zone[];
  rows: readonly [SessionRow | null, SessionRow | null];
}

export default function AnalysisPage() {
  const view = ui.analysis.value;
  const compare = view.tab === "compare" ? readCompare(view.compare) : null;
  const lap = view.tab === "compare" ? null : readPick(view.lap);
  const wantA = compare?.a ?? lap;
  const wantB = compare?.b ?? null;
  const key = `${pickKey(wantA)}/${pickKey(wantB)}`;
  const [study, setStudy] = useState<Study | null | "none">(null);
  useEffect(() => {
    let live = true;
    setStudy(null);
    if (!wantA) {
      setStudy("none");
      return;
    }
    Promise.all([resolve(wantA), resolve(wantB), sessionRows()]).then(async ([a, b, rows]) => {
      if (!live) return;
      if (!a) {
        setStudy("none");
        return;
      }
      const zones = await zonesOf(a);
      if (live) setStudy({ a, b, zones, rows: studyRows(rows, a, b) });
    });
    return () => {
      live = false;
    };
  }, [key]);
  if (study === "none") return wantA ? <p class="study-note">{t("track.noTrace")}</p> : <Placeholder page="analysis" />;
  if (study === null) return <p class="study-note">{t("track.loading")}</p>;
  const names = studyNames(study.a, study.b, study.rows, t("compare.you"), (n) => t("report.lapN", { n }));
  const card = (pick: LapPick | null, row: SessionRow | null) =>
    pick ? { carName: row?.carName ?? "", trackName: row?.trackName ?? "", lap: pick.lap, timeMs: pick.timeMs } : null;
  return (
    <section class="page-analysis" data-page="analysis">
      <StudyView
        key={`${pickKey(study.a)}/${pickKey(study.b)}`}
        a={study.a}
        b={study.b}
        names={names}
        rows={[card(study.a, study.rows[0]), card(study.b, study.rows[1])]}
        zones={study.zones}
      />
    </section>
  );
}
