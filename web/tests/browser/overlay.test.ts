import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

import { probeOverlay } from "../support/overlay_probe";
import { distDir } from "../support/policy_probe";

const groupFile = fileURLToPath(new URL("../fixtures/overlay/group.json", import.meta.url));

describe("the overlay pages on the release build", () => {
  it("draw the stream, widget and phone variants over the same-origin /ws and edit the game overlay with one save", async () => {
    const report = await probeOverlay(distDir(), groupFile);
    expect(report.consoleErrors).toEqual([]);
    expect(report.streamWidgets).toBeGreaterThan(0);
    expect(report.streamPosition).toBe("5");
    expect(report.streamRootClasses).toContain("overlay-mode");
    expect(report.streamRootClasses).not.toContain("overlay-phone");
    expect(report.streamBackground).toBe("rgba(0, 0, 0, 0)");
    expect(report.widgetCanvas).toEqual([300, 100]);
    expect(report.widgetFrames).toBe(2);
    expect(report.phoneBackground).toBe("rgb(5, 7, 10)");
    expect(report.writes).toBe(0);
    expect(report.keyRead).toBe(false);
    expect(report.requestsWhileLoading).toEqual(expect.arrayContaining(["load_app_settings", "load_document"]));
    expect(report.gameBannerText).toHaveLength(140);
    expect(report.editGrabs).toBeGreaterThan(0);
    expect(report.editSaves).toBe(1);
    // The pointer travelled 40 × −30 pixels; the widget follows to a canvas pixel.
    expect(Math.abs((report.movedBy[0] as number) - 40)).toBeLessThanOrEqual(1.5);
    expect(Math.abs((report.movedBy[1] as number) + 30)).toBeLessThanOrEqual(1.5);
    expect(report.editLeft).toBe(true);
  });
});
