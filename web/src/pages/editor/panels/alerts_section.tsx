// The Screen panel's "Alerts": the document's alert list, each change committed as "alerts"
// with the whole new list and `updatedAt` now.
import type { DashboardAlert } from "../../../dashboard/document/types";
import { t } from "../../../i18n";
import { commitStored } from "./commit";
import { ConditionFields } from "./condition_fields";
import { Choice, Section, Switch, TextField } from "./controls";
import { newAlert, patchEntry, removeEntry } from "./rules";

const kShowFor = [5, 8, 15] as const;

export function AlertsSection(props: { alerts: readonly DashboardAlert[] }) {
  const { alerts } = props;
  const commit = (next: DashboardAlert[]) => commitStored("alerts", (doc) => ({ ...doc, alerts: next, updatedAt: Date.now() }));
  const change = (id: string, patch: Record<string, unknown>) => commit(patchEntry(alerts, id, patch));
  return (
    <Section title={t("alerts.title")} id="alerts">
      <p class="ep-muted">{t("alerts.help")}</p>
      {alerts.map((alert) => (
        <div key={alert.id} class="ep-rule" data-alert={alert.id}>
          <div class="ep-rule-head">
            <Switch label="" checked={alert.enabled} field="alert-enabled" onChange={(enabled) => change(alert.id, { enabled })} />
            <TextField value={alert.message} placeholder={t("alerts.message")} field="alert-message" onCommit={(message) => change(alert.id, { message })} />
            <button type="button" class="ep-remove" data-action="remove-alert" title={t("common.remove")} onClick={() => commit(removeEntry(alerts, alert.id))}>
              ×
            </button>
          </div>
          <ConditionFields condition={alert} unit="" onChange={(patch) => change(alert.id, patch)} />
          <Choice
            value={alert.severity}
            field="alert-severity"
            choices={[
              ["warning", t("alerts.warning")],
              ["critical", t("alerts.critical")],
            ]}
            onChange={(severity) => change(alert.id, { severity })}
          />
          <Switch label={t("alerts.sound")} checked={alert.sound} field="alert-sound" onChange={(sound) => change(alert.id, { sound })} />
          <Choice
            value={alert.showSec ?? 0}
            field="alert-show"
            choices={[[0, t("alerts.showAlways")] as const, ...kShowFor.map((n) => [n, t("alerts.showFor", { n })] as const)]}
            onChange={(showSec) => change(alert.id, { showSec: showSec === 0 ? undefined : showSec })}
          />
        </div>
      ))}
      <button type="button" data-action="add-alert" onClick={() => commit([...alerts, newAlert()])}>
        {t("alerts.add")}
      </button>
    </Section>
  );
}
