import { describe, expect, it } from "vitest";

import { probeEngineerPage } from "../support/engineer_probe";
import { distDir } from "../support/policy_probe";

describe("the Remote engineer page on the release page with the link's scripted events", () => {
  it("shares with two engineers, follows a driver on gt7 and comes back to acc, sends a preset, shows the desk, copies the collector's sessions, keeps a following pane from saving and shows the driver's message for 20 s", async () => {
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
    expect(report.syncCopied).toBe(3);
    expect(report.syncExports).toEqual([
      { sessionId: "s1", driver: "Ana" },
      { sessionId: "s2", driver: "Ana" },
      { sessionId: "s3", driver: "Ana" },
    ]);
    expect(report.syncStatus).toBe("3 session(s) copied.");
    expect(report.pillReconnecting).toBe("Reconnecting to Ana…");
    // The pane mend: a pane following the driver never saves its fresh document; the same
    // pane while off does, so the test would see a save that got through.
    expect(report.paneSaves).toBe(0);
    expect(report.paneSavesOff).toBeGreaterThan(0);
    expect(report.toastText).toBe("BOX BOX");
    expect(report.toastMs).toBe(20_000);
    expect(report.sentToast).toBe(true);
    expect(report.screenshots).toHaveLength(6);
  }, 120_000);
});
