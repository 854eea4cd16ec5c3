import { beforeAll, describe, expect, it } from "vitest";

import { type DriverViewReport, probeDriverView } from "../support/driver_view_probe";
import { distDir } from "../support/policy_probe";

// 14 screen px: the smallest text a driver reads at the default window.
const kFloorPx = 14;

describe("what a driver sees first", () => {
  let report: DriverViewReport;
  beforeAll(async () => {
    report = await probeDriverView(distDir());
  }, 180_000);

  // The fault: the start-up's switch to the settings' game (GT7) came after the follower's
  // switch to the running F1 demo and won, and the follower never switched again.
  it("a start-up with the settings on GT7 while the F1 demo runs ends on the F1 document and stays there, whichever comes first", () => {
    for (const run of [report.statusFirst, report.statusLater]) {
      expect(run.flagShown, JSON.stringify(run)).toBe(true);
      expect(run.positionShown).toBe(true);
      expect(run.flagShownLater).toBe(true);
      expect(run.loaded.at(-1)).toBe("f1");
    }
    expect(report.consoleErrors).toEqual([]);
  });

  // The fault: the settings page said "WAITING FOR GT7" while a demo ran.
  it("the settings page shows the engine's status as the viewer does", () => {
    expect(report.statusFirst.settingsStatus).toBe("DEMO DATA");
    expect(report.statusLater.settingsStatus).toBe("DEMO DATA");
  });

  // The fault: the lap and sector tables drew 7.4 px text at 1440 × 900, the map's banner lines
  // 10 and 8 px, the chart legends 9 px or less.
  it("no text of the four default GT7 screens is under 14 screen px at 1440 × 900", () => {
    const small = report.screens.flatMap(({ screen, texts }) =>
      texts.filter((text) => text.px < kFloorPx - 0.05).map((text) => `screen ${screen} ${text.widget}: "${text.text}" ${text.px.toFixed(1)} px`),
    );
    for (const { screen, texts } of report.screens) expect(texts.length, `screen ${screen}`).toBeGreaterThan(5);
    expect(small).toEqual([]);
  });

  // The fault: every label's descenders were cut (overflow hidden at line height 1).
  it("labels keep their descenders", () => {
    const labels = report.screens.flatMap((screen) => screen.texts.map((text) => text.text)).filter((text) => /[gpqy]/.test(text));
    expect(labels.length).toBeGreaterThan(0);
    expect(report.screens.flatMap(({ screen, cut }) => cut.map((text) => `screen ${screen}: ${text}`))).toEqual([]);
  });

  // The fault: the tyre corners wrote white on the temperature colour (1.5 to 3.1:1).
  it("the tyre corners' texts stand out at least 4.5:1 on their cells in every theme", () => {
    expect(new Set(report.contrast.map((cell) => cell.theme)).size).toBe(7);
    const weak = report.contrast
      .filter((cell) => cell.ratio < 4.5)
      .map((cell) => `${cell.theme} ${cell.temperature}°: ${cell.text} on ${cell.background} ${cell.ratio.toFixed(2)}`);
    expect(weak).toEqual([]);
  });
});
