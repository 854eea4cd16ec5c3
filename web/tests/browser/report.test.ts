import { describe, expect, it } from "vitest";

import { distDir } from "../support/policy_probe";
import { kReportSessionId, reportWithFinding } from "../support/report_answers";
import { probeReport } from "../support/report_probe";

describe("an expanded sessions row on the release page", () => {
  it("shows the analysis block's three views and both panels, exports the report and lists a saved reference after the reload", async () => {
    const report = await probeReport(distDir());
    expect(report.consoleErrors).toEqual([]);
    expect(report.views).toBe(3);
    // The demo laps are too alike for a finding: no opportunity, the banner instead.
    expect(report.opportunities).toBe(0);
    expect(report.noOpportunityBanner).toBe(true);
    expect(report.exportName).toBe(`relatorio-${kReportSessionId.slice(0, 8)}.txt`);
    expect(report.exportFirstLine).toMatch(/^Session report — /);
    expect(report.chart).toBe(true);
    expect(report.stints).toBe(true);
    expect(report.raceHistory).toBe(true);
    expect(report.savedReference).toEqual({ sessionId: kReportSessionId, lapId: "6a155d9f-d93a-4c93-88de-77c7bef84ff7", name: "Race pace" });
    expect(report.referenceSaved).toBe(true);
    expect(report.screenshots.length).toBeGreaterThanOrEqual(8);
  });

  it('shows the limit text when "Save exercise" meets the goal limit', async () => {
    const report = await probeReport(distDir(), { report: reportWithFinding(), goalLimit: true, tag: "-limit" });
    expect(report.consoleErrors).toEqual([]);
    expect(report.opportunities).toBe(1);
    expect(report.saveExerciseText).toBe("You have reached 200 exercises. Delete an old exercise before saving another.");
  });
});
