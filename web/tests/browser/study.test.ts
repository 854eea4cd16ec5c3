import { describe, expect, it } from "vitest";

import { distDir } from "../support/policy_probe";
import { probeStudy } from "../support/study_probe";

describe("the lap study on the release page", () => {
  it("opens one lap from See on the track and two from a friend's compare entry, plays, steps to a corner and saves the workbench", async () => {
    const report = await probeStudy(distDir());
    expect(report.consoleErrors).toEqual([]);
    expect(report.singleLap).toBe(true);
    expect(report.mapDrawn).toBe(true);
    expect(report.chartDrawn).toBe(true);
    expect(report.corners).toBe(5);
    expect(report.labelAdvances).toBe(true);
    expect(report.focusedCorner).toBe(1);
    expect(report.mapZoomed).toBe(true);
    expect(report.benchSaved).toBe(true);
    expect(report.twoLaps).toBe(true);
    expect(report.narrowStacked).toBe(true);
    expect(report.mapLegend).toBe(true);
    expect(report.mapSource).toBe("learned");
    expect(report.chartZoomed).toBe(true);
    expect(report.minimapZoom).toBeGreaterThanOrEqual(3);
    expect(report.editorResized).toBe(true);
    // Front to back: the added g-g panel last in the list is drawn in front.
    expect(report.layers[0]).toBe("gg2");
    expect(report.layers).toHaveLength(6);
    expect(report.screenshots).toHaveLength(5);
  });
});
