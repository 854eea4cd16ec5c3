// A node's conditional styling: per rule its switch, condition and actions; every change
// writes the whole list (./rules has the changes).
import type { RuleActions, StyleRule } from "../../../dashboard/document/types";
import { t } from "../../../i18n";
import { settings } from "../../../settings/current";
import type { Palette } from "../../../viewer/themes";
import { ConditionFields } from "./condition_fields";
import { ColourField, NumberField, Row, Switch } from "./controls";
import { newRule, patchEntry, patchRuleActions, removeEntry, ruleUnit } from "./rules";

type ActionPatch = { [K in keyof RuleActions]?: RuleActions[K] | undefined };

const kColourActions = [
  ["textColor", "rule.textColor"],
  ["background", "rule.background"],
  ["borderColor", "rule.borderColor"],
] as const;
const kFlagActions = [
  ["flash", "rule.flash"],
  ["pulse", "rule.pulse"],
  ["hide", "rule.hide"],
  ["show", "rule.show"],
] as const;

function RuleCard(props: {
  rule: StyleRule;
  game: string;
  palette: Palette;
  onRule: (patch: Record<string, unknown>) => void;
  onActions: (patch: ActionPatch) => void;
  onRemove: () => void;
}) {
  const { rule, palette } = props;
  return (
    <div class="ep-rule" data-rule={rule.id}>
      <div class="ep-rule-head">
        <Switch label={t("insp.rule.if")} checked={rule.enabled} field="rule-enabled" onChange={(enabled) => props.onRule({ enabled })} />
        <button type="button" class="ep-remove" data-action="remove-rule" title={t("common.remove")} onClick={props.onRemove}>
          ×
        </button>
      </div>
      <ConditionFields condition={rule} unit={ruleUnit(rule.channel, settings.value.units, props.game)} onChange={props.onRule} />
      <div class="ep-rule-then">{t("insp.rule.then")}</div>
      {kColourActions.map(([key, label]) => (
        <Row key={key} label={t(label)}>
          <ColourField
            value={rule.actions[key] ?? ""}
            palette={palette}
            field={`rule-${key}`}
            onChange={(value) => props.onActions({ [key]: value === "" ? undefined : value })}
            emptied={() => props.onActions({ [key]: undefined })}
          />
        </Row>
      ))}
      <Row label={t("rule.opacity")}>
        <NumberField
          value={rule.actions.opacity ?? null}
          bounds={{ min: 0, max: 1, step: 0.05 }}
          emptied={null}
          field="rule-opacity"
          onCommit={(value) => props.onActions({ opacity: value ?? undefined })}
        />
      </Row>
      {kFlagActions.map(([key, label]) => (
        <Switch key={key} label={t(label)} checked={rule.actions[key] === true} field={`rule-${key}`} onChange={(on) => props.onActions({ [key]: on ? true : undefined })} />
      ))}
    </div>
  );
}

export function RuleEditor(props: { rules: readonly StyleRule[]; defaultChannel: string | undefined; game: string; palette: Palette; onChange: (rules: StyleRule[]) => void }) {
  const { rules, onChange } = props;
  return (
    <div class="ep-rules">
      {rules.map((rule) => (
        <RuleCard
          key={rule.id}
          rule={rule}
          game={props.game}
          palette={props.palette}
          onRule={(patch) => onChange(patchEntry(rules, rule.id, patch))}
          onActions={(patch) => onChange(patchRuleActions(rules, rule.id, patch))}
          onRemove={() => onChange(removeEntry(rules, rule.id))}
        />
      ))}
      <button type="button" data-action="add-rule" onClick={() => onChange([...rules, newRule(props.defaultChannel)])}>
        {t("insp.addRule")}
      </button>
    </div>
  );
}
