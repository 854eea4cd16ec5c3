import { describe, expect, it } from "vitest";

import { distDir, probePolicy, screenshotPath } from "../support/policy_probe";

describe("the built page under the program's policy", () => {
  it("loads without a console error, refuses other origins and eval, allows data images", async () => {
    const report = await probePolicy(distDir(), screenshotPath("policy"));
    expect(report.consoleTexts).toEqual([]);
    expect(report.consoleErrors).toBe(0);
    expect(report.title).toBe("Varnell");
    expect(report.games).toBe(10);
    expect(report.blockedFetch).toBe(true);
    expect(report.otherOriginHits).toBe(0);
    expect(report.dataImage).toBe(true);
    expect(report.evalBlocked).toBe(true);
  });
});
