import { describe, expect, it } from "vitest";

import { probeOnlinePage } from "../support/online_probe";
import { distDir } from "../support/policy_probe";

describe("the Online page on the release page with the fake online service", () => {
  it("signs in without cookies, clears the password, shows the profile and a new team's library and challenges", async () => {
    const report = await probeOnlinePage(distDir());
    console.log(JSON.stringify({ ...report, methods: undefined }));
    expect(report.consoleErrors).toEqual([]);
    expect(report.cookieHeaders).toBe(0);
    expect(report.bearerBeforeSignIn).toBe(0);
    expect(report.tokenInStorage).toBe(false);
    expect(report.wrongPasswordBanner).toBe("Wrong user name or password.");
    expect(report.passwordCleared).toBe(true);
    expect(report.profile).toContain("AD");
    expect(report.profile).toContain("· @ana");
    expect(report.teamChoice).toBe("Apex Motor Sport · Owner");
    // The open session and the imported copy of another driver's are not offered.
    expect(report.uploadChoices).toHaveLength(1);
    expect(report.uploadChoices[0]).toMatch(/^Suzuka · GT-R · /);
    expect(report.libraryShown).toBe(true);
    expect(report.challengesShown).toBe(true);
    expect(report.screenshots).toHaveLength(3);
  }, 120_000);
});
