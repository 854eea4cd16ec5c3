// The frame's availability and rule check: what the widget shows on this tick.
import type { RuleActions, StyleRule } from "../../dashboard/document/types";
import type { PacketLevel, Provenance } from "../../registry";
import { evaluateRules, type RuleContext } from "../rules";

const kLevels: Readonly<Record<PacketLevel, number>> = { "packet.A": 1, "packet.B": 2, "packet.TILDE": 3, "packet.C": 4 };

export interface Availability {
  hasData: boolean;
  cap: number;
}

export function unavailable(source: Availability, requires: PacketLevel, provenance: Provenance): boolean {
  return source.hasData && source.cap < kLevels[requires] && provenance !== "SYSTEM";
}

export interface CheckResult {
  hidden: boolean;
  actions: RuleActions;
}

const kNoActions: RuleActions = {};
const kShown: CheckResult = { hidden: false, actions: kNoActions };

// Rules hide the widget only in the viewer; the editor shows everything.
export function checkRules(rules: readonly StyleRule[], context: RuleContext, editor: boolean): CheckResult {
  if (rules.length === 0) return kShown;
  const outcome = evaluateRules(rules, context);
  const hidden = !editor && (outcome.actions.hide === true || !outcome.shown);
  return { hidden, actions: outcome.actions };
}

// The widget's opacity with the rule actions: `flash` dims to 20 % every other 220 ms.
export function effectiveOpacity(base: number, actions: RuleActions, now: number): number {
  const own = typeof actions.opacity === "number" && Number.isFinite(actions.opacity) ? Math.min(1, Math.max(0, actions.opacity)) : base;
  return actions.flash && Math.floor(now / 220) % 2 === 1 ? own * 0.2 : own;
}

// `pulse` brightens to 1.8 × and back once a second.
export function pulseBrightness(actions: RuleActions, now: number): number {
  if (!actions.pulse) return 1;
  const phase = (now % 1000) / 1000;
  return 1 + 0.8 * (1 - Math.abs(phase * 2 - 1));
}
