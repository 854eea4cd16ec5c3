// Conditions of style rules and alerts: a channel read in the user's display unit, compared
// with a value or another channel; a node's true rules merged in list order.
import type { Condition, RuleActions, StyleRule } from "../dashboard/document/types";
import { channelById } from "../registry";
import type { ValueSource } from "./reader";
import { convertUnit, type Units } from "./units";

export interface RuleContext {
  source: ValueSource;
  units: Units;
  game: string;
}

// The value a rule compares: seconds for "ms" numbers, the display unit for other numbers.
export function ruleReading(id: string, context: RuleContext): number {
  const channel = channelById(id);
  if (!channel) return Number.NaN;
  const raw = context.source.readId(id);
  if (!Number.isFinite(raw) || channel.kind !== "number") return raw;
  if (channel.unit === "ms") return raw / 1000;
  return convertUnit(channel, raw, context.units, "", context.game).value;
}

export function conditionHolds(condition: Condition, context: RuleContext): boolean {
  let a = ruleReading(condition.channel, context);
  if (condition.abs) a = Math.abs(a);
  const op = condition.op;
  const b = condition.valueChannel ? ruleReading(condition.valueChannel, context) : condition.value;
  if (!Number.isFinite(b) && op !== "true" && op !== "false") return false;
  if (!Number.isFinite(a)) return false;
  switch (op) {
    case ">":
      return a > b;
    case ">=":
      return a >= b;
    case "<":
      return a < b;
    case "<=":
      return a <= b;
    case "==":
      return Math.abs(a - b) < 1e-9;
    case "!=":
      return Math.abs(a - b) >= 1e-9;
    case "between":
      return Math.min(b, condition.value2) <= a && a <= Math.max(b, condition.value2);
    case "true":
      return a >= 0.5;
    case "false":
      return a < 0.5;
    default:
      return false;
  }
}

export interface RuleOutcome {
  actions: RuleActions;
  // False while the node has `show` rules and none of them holds.
  shown: boolean;
}

export function hasEnabledRule(rules: readonly StyleRule[]): boolean {
  return rules.some((rule) => rule.enabled && rule.channel !== "");
}

export function evaluateRules(rules: readonly StyleRule[], context: RuleContext): RuleOutcome {
  let actions: RuleActions = {};
  let gated = false;
  let gateOpen = false;
  for (const rule of rules) {
    if (!rule.enabled || !rule.channel) continue;
    const holds = conditionHolds(rule, context);
    if (rule.actions.show) {
      gated = true;
      if (holds) gateOpen = true;
    }
    if (holds) actions = { ...actions, ...rule.actions };
  }
  return { actions, shown: !gated || gateOpen };
}
