import { describe, expect, it } from "vitest";

import { distDir } from "../support/policy_probe";
import { probeSettingsSections } from "../support/sections_probe";

describe("the Settings page's overlay, backup and voice sections on the release page", () => {
  it("starts and stops the overlay, copies its addresses, warns of a taken shortcut and a failed start, sets up the Discord bot, and discards or restores a preview", async () => {
    const report = await probeSettingsSections(distDir());
    expect(report.consoleErrors).toEqual([]);
    expect(report.shortcutToast).toBe("Couldn't use Ctrl+Shift+E: another program already uses that combination. Pick another in Settings → Shortcuts.");
    expect(report.obsAddress).toBe("http://127.0.0.1:37850/?overlay=1");
    expect(report.copied[0]).toBe("http://127.0.0.1:37850/?overlay=1");
    expect(report.copied[1]).toMatch(/^http:\/\/192\.168\.0\.5:37850\/\?overlay=1&phone=1&screen=1&key=[A-Za-z0-9]{24}$/);
    expect(report.overlayStopped).toBe(true);
    expect(report.overlayFailedToast).toBe("The overlay could not be started");
    expect(report.previewText).toContain("1 sessions · 3 laps · 0 references · 2 events");
    expect(report.previewText).toContain("Kept the local asset at /x/y.");
    // The address warning already stands above: the preview does not repeat it.
    expect(report.previewText).not.toContain("Settings may include");
    expect(report.discardOnCancel).toBe(true);
    expect(report.discardOnLeave).toBe(true);
    expect(report.restoreText).toContain("Backup restored: 1 sessions, 3 laps, 0 references, 2 events and 4 files added; 0 skipped.");
    expect(report.restoreText).toContain("Kept the local asset at /x/y.");
    expect(report.keyLogged).toBe(false);
    // The engineer switched on, then the output to Discord: the bot is wanted.
    expect(report.discordEnable).toEqual({ enabled: true });
    expect(report.discordHiddenOnFailure).toBe(true);
    expect(report.discordShownLine).toBe("Online, but not in any server yet: use “Add to a server”.");
    // The wizard: Connect waits for 30 characters without the blanks; a refused token stays in
    // the field for another try; the saved token goes without its blanks.
    const token = "MTE5ODc2NTQzMjEwOTg3NjU0.GhT2xq.Zk3pL9wQvR7sYb1nE4cU8aM0dF6jH5";
    expect(report.wizard.steps).toEqual([1, 2, 3, 4]);
    expect(report.wizard.disabledShort).toBe(true);
    expect(report.wizard.enabledFull).toBe(true);
    expect(report.wizard.refusedToast).toBe("Discord didn't accept this token. Copy it again (Bot → Reset Token) and paste it here.");
    expect(report.wizard.keptAfterRefusal).toBe(true);
    expect(report.wizard.saved).toEqual([token, token]);
    expect(report.wizard.opened).toEqual(["portal", "invite"]);
    expect(report.wizard.stepThreeText).toContain("Pit Bot");
    expect(report.wizard.closedOnFinish).toBe(true);
    expect(report.wizard.botLine).toContain("Pit Bot");
    expect(report.tokenLogged).toBe(false);
    expect(report.screenshots).toHaveLength(9);
  }, 120_000);
});
