import { describe, expect, it } from "vitest";

import { distDir } from "../support/policy_probe";
import { themedDocument, unknownDocument } from "../support/viewer_documents";
import { probeViewer } from "../support/viewer_probe";

describe("the dashboard viewer on the release page", () => {
  it("shows live values, status lines, alerts, screens and unknown widgets", async () => {
    const report = await probeViewer(distDir(), unknownDocument(), themedDocument);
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
    // A document's texts stay text, its colours and fonts cannot reach an address, and an image
    // that is not a data URL is not drawn.
    expect(report.hostile).toEqual({ text: "<b>bold</b>", backgroundImage: "nonenone", images: 0, imageText: "IMG", cornerImages: ["none", "none", "none", "none"] });
    expect(report.packetA).toEqual({ placeholder: "N/A", hideShown: false, gatedShown: false });
    // Each fill is painted as far as its value from the side it grows from (to a pixel or two):
    // the rpm bar from the left, the delta bar's gain (−0.117 s of ±1.5 s) from the centre
    // leftwards, the throttle (60 %) from the bottom.
    expect(report.fills.deltaGain.given).toBeCloseTo(0.117 / 1.5, 4);
    expect(report.fills.throttle.given).toBeCloseTo(0.6, 4);
    expect(report.fills.rpm.given).toBeGreaterThan(0.1);
    for (const fill of Object.values(report.fills)) expect(Math.abs(fill.painted - fill.given) * fill.lengthPx).toBeLessThanOrEqual(2);
    expect(report.screenshots).toHaveLength(6 + 7);
  });
});
