import { describe, expect, it } from "vitest";

import { probeMarkBatches } from "../support/boards_probe";
import { probeOnlinePage } from "../support/online_probe";
import { distDir } from "../support/policy_probe";

describe("the Online page on the release page with the fake online service", () => {
  it("signs in without cookies or a followed redirect, opens the portal through the shell, ranks 80 laps as 50 then 30, uploads, gives feedback by role, imports into the report and enters a challenge", async () => {
    const report = await probeOnlinePage(distDir());
    console.log(JSON.stringify({ ...report, methods: undefined }));
    expect(report.consoleErrors).toEqual([]);
    expect(report.cookieHeaders).toBe(0);
    expect(report.bearerBeforeSignIn).toBe(0);
    expect(report.tokenInStorage).toBe(false);
    // The redirected sign-in failed as unavailable; nothing reached the redirect's target.
    expect(report.redirectFollowed).toBe(false);
    expect(report.redirectBanner).toBe("Something went wrong with the online service. Try again.");
    expect(report.wrongPasswordBanner).toBe("Wrong user name or password.");
    // On the desktop host the shell opens the portal; the page opens no tab of its own.
    expect(report.portalOpened).toEqual([{ url: "https://varnell.test/en/dashboard" }]);
    expect(report.portalTabs).toBe(0);
    // Two passes 15 s apart, each acknowledged by the pairs the service accepted.
    expect(report.rankingBatches).toEqual([50, 30]);
    expect(report.rankingAcks).toEqual([50, 30]);
    expect(report.rankingGapMs).toBeGreaterThanOrEqual(15_000);
    expect(report.rankingGapMs).toBeLessThan(30_000);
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

  it("keeps 120 marks unsent until a sign-in on the Online page, then sends them in batches of 50, 50 and 20", async () => {
    const report = await probeMarkBatches(distDir());
    expect(report.consoleErrors).toEqual([]);
    expect(report.signInShown).toBe(true);
    expect(report.batches).toEqual([50, 50, 20]);
    expect(report.games).toEqual(["gt7", "gt7", "gt7"]);
    expect(report.allSent).toBe(true);
    expect(report.unsentAfter).toBe(0);
    expect(report.tokenInStorage).toBe(false);
    expect(report.screenshots).toHaveLength(2);
  }, 120_000);
});
