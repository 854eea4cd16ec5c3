import { describe, expect, it } from "vitest";

import { defaultDashboard } from "../../src/dashboard/templates";
import { kThemePresets } from "../../src/viewer/themes";
import { distDir } from "../support/policy_probe";
import { probeViewer } from "../support/viewer_probe";

function unknownDocument(): string {
  const doc = defaultDashboard("en", "gt7");
  const screen = doc.screens[0];
  if (!screen) throw new Error("no race screen");
  const [first] = screen.nodes;
  if (!first) throw new Error("an empty race screen");
  screen.nodes = [{ ...first, id: "unknown-1", type: "xyz" }, ...screen.nodes.slice(1)];
  return JSON.stringify(doc);
}

function themed(preset: string): [string, string] {
  const doc = defaultDashboard("en", "gt7");
  doc.theme = { preset, border: preset === "paddock" ? "category" : "off", borderColor: "", borderWidth: 2 };
  const colours = kThemePresets.find((entry) => entry.id === preset)?.colours;
  return [JSON.stringify(doc), colours?.screen ?? ""];
}

describe("the dashboard viewer on the release page", () => {
  it("shows live values, status lines, alerts, screens and unknown widgets", async () => {
    const report = await probeViewer(distDir(), unknownDocument(), themed);
    expect(report.consoleErrors).toEqual([]);
    expect(report.acksFor5Frames).toBe(1);
    expect(report.speed).toBe("210");
    expect(report.lastLap).toBe("1:41.874");
    expect(report.delta).toBe("\u22120.117");
    expect(report.gear).toBe("4");
    expect(report.shiftLights).toBe(15);
    expect(report.shiftLightsLit).toBe(7);
    expect(report.lowFuelBanner).toBe(true);
    expect(report.qualifying).toBe("Qualifying");
    expect(report.waiting).toBe("WAITING FOR GT7");
    expect(report.demo).toBe("DEMO DATA");
    expect(report.unknownWidget).toBe("Unknown widget (xyz)");
    expect(report.unknownLogs).toBe(1);
    expect(report.screenshots).toHaveLength(5 + 7);
  });
});
