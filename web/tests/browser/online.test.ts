import { describe, expect, it } from "vitest";

import { probeOnlinePage } from "../support/online_probe";
import { distDir } from "../support/policy_probe";

describe("the Online page on the release page with the fake online service", () => {
  it("signs in without cookies, uploads, gives feedback by role, imports into the report and enters a challenge", async () => {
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
    expect(report.uploads).toBe(1);
    expect(report.exported).toEqual({ sessionId: "s1", driver: "Ana Driver" });
    expect(report.ownerForm).toBe(true);
    expect(report.feedbackNote).toBe("Brake later\ninto the hairpin"); // the line break kept, as text
    expect(report.imported).toBe(true);
    expect(report.importedJson).toBe(true);
    expect(report.challengeScore).toBe("1:32.045");
    expect(report.challengeResult).toBe("Result recorded. Your best performance appears in the ranking.");
    expect(report.coachForm).toBe(true);
    expect(report.coachMayRemoveOwners).toBe(false);
    expect(report.driverForm).toBe(false);
    expect(report.code63Submittable).toBe(false);
    expect(report.screenshots).toHaveLength(6);
  }, 180_000);
});
