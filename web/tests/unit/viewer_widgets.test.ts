import { describe, expect, it } from "vitest";

import { lookupWidget } from "../../src/dashboard/catalogue";
import { kRenderers } from "../../src/dashboard/catalogue/renderers";
import type { DashboardAlert, WidgetNode } from "../../src/dashboard/document/types";
import { AlertTracker, beepFor } from "../../src/pages/dashboard/alerts";
import { boxShadow, fontStack } from "../../src/viewer/frame/box";
import { rampColour, withAlpha } from "../../src/viewer/ramp";
import { ledColour, litCount, rpmBarLimits, shiftRange } from "../../src/viewer/renderers/engine_rules";
import { flagLook, lapCounterText, positionText } from "../../src/viewer/renderers/race";
import { SeekThrottle } from "../../src/pages/dashboard/replay";
import { statusKey } from "../../src/viewer/status";
import { resolveStyle } from "../../src/viewer/style";
import { applyTheme, frameColour, kThemePresets, resolveColour } from "../../src/viewer/themes";

describe("renderer rules", () => {
  it("lights the shift lights from the game's alert RPMs", () => {
    const range = shiftRange(true, 6000, 7800, 7000, 8000);
    expect(range).toEqual({ start: 6800, end: 8000 });
    expect(litCount(7400, range, 15)).toBe(7);
    expect(litCount(8000, range, 15)).toBe(15);
    expect(litCount(Number.NaN, range, 15)).toBe(0);
    expect(shiftRange(true, 6000, 7800, Number.NaN, Number.NaN)).toEqual({ start: 6000, end: 7800 });
  });

  it("colours each light by its zone unless it has its own colour", () => {
    const zones = ["g", "g", "a", "r"];
    expect(Array.from({ length: 15 }, (_, at) => ledColour(at, 15, zones, []))).toEqual([..."gggggggaaaarrrr"]);
    expect(ledColour(14, 15, zones, [])).toBe("r");
    expect(ledColour(2, 15, zones, ["", "", "x"])).toBe("x");
  });

  it("takes 9000 and 8280 for the RPM bar without the game's alert RPMs", () => {
    expect(rpmBarLimits({ useAlertRpm: true, min: 0, max: 9000, shiftRpm: undefined }, Number.NaN, Number.NaN)).toEqual({ min: 0, max: 9000, shift: 8280, redStart: 7452 });
    const fromGame = rpmBarLimits({ useAlertRpm: true, min: 0, max: 9000, shiftRpm: undefined }, 7000, 8000);
    expect(fromGame.max).toBeCloseTo(8480);
    expect(fromGame).toMatchObject({ shift: 8000, redStart: 7000 });
  });

  it.each([
    [3, Number.NaN, "3"],
    [3, 20, "3/20"],
    [3, 0, "3"],
    [-2, 0, "0"],
    [Number.NaN, 20, "—"],
  ])("lap counter %s of %s → %s", (lap, total, text) => {
    expect(lapCounterText(lap, total)).toBe(text);
  });

  it("shows the position with the field size as its unit", () => {
    expect(positionText(4.2, 16)).toEqual({ text: "P4", unit: "/16" });
    expect(positionText(0, 16)).toEqual({ text: "—", unit: "" });
  });

  it("names the flags", () => {
    expect(flagLook("CHECKERED")).toMatchObject({ en: "FINISH", pt: "FIM", colour: "#e33" });
    expect(flagLook("BLUE")?.en).toBe("BLUE FLAG");
    expect(flagLook("NONE")).toBeUndefined();
  });
});

describe("the colour ramp", () => {
  it.each([
    [["#000000", "#ffffff"], 0, "#000000"],
    [["#000000", "#ffffff"], 1, "#ffffff"],
    [["#000000", "#ffffff"], 0.5, "#808080"],
    [["#ff0000", "#00ff00", "#0000ff"], 0.25, "#808000"],
    [["#ff0000", "#00ff00", "#0000ff"], 0.75, "#008080"],
    [["#123456"], 0.3, "#123456"],
    [["#000000", "#ffffff"], Number.NaN, "track"],
    [["#000000", "#ffffff"], 2, "#ffffff"],
  ] as const)("%j at %s", (colours, p, expected) => {
    expect(rampColour(colours, p, "track")).toBe(expected);
  });
});

describe("themes and styles", () => {
  it("has seven presets and falls back to carbon", () => {
    expect(kThemePresets.map((preset) => preset.id)).toEqual(["carbon", "night", "day", "paddock", "amber", "gt", "contrast"]);
    expect(applyTheme({ preset: "nope" }).key).toBe("carbon");
  });

  it("resolves palette names and keeps other texts", () => {
    const { palette } = applyTheme({ preset: "day" });
    expect(resolveColour("$green", palette)).toBe("#12a150");
    expect(resolveColour("$white", palette)).toBe(palette.fg);
    expect(resolveColour("$muted", palette)).toBe(palette.label);
    expect(resolveColour("$nope", palette)).toBe("$nope");
  });

  it("clamps the frame width and colours frames by data group", () => {
    const theme = applyTheme({ preset: "paddock", border: "category", borderWidth: 40 });
    expect(theme.frame.width).toBe(12);
    expect(frameColour(theme, "Essentials", "RPM")).toBe(theme.palette.red);
    expect(frameColour(theme, "Decoration", "Decoration")).toBeUndefined();
    expect(frameColour(theme, "Race", "Race")).toBe(theme.palette.accent);
    const accent = applyTheme({ preset: "gt", border: "accent", borderColor: "" });
    expect(frameColour(accent, "Speed", "Speed")).toBe(accent.palette.accent);
    expect(applyTheme({ border: "off" }).frame.mode).toBe("off");
  });

  it("resolves a widget's style: defaults, catalogue, frame, node", () => {
    const theme = applyTheme({ preset: "paddock", border: "category", borderWidth: 3 });
    const entry = lookupWidget("timing.bestLap");
    const node = { id: "n", type: "timing.bestLap", config: {}, style: { padding: 4, background: "$blue", fontSize: "huge" } } as unknown as WidgetNode;
    const style = resolveStyle(node, entry, theme);
    expect(style.valueColor).toBe(theme.palette.purple);
    expect(style.borderColor).toBe(theme.palette.purple);
    expect(style.borderWidth).toBe(3);
    expect(style.padding).toBe(4);
    expect(style.background).toBe(theme.palette.blue);
    expect(style.fontSize).toBeNull();
    expect(style.borderRadius).toBe(10);
  });

  it("builds the box's font stack and shadows from text", () => {
    expect(fontStack('Oswald"; color: red')).toBe('"Oswald; color: red", "Barlow Condensed", "Inter", system-ui, sans-serif');
    expect(boxShadow({ glow: 8, glowColor: "#fff", shadow: 10 } as never)).toBe("0 0 8px #fff, 0 3px 10px rgba(0, 0, 0, 0.55)");
  });
});

describe("the renderer table", () => {
  it("declares the sections and fields of all 41 renderers with labels in both languages", () => {
    expect(kRenderers).toHaveLength(41);
    for (const renderer of kRenderers)
      for (const field of renderer.fields) {
        expect(field.label.en, `${renderer.id}.${field.key}`).not.toBe("");
        expect(field.label.pt, `${renderer.id}.${field.key}`).not.toBe("");
        if (field.when)
          expect(
            renderer.fields.some((other) => other.key === field.when?.key),
            `${renderer.id}.${field.key}`,
          ).toBe(true);
      }
    const byId = new Map(kRenderers.map((renderer) => [renderer.id, renderer]));
    expect(byId.get("number")?.fields.find((field) => field.key === "valueScale")).toMatchObject({
      min: 0.2,
      max: 3,
      step: 0.05,
      default: 1,
      label: { en: "Value size scale", pt: "Escala do valor" },
    });
    expect(byId.get("shiftLights")?.fields.find((field) => field.key === "count")?.default).toBe(15);
    expect(byId.get("number")).toMatchObject({ typography: true, valueSection: true });
    expect(byId.get("rpmBar")).toMatchObject({ typography: false, valueSection: false });
  });
});

describe("alerts", () => {
  const alert = (patch: Partial<DashboardAlert>): DashboardAlert => ({
    id: "a",
    name: "Low fuel",
    enabled: true,
    message: "LOW FUEL",
    severity: "warning",
    sound: true,
    channel: "fuel.lapsRemaining",
    op: "<",
    value: 1.5,
    value2: 0,
    ...patch,
  });
  const run = (tracker: AlertTracker, alerts: DashboardAlert[], values: Record<string, number>, now: number, hasData = true) =>
    tracker.update({
      alerts,
      context: { source: { readId: (id) => values[id] ?? Number.NaN }, units: { speed: "kmh", temperature: "c", pressure: "psi" }, game: "gt7" },
      hasData,
      now,
    });

  it("shows a showSec alert for its period at the start and again after the lap changes", () => {
    const tracker = new AlertTracker();
    const alerts = [alert({ showSec: 8 })];
    expect(run(tracker, alerts, { "fuel.lapsRemaining": 1, "timing.lapCount": 3 }, 0).shown).toHaveLength(1);
    expect(run(tracker, alerts, { "fuel.lapsRemaining": 1, "timing.lapCount": 3 }, 7_900).shown).toHaveLength(1);
    expect(run(tracker, alerts, { "fuel.lapsRemaining": 1, "timing.lapCount": 3 }, 8_100).shown).toHaveLength(0);
    expect(run(tracker, alerts, { "fuel.lapsRemaining": 1, "timing.lapCount": 4 }, 90_000).shown).toHaveLength(1);
    expect(run(tracker, alerts, { "fuel.lapsRemaining": 1, "timing.lapCount": 4 }, 98_100).shown).toHaveLength(0);
  });

  it("beeps once while the condition holds and again after it turned false", () => {
    const tracker = new AlertTracker();
    const alerts = [alert({})];
    const beeps = [1, 1, 1, 5, 1].map((laps, at) => run(tracker, alerts, { "fuel.lapsRemaining": laps }, at * 100).beeps.length);
    expect(beeps).toEqual([1, 0, 0, 0, 1]);
  });

  it("takes only system channels without data and picks the tone by severity", () => {
    const tracker = new AlertTracker();
    expect(run(tracker, [alert({})], { "fuel.lapsRemaining": 1 }, 0, false).shown).toHaveLength(0);
    expect(beepFor(alert({ severity: "critical" }))).toEqual({ frequency: 880, seconds: 0.35 });
    expect(beepFor(alert({}))).toEqual({ frequency: 660, seconds: 0.18 });
  });
});

describe("the viewer's lines and replay", () => {
  it.each([
    [false, "live", "status.waiting"],
    [false, "demo", "status.demo"],
    [true, "replay", "status.replay"],
    [true, "live", ""],
  ] as const)("data %s from %s → %s", (hasData, source, key) => {
    expect(statusKey(hasData, source)).toBe(key);
  });

  it("seeks at most every 300 ms while dragging and once more on release", () => {
    let now = 0;
    const sent: number[] = [];
    const throttle = new SeekThrottle(
      (ms) => sent.push(ms),
      () => now,
    );
    for (let at = 0; at <= 10; ++at) {
      now = at * 100;
      throttle.drag(at * 1000);
    }
    throttle.release(10_500);
    expect(sent).toEqual([0, 3000, 6000, 9000, 10_500]);
  });
});

describe("dimmed colours", () => {
  it("puts a hex colour at an opacity and keeps other colours", () => {
    expect(withAlpha("#1b2129", 0.5)).toBe("rgba(27, 33, 41, 0.500)");
    expect(withAlpha("rgba(0,0,0,.5)", 0.5)).toBe("rgba(0,0,0,.5)");
  });
});
