import { describe, expect, it } from "vitest";

import { probeFirstKeys } from "../support/editor_first_keys";
import { probeEditor } from "../support/editor_probe";
import { distDir } from "../support/policy_probe";

describe("the dashboard editor on the release page", () => {
  it("edits by mouse, keyboard and touch with one save per gesture, and drives the overlay bars", async () => {
    const report = await probeEditor(distDir());
    if (process.env.VARNELL_SHOW_REPORT) console.log(JSON.stringify(report));
    expect(report.consoleErrors).toEqual([]);
    // A press that travels 2 pixels selects and neither moves nor saves.
    expect({ moved: report.pressMoved, selected: report.pressSelected, saves: report.pressSaves }).toEqual({ moved: false, selected: true, saves: 0 });
    expect(report.snapped).toBe(16);
    expect(report.savesPerGesture).toBe(1);
    expect(report.guideShown).toBe(true);
    expect(report.altGuide).toBe(false);
    expect(report.shiftAxis).toEqual([80, 0]);
    expect(report.multiDrag).toBe(3);
    expect(report.groupClick).toBe("group");
    expect(report.doubleClick).toBe("g1");
    expect(report.marquee).toEqual(["A", "E"]);
    expect({ right: report.westRight, width: report.westWidth }).toEqual({ right: 1504, width: 40 });
    expect(report.shiftCorner).toEqual([300, 150]);
    expect(report.shiftArrow).toBe(20);
    expect(report.mod4Screen).toBe(3);
    expect(report.emptyTitle).toBe("Build your dashboard");
    expect(report.dropAt).toEqual([0, 0]);
    expect(report.pinch).toBe("0.83");
    expect(report.pinchListed).toBe(true);
    expect(report.notSent).toEqual(["drs"]);
    expect(report.noneForAb).toBe(0);
    expect(report.portraitAlt).toBe(true);
    expect(report.resetAlt).toBe(true);
    expect(report.menuItems).toBe(22);
    expect(report.saveBeforeEdit).toBe(true);
    expect(report.gameBar).toContain("Edit over the game");
    expect(report.obsAddress).toBe("http://127.0.0.1:37850/?overlay=1&screen=6");
    expect(report.streamWithoutPort).toBe("Open Settings");
    expect(report.screenshots).toHaveLength(7);
  });

  // The fault: the keyboard listener was attached after the page's first paint, so keys pressed
  // while the widgets were already drawn did nothing (seen as a lost Mod+A, Mod+D in WebKitGTK).
  it("keys pressed as the widgets first appear select and duplicate them, and the save holds the copies", async () => {
    const report = await probeFirstKeys(distDir());
    expect(report.before).toBe(18);
    expect(report.after).toBe(36);
    expect(report.saved.at(-1)).toBe(36);
  });
});
