import { describe, expect, it } from "vitest";

import { probeAnalysis } from "../support/analysis_probe";
import { distDir } from "../support/policy_probe";

describe("the analysis page on the release page", () => {
  it("shows each tab, finds the comparison's partner, seeks the study from the chart and saves a goal's status; Load freezes the multi-lap request and following makes the goals read-only", async () => {
    const report = await probeAnalysis(distDir());
    expect(report.consoleErrors).toEqual([]);
    expect(report.tabs).toBe(6);
    expect(report.partner).toBe(true);
    expect(report.difference).toMatch(/^0\.\d{3} s$/);
    // The captured pair loses 61 to 185 ms in each of its five zones.
    expect(report.zonesListed).toBe(5);
    expect(report.chartSeeks).toBe(true);
    expect(report.multilapPlots).toBe(4);
    expect(report.multilapFrozen).toEqual({ requests: 1, hidden: true, loadOffered: true, shownAgain: true });
    expect(report.progressPoints).toBe(2);
    expect(report.goalUpdate).toEqual({ id: "goal-1", state: "practicing" });
    expect(report.goalSaved).toBe(true);
    expect(report.sourceMissing).toEqual({ note: "The source lap is no longer available. Your exercise and notes are still saved.", goals: 1 });
    expect(report.followingEditors).toEqual({ status: 0, notes: 0, save: 0, remove: 0, view: 1 });
  });
});
