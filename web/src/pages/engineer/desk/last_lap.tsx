// The desk's last-lap analysis: the driver's last traced lap (A) against their fastest valid one
// (B) in the lap study view, for the lap count pinned by the follow switch.
import { useEffect, useState } from "preact/hooks";

import { call, telemetry } from "../../../host";
import { t } from "../../../i18n";
import { settings } from "../../../settings/current";
import { pickKey } from "../../../study/picks";
import { StudyView } from "../../../study/view/study_view";
import { lapTimeText } from "../../../viewer/time_text";
import { useTelemetryPart } from "../../sessions/live";
import { type DeskAnalysis, deskNames, loadDeskAnalysis, pinnedLaps } from "./desk_laps";

function useAnalysis(count: number): DeskAnalysis {
  const [analysis, setAnalysis] = useState<DeskAnalysis>({ state: "loading" });
  useEffect(() => {
    let live = true;
    setAnalysis({ state: "loading" });
    void loadDeskAnalysis((method, params) => call(method, params ?? {})).then((next) => live && setAnalysis(next));
    return () => {
      live = false;
    };
  }, [count]);
  return analysis;
}

function Study({ count }: { count: number }) {
  const analysis = useAnalysis(count);
  if (analysis.state === "loading") return <p class="hint">{t("report.loading")}</p>;
  if (analysis.state === "none") return <p class="hint">{t("engineer.desk.noLaps")}</p>;
  const { session, laps, zones } = analysis;
  const names = deskNames(session, laps, {
    you: t("compare.you"),
    last: t("engineer.desk.last"),
    best: t("engineer.desk.best"),
    lapN: (n) => t("report.lapN", { n }),
  });
  const line = laps.b
    ? `${lapTimeText(laps.a.timeMs)} · ${t("engineer.desk.best")} ${lapTimeText(laps.b.timeMs)}`
    : laps.aIsBest
      ? `${lapTimeText(laps.a.timeMs)} · ${t("engineer.desk.isBest")}`
      : lapTimeText(laps.a.timeMs);
  return (
    <>
      <p class="engineer-desk-times">{line}</p>
      <StudyView key={`${pickKey(laps.a)}/${pickKey(laps.b)}`} a={laps.a} b={laps.b} names={names} zones={zones} compact />
    </>
  );
}

export function LastLapAnalysis() {
  const shown = settings.state.value.engineerDesk.analysis;
  const liveCount = useTelemetryPart("session", () => telemetry.session?.laps?.length ?? 0);
  const [follow, setFollow] = useState(true);
  const [pinned, setPinned] = useState(liveCount);
  const { count, newLaps } = pinnedLaps(follow, liveCount, pinned);
  return (
    <section class="card engineer-desk-analysis" data-part="desk-analysis">
      <h2>{t("engineer.desk.analysis")}</h2>
      <label class="switch-row">
        <input type="checkbox" checked={shown} onChange={(event) => settings.set({ engineerDesk: { ...settings.value.engineerDesk, analysis: event.currentTarget.checked } })} />
        <span>{t("engineer.desk.showAnalysis")}</span>
      </label>
      {shown ? (
        <>
          <label class="switch-row">
            <input
              type="checkbox"
              checked={follow}
              onChange={(event) => {
                const on = event.currentTarget.checked;
                if (!on) setPinned(liveCount);
                setFollow(on);
              }}
            />
            <span>{t("engineer.desk.follow")}</span>
            {newLaps > 0 && <span class="engineer-desk-new">{` · ${t("engineer.desk.newLaps", { n: newLaps })}`}</span>}
          </label>
          <Study count={count} />
        </>
      ) : (
        <p class="hint">{t("engineer.desk.analysisHint")}</p>
      )}
    </section>
  );
}
