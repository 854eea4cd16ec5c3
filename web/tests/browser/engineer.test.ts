import { describe, expect, it } from "vitest";

import { probeEngineerPage } from "../support/engineer_probe";
import { distDir } from "../support/policy_probe";

describe("the Remote engineer page on the release page with the link's scripted events", () => {
  it("shares with two engineers, follows a driver on gt7 and comes back to acc, sends a preset, shows the desk and the driver's message", async () => {
    const report = await probeEngineerPage(distDir());
    console.log(JSON.stringify(report));
    expect(report.consoleErrors).toEqual([]);
    expect(report.pillSharing).toBe("Sharing · 2");
    expect(report.engineerBadges).toEqual(["Bea Direct", "Engineer Relay"]);
    expect(report.cardTitles).toEqual(["Share with an engineer", "Connect to a driver"]);
    expect(report.connectDisabled).toBe(true);
    expect(report.pillFollowing).toBe("Engineer · Ana");
    expect(report.followedGame).toBe("gt7");
    expect(report.restoredGame).toBe("acc");
    expect(report.presetSent).toEqual({ text: "BOX BOX", kind: "box" });
    expect(report.deskWidgets).toBeGreaterThan(5);
    // The driver's last lap (3) against their best (1) of the session that started last.
    expect(report.deskTimes).toBe("0:50.783 · best 0:50.633");
    expect(report.deskStudy.single).toBe("false");
    expect(report.deskStudy.text).toContain("You · last lap (Lap 3)");
    expect(report.deskStudy.text).toContain("You · best (Lap 1)");
    expect(report.toastText).toBe("BOX BOX");
    expect(report.sentToast).toBe(true);
    expect(report.screenshots).toHaveLength(4);
  }, 120_000);
});
