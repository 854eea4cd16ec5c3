import { describe, expect, it } from "vitest";

import { distDir } from "../support/policy_probe";
import { probeTools } from "../support/tools_probe";

describe("the Tools page on the release page", () => {
  it("suggests a setup for each game with a calculator, shows F1 25's setup in the car, plans from a session's measured pit stop and keeps the setup library", async () => {
    const report = await probeTools(distDir());
    expect(report.consoleErrors).toEqual([]);
    expect(report.texts.gt7).toContain("Tools · GT7");
    expect(report.texts.gt7).toContain("Front natural frequency");
    expect(report.texts.gt7).toContain("2.62 Hz");
    expect(report.texts.forza).toContain("Front rebound stiffness");
    expect(report.texts.forza).toContain("Type the spring range the tuning screen shows");
    expect(report.texts.fh).toContain("Surface");
    expect(report.texts.acc).toContain("In this game the setup is loaded from setup files");
    expect(report.texts.acc).not.toContain("Suggested");
    // Wings 30 and 24 against 28 and 24; the front pressure the mean of 24.2 and 24.0 (24.1)
    // against 24.0.
    expect(report.f1InGame).toBe(true);
    expect(report.f1Changed).toBe(2);
    expect(report.texts.f1).toContain("24.1 psi");
    // The captured stints answer: a 118.4 s in-lap against a 90 s median.
    expect(report.pitLine).toBe("Pit stop time measured in this session: 28.4 s (1 stop(s)).");
    expect(report.savedManual).toEqual([expect.objectContaining({ key: "gt7:suzuka", trackName: "Suzuka Circuit", seconds: 28.4 })]);
    // The library: "2,5" is sent as 2.5, the 64th row disables "Add parameter", and the delete
    // goes out only after its question.
    expect(report.librarySaved).toEqual({ sessionId: "s-suzuka", name: "Wet", notes: "", trackSpecific: false, parameters: [{ key: "gt7.springFront", value: 2.5, unit: "Hz" }] });
    expect(report.addDisabledAt64).toBe(true);
    expect(report.deleteAsked).toBe(true);
    expect(report.deleted).toEqual({ id: "setup-1" });
    expect(report.screenshots).toHaveLength(6);
  });
});
