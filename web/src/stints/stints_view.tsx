// The stints view: the session's laps split at observed pit-lane passages or gaps in the lap
// numbers, with pace, consistency and fuel per stint, the laps used for pace, and the race
// strategy planner fed with the session's own figures.
import { useEffect, useState } from "preact/hooks";

import { persistence } from "../app/persistence";
import { followingDriver } from "../dashboard/document/follow";
import { call } from "../host";
import { t } from "../i18n";
import type { Language } from "../settings/defaults";
import { readStints } from "../strategy/stints";
import { StrategyPlanner } from "../strategy/planner";
import { readStintsView, type StintRow, type StintsView as StintsAnswer } from "./answer";
import { boundaryText, lapTime, paceText, stintFigures, stintHeading } from "./texts";

type Loaded = { state: "loading" } | { state: "failed" } | { state: "ready"; view: StintsAnswer; raw: unknown };

function useStints(sessionId: string, retry: number): Loaded {
  const revision = persistence.revision.value;
  const following = followingDriver.value;
  const [loaded, setLoaded] = useState<Loaded>({ state: "loading" });
  useEffect(() => {
    let live = true;
    setLoaded({ state: "loading" });
    call("session_stints", { sessionId }).then(
      (answer) => live && setLoaded({ state: "ready", view: readStintsView(answer), raw: answer }),
      () => live && setLoaded({ state: "failed" }),
    );
    return () => {
      live = false;
    };
  }, [sessionId, revision, following, retry]);
  return loaded;
}

function Figure({ name, value, id }: { name: string; value: string; id: string }) {
  return (
    <div data-figure={id}>
      <dt>{name}</dt>
      <dd>{value}</dd>
    </div>
  );
}

function StintCard({ lang, stint, index, fuelUnit }: { lang: Language; stint: StintRow; index: number; fuelUnit: string | null }) {
  const figures = stintFigures(lang, stint, fuelUnit);
  return (
    <article class="stints-card" data-stint={index + 1}>
      <h4>{stintHeading(lang, stint, index)}</h4>
      <p class="report-hint">
        {boundaryText(lang, stint.boundary)} · {figures.eligible}
      </p>
      <dl class="stints-figures">
        <Figure id="best" name={t("stints.best")} value={figures.best} />
        <Figure id="average" name={t("stints.average")} value={figures.average} />
        <Figure id="consistency" name={t("stints.consistency")} value={figures.consistency} />
        <Figure id="fuel" name={t("stints.fuel")} value={figures.fuel} />
      </dl>
      <p class="report-hint">{t("stints.thresholds")}</p>
      <p class="report-hint" data-line="fuel-coverage">
        {figures.fuelCoverage}
      </p>
      <p class="report-hint" data-line="pit-coverage">
        {figures.pitCoverage}
      </p>
      <details>
        <summary>{t("stints.details")}</summary>
        <table>
          <thead>
            <tr>
              <th>{t("stints.lap")}</th>
              <th>{t("stints.time")}</th>
              <th>{t("stints.use")}</th>
            </tr>
          </thead>
          <tbody>
            {stint.laps.map((lap, i) => (
              <tr key={`${lap.lapId}-${i}`}>
                <td>{lap.number ?? "—"}</td>
                <td>{lapTime(lap.timeMs)}</td>
                <td>{paceText(lang, lap)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </details>
    </article>
  );
}

export function StintsView({ sessionId, lang }: { sessionId: string; lang: Language }) {
  const [retry, setRetry] = useState(0);
  // The planner is mounted only while its fold is open.
  const [planning, setPlanning] = useState(false);
  const loaded = useStints(sessionId, retry);
  if (loaded.state === "loading")
    return (
      <p class="report-status" data-view="stints" data-state="loading">
        {t("report.loading")}
      </p>
    );
  if (loaded.state === "failed")
    return (
      <p class="report-banner" role="alert" data-view="stints" data-state="failed">
        {t("stints.error")}{" "}
        <button type="button" data-action="retry" onClick={() => setRetry((n) => n + 1)}>
          {t("error.retry")}
        </button>
      </p>
    );
  const { view } = loaded;
  return (
    <div class="stints-view" data-view="stints">
      <p>{t("stints.intro")}</p>
      <p class="report-hint">{t("stints.provisional")}</p>
      {view.truncated && <p class="report-hint">{t("stints.truncated")}</p>}
      {view.traceLimited && <p class="report-hint">{t("stints.traceLimited")}</p>}
      {view.stints.length === 0 && <p data-state="empty">{t("stints.empty")}</p>}
      <details class="stints-strategy" onToggle={(event) => setPlanning(event.currentTarget.open)}>
        <summary>{t("strategy.title")}</summary>
        {planning && <StrategyPlanner {...(view.fuelUnit !== null ? { unit: view.fuelUnit } : {})} source={readStints(loaded.raw)} sessionId={sessionId} />}
      </details>
      {view.stints.map((stint, i) => (
        <StintCard key={i} lang={lang} stint={stint} index={i} fuelUnit={view.fuelUnit} />
      ))}
    </div>
  );
}
