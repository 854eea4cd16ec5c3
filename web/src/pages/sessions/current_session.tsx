// The live session's card: its track, the reference lap and the laps driven so far, newest first.
import { useMemo } from "preact/hooks";

import type { SessionSnapshot } from "../../../generated/events";
import { engineCommand, telemetry } from "../../host";
import { currentLanguage, t, trackDisplayName } from "../../i18n";
import { lapTimeText } from "../../viewer/time_text";
import { readLaps } from "./answers";
import { LapTable } from "./lap_table";
import { useRecordState, useTelemetryPart } from "./live";

const sameSnapshot = (a: SessionSnapshot | null, b: SessionSnapshot | null) => a === b || (a !== null && b !== null && a.sessionId === b.sessionId && a.version === b.version);

const kModeKeys: Record<string, string> = { best: "sessions.mode.best", previous: "sessions.mode.previous", selected: "sessions.mode.selected" };

export function CurrentSessionCard({ fuelUnit }: { fuelUnit: string }) {
  const session = useTelemetryPart("session", () => telemetry.session, sameSnapshot);
  const { game } = useRecordState();
  const laps = useMemo(() => readLaps(session?.laps ?? []).reverse(), [session]);
  if (!session || laps.length === 0) return null;
  const reference = session.reference;
  return (
    <section class="sessions-card sessions-current" data-section="current-session">
      <h3>
        {t("sessions.current")} · {trackDisplayName(session.track.name, currentLanguage())}
      </h3>
      {reference && (
        <p class="sessions-reference" data-line="reference">
          {[
            t("sessions.reference"),
            `${t("analysis.lap")} ${reference.lap}`,
            lapTimeText(reference.timeMs ?? Number.NaN),
            t(kModeKeys[reference.mode] ?? "sessions.mode.best"),
            t(reference.source === "gameDistance" ? "sessions.source.gameDistance" : "sessions.source.geometry"),
          ].join(" · ")}
        </p>
      )}
      {game === "ams2" && <p class="sessions-hint">{t("sessions.ams2Temperature")}</p>}
      <LapTable
        sessionId={session.sessionId}
        laps={laps}
        fuelUnit={fuelUnit}
        reference={{
          current: reference ? { lapId: reference.lapId, lap: reference.lap, timeMs: reference.timeMs } : null,
          use: (lap) => engineCommand({ type: "setReference", mode: "selected", lapId: lap.lapId, lap: lap.number, timeMs: Number.isFinite(lap.timeMs) ? lap.timeMs : 0 }),
        }}
      />
    </section>
  );
}
