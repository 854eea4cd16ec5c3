import { describe, expect, it } from "vitest";

import type { Condition, StyleRule } from "../../src/dashboard/document/types";
import { checkRules, effectiveOpacity, unavailable } from "../../src/viewer/frame/check";
import { conditionHolds, evaluateRules, ruleReading, type RuleContext } from "../../src/viewer/rules";

function context(values: Record<string, number>): RuleContext {
  return { source: { readId: (id) => values[id] ?? Number.NaN }, units: { speed: "kmh", temperature: "c", pressure: "psi" }, game: "gt7" };
}

function condition(patch: Partial<Condition>): Condition {
  return { channel: "engine.rpm", op: ">", value: 0, value2: 0, ...patch };
}

function rule(id: string, patch: Partial<StyleRule>): StyleRule {
  return { id, enabled: true, actions: {}, ...condition({}), ...patch };
}

describe("rule conditions", () => {
  it.each([
    ["rpm against a NaN alert RPM", condition({ op: ">=", valueChannel: "engine.alertRpmMin" }), { "engine.rpm": 7500 }, false],
    ["rpm against the alert RPM", condition({ op: ">=", valueChannel: "engine.alertRpmMin" }), { "engine.rpm": 7500, "engine.alertRpmMin": 7000 }, true],
    ["between 10 and 5 with 7", condition({ op: "between", value: 10, value2: 5 }), { "engine.rpm": 7 }, true],
    ["between 10 and 5 with 11", condition({ op: "between", value: 10, value2: 5 }), { "engine.rpm": 11 }, false],
    ["speed in km/h", condition({ channel: "vehicle.speed", op: ">", value: 200 }), { "vehicle.speed": 58.3 }, true],
    ["delta in seconds", condition({ channel: "delta.live", op: "<", value: -0.1 }), { "delta.live": -117 }, true],
    ["abs of a negative delta", condition({ channel: "delta.live", op: ">", value: 0.1, abs: true }), { "delta.live": -117 }, true],
    ["== within 1e-9", condition({ op: "==", value: 5 }), { "engine.rpm": 5 + 1e-12 }, true],
    ["!= of the same", condition({ op: "!=", value: 5 }), { "engine.rpm": 5 }, false],
    ["true on a bool", condition({ channel: "flags.inGear", op: "true" }), { "flags.inGear": 1 }, true],
    ["false on a NaN bool", condition({ channel: "flags.inGear", op: "false" }), {}, false],
    ["an unknown channel", condition({ channel: "no.such" }), {}, false],
  ] as const)("%s", (_, own, values, expected) => {
    expect(conditionHolds(own, context(values))).toBe(expected);
  });

  it("reads non-number channels raw", () => {
    expect(ruleReading("timing.lastLap", context({ "timing.lastLap": 101874 }))).toBe(101874);
  });
});

describe("a node's rules", () => {
  it("lets the later true rule win on the same action", () => {
    const rules = [rule("a", { op: ">", value: 1, actions: { textColor: "$red", flash: true } }), rule("b", { op: ">", value: 2, actions: { textColor: "$green" } })];
    expect(evaluateRules(rules, context({ "engine.rpm": 5 })).actions).toEqual({ textColor: "$green", flash: true });
  });

  it("skips disabled rules and rules without a channel", () => {
    const rules = [rule("a", { enabled: false, actions: { hide: true } }), rule("b", { channel: "", actions: { hide: true } })];
    expect(evaluateRules(rules, context({ "engine.rpm": 5 })).actions).toEqual({});
  });

  it("hides a widget whose only show rule is false in the viewer, not in the editor", () => {
    const rules = [rule("a", { op: ">", value: 9000, actions: { show: true } })];
    expect(checkRules(rules, context({ "engine.rpm": 5 }), false).hidden).toBe(true);
    expect(checkRules(rules, context({ "engine.rpm": 5 }), true).hidden).toBe(false);
    expect(checkRules(rules, context({ "engine.rpm": 9500 }), false).hidden).toBe(false);
  });

  it("dims a flashing widget every other 220 ms and takes the action opacity", () => {
    expect(effectiveOpacity(1, { flash: true }, 100)).toBe(1);
    expect(effectiveOpacity(1, { flash: true }, 300)).toBeCloseTo(0.2);
    expect(effectiveOpacity(1, { opacity: 0.5 }, 0)).toBe(0.5);
  });

  it("counts a widget unavailable only with data below its packet level", () => {
    expect(unavailable({ hasData: true, cap: 1 }, "packet.B", "DIRECT")).toBe(true);
    expect(unavailable({ hasData: false, cap: 1 }, "packet.B", "DIRECT")).toBe(false);
    expect(unavailable({ hasData: true, cap: 1 }, "packet.B", "SYSTEM")).toBe(false);
    expect(unavailable({ hasData: true, cap: 2 }, "packet.B", "DIRECT")).toBe(false);
  });
});
