// The laps of one session, live or stored: time, Δ to the best valid lap, fuel, average speed,
// validity, the reference mark and each lap's actions.
import { ui } from "../../app/ui_store";
import { t } from "../../i18n";
import { settings } from "../../settings/current";
import { lapTimeText } from "../../viewer/time_text";
import { exportLaps } from "./actions";
import type { LapView } from "./answers";
import { bestLapIndex, bestLapMs, deltaText, fuelText, isReferenceLap, lapPick, reasonText, type ReferenceMark, speedText } from "./laps";

export interface LapTableProps {
  sessionId: string;
  laps: readonly LapView[];
  fuelUnit: string;
  // Given only where "Use as reference" is offered; the reference column shows then.
  reference?: { current: ReferenceMark | null; use: (lap: LapView) => void } | undefined;
}

function Validity({ lap }: { lap: LapView }) {
  const reason = reasonText(lap);
  return (
    <td data-cell="valid">
      {lap.valid ? "✓" : "key" in reason ? t(reason.key) : reason.text}
      {lap.rewinds > 0 && <span class="sessions-badge">{t("lap.rewinds", { n: lap.rewinds })}</span>}
    </td>
  );
}

function LapActions({ sessionId, lap }: { sessionId: string; lap: LapView }) {
  if (!lap.hasTrace) return <td />;
  const pick = lapPick(sessionId, lap);
  return (
    <td>
      <div class="sessions-lap-actions">
        <button type="button" data-action="see-lap" onClick={() => ui.openAnalysis({ tab: "lap", lap: pick })}>
          {t("analysis.viewLap")}
        </button>
        <button type="button" data-action="lap-csv" onClick={() => exportLaps(sessionId, "csv", pick)}>
          {t("export.lapCsv")}
        </button>
        <button type="button" data-action="lap-motec" onClick={() => exportLaps(sessionId, "motec", pick)}>
          {t("export.lapMotec")}
        </button>
      </div>
    </td>
  );
}

export function LapTable({ sessionId, laps, fuelUnit, reference }: LapTableProps) {
  const units = settings.state.value.units;
  const best = bestLapMs(laps);
  const bestAt = bestLapIndex(laps);
  return (
    <div class="sessions-scroll">
      <table class="sessions-laps">
        <thead>
          <tr>
            <th>{t("analysis.lap")}</th>
            <th>{t("sessions.time")}</th>
            <th>Δ</th>
            <th>{t("sessions.fuel")}</th>
            <th>{t("sessions.avgSpeed")}</th>
            <th>{t("sessions.valid")}</th>
            {reference && <th>{t("sessions.reference")}</th>}
            <th />
          </tr>
        </thead>
        <tbody>
          {laps.map((lap, at) => (
            <tr key={`${lap.lapId}:${at}`} data-lap={lap.number} class={at === bestAt ? "sessions-best" : undefined}>
              <td>{lap.number}</td>
              <td>
                {lapTimeText(lap.timeMs)}
                {lap.estimated && <span class="sessions-badge">{t("sessions.estimated")}</span>}
              </td>
              <td data-cell="delta">{deltaText(lap, best, at === bestAt)}</td>
              <td>{fuelText(lap.fuelUsed, fuelUnit)}</td>
              <td>{speedText(lap.avgSpeed, units)}</td>
              <Validity lap={lap} />
              {reference && (
                <td data-cell="reference">
                  {isReferenceLap(lap, reference.current) ? (
                    <span class="sessions-ref">REF</span>
                  ) : lap.hasSamples ? (
                    <button type="button" class="sessions-link" onClick={() => reference.use(lap)}>
                      {t("sessions.setReference")}
                    </button>
                  ) : null}
                </td>
              )}
              <LapActions sessionId={sessionId} lap={lap} />
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
