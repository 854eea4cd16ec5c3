// "Setup by lap": one column per setup the session was driven with, its best and mean lap and
// every setup value, the values changed from the setup before marked.
import { currentLanguage, t } from "../../i18n";
import { setupLabel } from "../../setups/setup_items";
import { kDash, lapTimeText } from "../../viewer/time_text";
import type { LapView } from "./answers";
import { fastestGroups, lapRanges, setupGroups, setupKeys, setupLetter, setupValue } from "./setup_groups";

const timeText = (ms: number | null) => (ms === null ? kDash : lapTimeText(ms));

export function SetupByLap({ laps }: { laps: readonly LapView[] }) {
  const groups = setupGroups(laps);
  if (groups.length === 0) return null;
  const fastest = fastestGroups(groups);
  const keys = setupKeys(groups);
  return (
    <section class="sessions-setups" data-section="setup-by-lap">
      <h4>{t("setup.byLap")}</h4>
      <p class="sessions-hint">{t(groups.length >= 2 ? "setup.byLapHint" : "setup.sameSetup")}</p>
      <div class="sessions-scroll">
        <table class="sessions-setup-table">
          <thead>
            <tr>
              <th />
              {groups.map((group, at) => (
                <th key={setupLetter(at) + String(at)} data-group={at}>
                  {t("setup.n", { n: setupLetter(at) })}
                  <small>
                    {t("setup.laps")} {lapRanges(group.laps.map((lap) => lap.number))}
                  </small>
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            <tr>
              <th>{t("sessions.best")}</th>
              {groups.map((group, at) => (
                <td key={String(at)} class={fastest.has(at) ? "sessions-best" : undefined}>
                  {timeText(group.best)}
                </td>
              ))}
            </tr>
            <tr>
              <th>{t("setup.mean")}</th>
              {groups.map((group, at) => (
                <td key={String(at)}>{timeText(group.mean)}</td>
              ))}
            </tr>
            {keys.map((key) => (
              <tr key={key} data-setup-key={key}>
                <th>{setupLabel(key, currentLanguage())}</th>
                {groups.map((group, at) => {
                  const changed = group.changed.has(key);
                  return (
                    <td key={String(at)} class={changed ? "sessions-changed" : undefined} title={changed ? t("setup.changed") : undefined}>
                      {setupValue(group, key) ?? kDash}
                    </td>
                  );
                })}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </section>
  );
}
