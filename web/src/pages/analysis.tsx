// The analysis page's body until its own tabs land: the lap study of `analysis.lap` ("See on
// the track") or of the two sides of `analysis.compare`, each lap −1 resolved to its session's
// fastest valid lap with a trace and the zones taken from A's `lap_analyses`.
import { useEffect, useState } from "preact/hooks";

import { ui } from "../app/ui_store";
import { call } from "../host";
import { t } from "../i18n";
import type { Zone } from "../study/corners";
import { type LapPick, pickKey, readCompare, readPick, resolveBest, zonesFor } from "../study/picks";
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

interface Study {
  a: LapPick;
  b: LapPick | null;
  zones: Zone[];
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
    Promise.all([resolve(wantA), resolve(wantB)]).then(async ([a, b]) => {
      if (!live) return;
      if (!a) {
        setStudy("none");
        return;
      }
      const zones = await zonesOf(a);
      if (live) setStudy({ a, b, zones });
    });
    return () => {
      live = false;
    };
  }, [key]);
  if (study === "none") return wantA ? <p class="study-note">{t("track.noTrace")}</p> : <Placeholder page="analysis" />;
  if (study === null) return <p class="study-note">{t("track.loading")}</p>;
  const lapName = (pick: LapPick) => t("report.lapN", { n: pick.lap });
  return (
    <section class="page-analysis" data-page="analysis">
      <StudyView key={`${pickKey(study.a)}/${pickKey(study.b)}`} a={study.a} b={study.b} names={[study.b ? "A" : lapName(study.a), study.b ? "B" : ""]} zones={study.zones} />
    </section>
  );
}
