// A comparison's result: the warning and its limits, a card per side, the observed metrics, the
// lap-time chart and the changed parameters. Names, titles, keys and units are set as text.
import { currentLanguage, t } from "../../i18n";
import { type Comparison, type ComparisonSide, kExclusionReasons, kMetrics, metricDeltaText, metricText, parameterDeltaText, parameterSideText } from "../../setups/comparison";
import { setupLabel } from "../../setups/setup_items";
import { CompareChart } from "./compare_chart";
import { toolsText } from "./texts";

function SideCard({ letter, side }: { letter: "A" | "B"; side: ComparisonSide }) {
  const session = side.session;
  const context = [session.title || session.id, session.carName, session.trackName].filter((part) => part !== "").join(" · ");
  return (
    <article class="tools-card" data-compare-card={letter}>
      <h4>{side.setupName === "" ? letter : `${letter} · ${side.setupName}`}</h4>
      <p>{context}</p>
      <p data-compare="sample">{t("setupCompare.sample", { eligible: side.eligibleLaps, total: side.totalLaps, unknown: side.unknownPitLaps })}</p>
      {kExclusionReasons.some((reason) => side.exclusions[reason] !== undefined) && (
        <ul class="compare-exclusions">
          {kExclusionReasons.map((reason) =>
            side.exclusions[reason] === undefined ? null : <li key={reason}>{`${t(`setupCompare.exclude.${reason}`)}: ${side.exclusions[reason]}`}</li>,
          )}
        </ul>
      )}
      {side.eligibleLaps < 3 && (
        <p class="tools-warning" data-compare="small-sample">
          {t("setupCompare.smallSample")}
        </p>
      )}
      {(side.truncated || side.traceLimited) && <p class="tools-warning">{t("setupCompare.limited")}</p>}
      {session.sessionType === "unknown" && <p class="tools-warning">{t("setupCompare.unknownType")}</p>}
      {session.status === "open" && <p class="tools-warning">{t("setupCompare.openSession")}</p>}
    </article>
  );
}

function Metrics({ comparison }: { comparison: Comparison }) {
  return (
    <section class="tools-card">
      <h4>{t("setupCompare.metrics")}</h4>
      <table class="tools-table" data-table="compare-metrics">
        <thead>
          <tr>
            <th>{t("setupCompare.metric")}</th>
            <th>A</th>
            <th>B</th>
            <th>{t("setupCompare.delta")}</th>
          </tr>
        </thead>
        <tbody>
          {kMetrics.map((metric) => (
            <tr key={metric}>
              <td>{t(`setupCompare.${metric}`)}</td>
              <td>{metricText(metric, comparison.a[metric])}</td>
              <td>{metricText(metric, comparison.b[metric])}</td>
              <td>{metricDeltaText(comparison.delta?.[metric])}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <p class="tools-hint">{t("setupCompare.deltaHint")}</p>
    </section>
  );
}

function ChangedParameters({ comparison }: { comparison: Comparison }) {
  const language = currentLanguage();
  return (
    <section class="tools-card" data-compare="parameters">
      <h4>{t("setupCompare.parameters")}</h4>
      {comparison.differences.length === 0 ? (
        <p class="tools-hint" data-compare="same-parameters">
          {t("setupCompare.sameParameters")}
        </p>
      ) : (
        <table class="tools-table" data-table="compare-parameters">
          <thead>
            <tr>
              <th>{t("setupLibrary.parameter")}</th>
              <th>A</th>
              <th>B</th>
              <th>{toolsText("compare.delta")}</th>
            </tr>
          </thead>
          <tbody>
            {comparison.differences.map((difference, at) => (
              <tr key={`${difference.key}-${at}`}>
                <td>{setupLabel(difference.key, language)}</td>
                <td>{parameterSideText(difference.a, language)}</td>
                <td>{parameterSideText(difference.b, language)}</td>
                <td>{parameterDeltaText(difference, language)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <p class="tools-hint">{t("setupCompare.unitHint")}</p>
    </section>
  );
}

export function ComparisonResult({ comparison }: { comparison: Comparison }) {
  return (
    <div class="tools-compare-result" data-compare="result">
      <p class="tools-warning">{t("setupCompare.observedOnly")}</p>
      <details>
        <summary>{t("setupCompare.limits")}</summary>
        <p>{t("setupCompare.conditions")}</p>
      </details>
      <div class="tools-calculators">
        <SideCard letter="A" side={comparison.a} />
        <SideCard letter="B" side={comparison.b} />
      </div>
      <Metrics comparison={comparison} />
      <CompareChart a={comparison.a.laps} b={comparison.b.laps} />
      <ChangedParameters comparison={comparison} />
    </div>
  );
}
