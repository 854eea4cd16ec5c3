// The rule editor's changes as pure functions over a node's rule list (and the alert list,
// whose entries carry the same condition): new entries, a change merged into one entry, its
// actions merged key by key, and the unit the comparison fields show.
import type { Condition, DashboardAlert, RuleActions, StyleRule } from "../../../dashboard/document/types";
import { newId } from "../../../dashboard/uuid";
import { channelById } from "../../../registry";
import { convertUnit, type Units } from "../../../viewer/units";

export const kRuleChannelKinds = ["number", "time", "bool", "enum"] as const;
export const kAgainstChannelKinds = ["number", "time"] as const;
export const kFallbackRuleChannel = "engine.rpm";

export function newRule(channel: string | undefined, id: string = newId()): StyleRule {
  return { id, enabled: true, channel: channel ?? kFallbackRuleChannel, op: ">", value: 0, value2: 0, actions: { textColor: "#ffb020" } };
}

export function newAlert(id: string = newId()): DashboardAlert {
  return { id, name: "Alert", enabled: true, channel: "alerts.lockup", op: "true", value: 0, value2: 0, message: "LOCKUP", severity: "warning", sound: false };
}

// Fields given as undefined are removed.
function merged<T extends object>(own: T, patch: Readonly<Record<string, unknown>>): T {
  const result = { ...own } as Record<string, unknown>;
  for (const [key, value] of Object.entries(patch)) {
    if (value === undefined) delete result[key];
    else result[key] = value;
  }
  return result as T;
}

export function patchEntry<T extends { id: string }>(list: readonly T[], id: string, patch: Readonly<Record<string, unknown>>): T[] {
  return list.map((entry) => (entry.id === id ? merged(entry, patch) : entry));
}

export function patchRuleActions(rules: readonly StyleRule[], id: string, patch: { [K in keyof RuleActions]?: RuleActions[K] | undefined }): StyleRule[] {
  return rules.map((rule) => (rule.id === id ? { ...rule, actions: merged(rule.actions, patch) } : rule));
}

export function removeEntry<T extends { id: string }>(list: readonly T[], id: string): T[] {
  return list.filter((entry) => entry.id !== id);
}

// Comparing with another channel keeps the one chosen before (or starts empty).
export function againstPatch(condition: Condition, against: "value" | "channel"): Record<string, unknown> {
  return against === "channel" ? { valueChannel: condition.valueChannel ?? "" } : { valueChannel: undefined };
}

export function comparesWithNumber(op: Condition["op"]): boolean {
  return op !== "true" && op !== "false";
}

// The unit beside a rule's value: seconds for a channel counted in ms (rules compare those in
// seconds), else the channel's display unit for the user's units; none without a channel.
export function ruleUnit(channelId: string, units: Units, game = "gt7"): string {
  const channel = channelById(channelId);
  if (channel === undefined) return "";
  if (channel.unit === "ms") return "s";
  return convertUnit(channel, 0, units, "", game).unit;
}
