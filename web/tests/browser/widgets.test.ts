import { describe, expect, it } from "vitest";

import { distDir } from "../support/policy_probe";
import { fieldDocument, raceValues, session, standings, startValues, trackMapAnswer } from "../support/widgets_world";
import { probeWidgets } from "../support/widgets_probe";

describe("the chart, race and track map renderers on the release page", () => {
  it("draw the field, the real track and the ACC note", async () => {
    const report = await probeWidgets(distDir(), {
      document: fieldDocument(),
      session,
      standings: standings(),
      trackMap: trackMapAnswer(),
      values: raceValues,
      start: startValues,
    });
    expect(report.consoleErrors).toEqual([]);
    expect(report.towerWaiting).toBe("Waiting for the standings…");
    expect(report.trackMapRequests).toBe(1);
    expect(report.towerPositions).toEqual(Array.from({ length: 10 }, (_, i) => 16 + i));
    expect(report.accNote).toBe(true);
    expect(report.accSteps).toBe(7);
    expect(report.accNoteGone).toBe(true);
    expect(report.blankCanvases).toEqual([]);
    expect(report.canvasesDrawn).toBeGreaterThanOrEqual(4);
    expect(report.screenshots).toHaveLength(8);
    console.log(
      JSON.stringify({
        trackMapRequests: report.trackMapRequests,
        towerPositions: report.towerPositions,
        accNote: report.accNote,
        canvasesDrawn: report.canvasesDrawn,
        screenshots: report.screenshots,
      }),
    );
  });
});
