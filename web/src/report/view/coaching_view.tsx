// Guided coaching: at most three braking zones worth practising, each with its evidence, the
// explanation, the adjustment, the next practice, "Save exercise" and a section button.
import { ui } from "../../app/ui_store";
import { t } from "../../i18n";
import { coachingOpportunities, type Opportunity, sectionTarget, showsBrakeEvidence } from "../coaching";
import { type BlockFormat, distanceText, fixed, kmhText } from "../format";
import { findingTexts } from "../finding_text";
import type { SessionReport } from "../types";
import { SaveExercise } from "./save_exercise";

export interface CoachingProps {
  f: BlockFormat;
  report: SessionReport;
  sessionId: string;
  // Saving is offered for the user's own sessions only, and never while following a driver.
  canSave: boolean;
  // Given when the study alongside shares the focus: "See on the map" focuses the zone.
  focus?: ((zone: number) => void) | undefined;
  focused?: number | null;
}

// Gains in seconds with at most three decimals.
const secondsUpTo3 = (f: BlockFormat, ms: number) => new Intl.NumberFormat(f.lang, { maximumFractionDigits: 3, useGrouping: false }).format(ms / 1000);

function Evidence({ f, report, o }: { f: BlockFormat; report: SessionReport; o: Opportunity }) {
  const brake = showsBrakeEvidence(report.missing);
  const { typical, best } = o.zone;
  return (
    <ul class="report-evidence" data-part="evidence">
      {brake && (
        <li data-evidence="brakePoint">
          {t("report.brakePoint")}: {distanceText(f.lang, typical.startM)} / {distanceText(f.lang, best.startM)}
        </li>
      )}
      <li data-evidence="minSpeed">
        {t("report.minSpeed")}: {kmhText(f, typical.minKmh)} / {kmhText(f, best.minKmh)}
      </li>
      {brake && (
        <li data-evidence="peak">
          {t("report.peak")}: {fixed(f.lang, typical.peakBrake, 0, " %")} / {fixed(f.lang, best.peakBrake, 0, " %")}
        </li>
      )}
      <li class="report-hint">{t("coaching.evidenceOrder")}</li>
    </ul>
  );
}

function OpportunityCard({ props, o }: { props: CoachingProps; o: Opportunity }) {
  const { f, report } = props;
  const first = o.items[0];
  const texts = first ? findingTexts(f, first, o.zone) : null;
  const target = sectionTarget(report, o.zone);
  const zone = o.zone.zone;
  const start = new Intl.NumberFormat(f.lang, { maximumFractionDigits: 0 }).format(o.zone.startM);
  const openSection = () => {
    if (!target) return;
    const lap = { sessionId: props.sessionId, lapId: target.lapId, lap: target.lap, timeMs: target.timeMs };
    ui.openAnalysis({ tab: "lap", lap, focus: { ...lap, fraction: target.fraction } });
  };
  return (
    // biome-ignore lint/a11y/useKeyWithClickEvents: the section button does the same by keyboard
    <article class="report-opportunity" data-opportunity={zone} data-focused={props.focused === zone || undefined} onClick={props.focus ? () => props.focus?.(zone) : undefined}>
      <h4>
        {t("report.zone", { n: zone })} · {start} m
      </h4>
      {o.gainMs !== null && <p data-line="difference">{t("coaching.observedLoss", { s: secondsUpTo3(f, o.gainMs) })}</p>}
      <p data-line="reference">{t("coaching.reference", { lap: o.zone.bestLap })}</p>
      <Evidence f={f} report={report} o={o} />
      <p>
        <strong>{t("coaching.interpretation")}</strong> {t(`coaching.interpret.${o.exercise}`)}
      </p>
      {o.exercise !== "sectionLoss" && texts && texts.how !== "" && (
        <p data-line="adjustment">
          <strong>{t("coaching.adjustment")}</strong> {texts.how}
        </p>
      )}
      {texts && texts.setup !== "" && (
        <p data-line="setup">
          <strong>{t("coaching.setup")}</strong> {texts.setup}
        </p>
      )}
      <p data-line="practice">
        <strong>{t("coaching.exercise")}</strong> {t(`coaching.exercise.${o.exercise}`)}
      </p>
      <div class="report-actions">
        {props.canSave && <SaveExercise sessionId={props.sessionId} zone={zone} exercise={o.exercise} />}
        {props.focus ? (
          <button
            type="button"
            data-action="see-on-map"
            onClick={(event) => {
              event.stopPropagation();
              props.focus?.(zone);
            }}
          >
            {t("corner.seeOnMap")}
          </button>
        ) : (
          <button type="button" data-action="view-section" disabled={!target} onClick={openSection}>
            {t("coaching.viewSection")}
          </button>
        )}
      </div>
    </article>
  );
}

export function CoachingView(props: CoachingProps) {
  const opportunities = coachingOpportunities(props.report);
  if (opportunities.length === 0)
    return (
      <p class="report-banner" data-state="no-opportunities">
        {t("coaching.noOpportunities")}
      </p>
    );
  return (
    <div class="report-opportunities" data-part="coaching">
      {opportunities.map((o) => (
        <OpportunityCard key={o.zone.zone} props={props} o={o} />
      ))}
    </div>
  );
}
