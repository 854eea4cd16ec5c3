// Conditional styles a new node of some types starts with; each copy gets fresh ids.
import type { RuleActions, RuleOp, StyleRule } from "../document/types";
import { newId } from "../uuid";

interface RuleTemplate {
  channel: string;
  op: RuleOp;
  value?: number;
  valueChannel?: string;
  actions: RuleActions;
}

const kDefaultRules: Readonly<Record<string, readonly RuleTemplate[]>> = {
  "rpm.number": [
    { channel: "engine.rpm", op: ">=", valueChannel: "engine.alertRpmMin", actions: { textColor: "$amber" } },
    { channel: "engine.rpm", op: ">=", valueChannel: "engine.alertRpmMax", actions: { textColor: "$red" } },
  ],
  "fuel.lapsRemaining": [
    { channel: "fuel.lapsRemaining", op: "<", value: 2, actions: { textColor: "$amber" } },
    { channel: "fuel.lapsRemaining", op: "<", value: 1, actions: { textColor: "$red", flash: true } },
  ],
  "fuel.deficitLiters": [{ channel: "fuel.deficitLiters", op: ">", value: 0, actions: { textColor: "$red", pulse: true } }],
  "fuel.deficitLaps": [{ channel: "fuel.deficitLaps", op: ">", value: 0, actions: { textColor: "$red", pulse: true } }],
  "fuel.surplus": [{ channel: "fuel.surplusLaps", op: "<", value: 0, actions: { textColor: "$red" } }],
  "fuel.deficit": [{ channel: "fuel.projectedAtFinish", op: "<", value: 0, actions: { textColor: "$red", pulse: true } }],
};

export function defaultRules(type: string): StyleRule[] {
  const entries = Object.prototype.hasOwnProperty.call(kDefaultRules, type) ? kDefaultRules[type] : undefined;
  return (entries ?? []).map((entry) => {
    // Fields in the order a stored rule is read back in.
    const rule: StyleRule = { id: newId(), enabled: true, channel: entry.channel, op: entry.op, value: entry.value ?? 0, value2: 0 } as StyleRule;
    if (entry.valueChannel !== undefined) rule.valueChannel = entry.valueChannel;
    rule.actions = { ...entry.actions };
    return rule;
  });
}
