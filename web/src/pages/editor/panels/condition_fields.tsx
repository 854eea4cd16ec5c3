// The condition a rule and an alert share: the channel, the operation, the comparison with a
// value or another channel, and the absolute-value switch. Each change is a partial condition.
import type { Condition, RuleOp } from "../../../dashboard/document/types";
import { t } from "../../../i18n";
import { ChannelPicker } from "./channel_picker";
import { Choice, NumberField, Row, Switch } from "./controls";
import { againstPatch, comparesWithNumber, kAgainstChannelKinds, kRuleChannelKinds } from "./rules";

const kOps: readonly (readonly [RuleOp, string])[] = [
  [">", "rule.op.gt"],
  [">=", "rule.op.gte"],
  ["<", "rule.op.lt"],
  ["<=", "rule.op.lte"],
  ["==", "rule.op.eq"],
  ["!=", "rule.op.neq"],
  ["between", "rule.op.between"],
  ["true", "rule.op.true"],
  ["false", "rule.op.false"],
];

export type ConditionPatch = Record<string, unknown>;

export function ConditionFields(props: { condition: Condition; unit: string; onChange: (patch: ConditionPatch) => void }) {
  const { condition, unit, onChange } = props;
  const numeric = comparesWithNumber(condition.op);
  const between = condition.op === "between";
  const againstChannel = !between && condition.valueChannel !== undefined;
  return (
    <div class="ep-condition">
      <ChannelPicker value={condition.channel} kinds={kRuleChannelKinds} field="rule-channel" onChange={(channel) => onChange({ channel })} />
      <Choice value={condition.op} field="rule-op" choices={kOps.map(([op, key]) => [op, t(key)] as const)} onChange={(op) => onChange({ op })} />
      {numeric && !between && (
        <Choice
          value={againstChannel ? "channel" : "value"}
          field="rule-against"
          choices={[
            ["value", t("rule.against.value")],
            ["channel", t("rule.against.channel")],
          ]}
          onChange={(against) => onChange(againstPatch(condition, against))}
        />
      )}
      {numeric && againstChannel && (
        <ChannelPicker value={condition.valueChannel ?? ""} kinds={kAgainstChannelKinds} field="rule-value-channel" onChange={(valueChannel) => onChange({ valueChannel })} />
      )}
      {numeric && !againstChannel && (
        <Row label="" unit={unit}>
          <NumberField value={condition.value} bounds={{ step: 0.1 }} emptied={0} field="rule-value" onCommit={(value) => onChange({ value: value ?? 0 })} />
          {between && <NumberField value={condition.value2} bounds={{ step: 0.1 }} emptied={0} field="rule-value2" onCommit={(value2) => onChange({ value2: value2 ?? 0 })} />}
        </Row>
      )}
      {numeric && <Switch label={t("rule.abs")} checked={condition.abs === true} field="rule-abs" onChange={(on) => onChange({ abs: on ? true : undefined })} />}
    </div>
  );
}
