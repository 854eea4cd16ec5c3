// `AlertOverlay`: the dashboard's alert banners, evaluated at 10 Hz, with their beeps.
import { useEffect, useRef, useState } from "preact/hooks";

import type { DashboardAlert } from "../../dashboard/document/types";
import { telemetry } from "../../host";
import { t } from "../../i18n";
import { settings } from "../../settings/current";
import { AlertTracker, beepFor, kBeepGain } from "./alerts";
import { beep } from "../../audio/context";
import { registerDraw } from "../../viewer/loop";

export function AlertOverlay({ alerts, game }: { alerts: readonly DashboardAlert[]; game: string }) {
  const tracker = useRef(new AlertTracker());
  const [shown, setShown] = useState<readonly DashboardAlert[]>([]);
  useEffect(
    () =>
      registerDraw((now) => {
        const current = settings.value;
        const result = tracker.current.update({
          alerts,
          context: { source: telemetry, units: current.units, game },
          hasData: telemetry.hasData,
          now,
        });
        if (!current.alertsMuted)
          for (const alert of result.beeps) {
            const tone = beepFor(alert);
            beep(tone.frequency, tone.seconds, kBeepGain);
          }
        setShown((before) => (before.length === result.shown.length && before.every((alert, at) => alert === result.shown[at]) ? before : result.shown));
      }, 10),
    [alerts, game],
  );
  if (shown.length === 0) return null;
  const muted = settings.state.value.alertsMuted;
  return (
    <div class="alert-overlay" aria-live="assertive">
      {shown.map((alert) => (
        <div key={alert.id} class={`alert-banner alert-${alert.severity}`} role="alert">
          <span class="alert-text">{alert.message || alert.name}</span>
          {muted && (
            <span class="alert-muted" role="img" title={t("alerts.mute")} aria-label={t("alerts.mute")}>
              🔇
            </span>
          )}
        </div>
      ))}
    </div>
  );
}
